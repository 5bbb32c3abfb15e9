#include "app/commandline.h"

#include "app/appcore.h"
#include "app/keywords.h"

#include <QStringView>

#include <string_view>

namespace kepaprs {

namespace {

constexpr const char *kProgram = "kepaprs";

// The help is read on terminals of 80 columns and turned into a manual page: each item is a line
// with its name, two spaces or more, and its text, the text's further lines indented alike.
constexpr qsizetype kWidth = 79;
constexpr qsizetype kTextColumn = 26;

constexpr const char *kHead =
    R"(Usage: kepaprs [OPTION]... [KEYWORD]...
Track APRS stations in a table and on a map.

KepAPRS takes APRS lines from the internet server, a packet engine (AGWPE), a
TNC, trackers and clients of its own hub, decodes them, shows each station in a
table and on the map, and can log them, record their positions in a database,
save them as a state file and show them in a map viewer as KML. The settings
are kept in ~/.config/KepAPRS/KepAPRS.conf.

Each KEYWORD switches a feature at start-up as a click on its menu item would.
Keywords are found anywhere in the command line, in any letter case; a NO form
switches the feature off and wins over the plain one.

Options:
)";

struct Option {
    const char *names;
    const char *what;
};

constexpr Option kOptions[] = {
    {"--headless", "run without windows and without a display, as a service (see below)"},
    {"-h, --help", "display this help and exit"},
    {"-v, --version", "output version information and exit"},
};

constexpr const char *kTail =
    R"(
Without windows:
  With --headless the links, the hub, the recorder, the log, the state file and
  the KML work as with windows; the map and the dialogs are left out. Messages
  and what the window shows in its status bar go to standard error, each line
  with its syslog level ("<3>" error, "<4>" warning, "<6>" information) when
  that is the journal, else as "kepaprs: error: ...". A start that would need
  an answer from a person (a database or log file that cannot be opened, say)
  ends with status 1. SIGTERM or SIGINT end the program as closing the window
  does: the positions waiting for the database are written and the state file
  is saved if AUTOSAVE is on.

Examples:
  kepaprs connect hub database
      with windows: the internet server link, the hub and the database; every
      station heard is in the table and on the map
  kepaprs connect log
      the same with the log file open; LOG also ticks "Upload only monitored
      positions", so only the stations ticked in the Monitor column go on the
      map until you untick it in the Options menu
  kepaprs --headless hub database autosave stateload
      as a service: the hub and the database, the stations kept over restarts

Exit status:
  0   the program ended as asked
  1   the program could not start: a headless start needed an answer from a
      person, or there is no display for the windows (the message says which)
  2   an unknown option
)";

// Appends `name` and `text` as one item, the text wrapped at word boundaries.
void AppendItem(QString &out, const QString &name, const QString &text)
{
    QString line = QStringLiteral("  ") + name;
    if (line.size() + 2 > kTextColumn) {
        out += line + QLatin1Char('\n');
        line.clear();
    }
    line = line.leftJustified(kTextColumn, QLatin1Char(' '));
    bool first = true;
    for (const QStringView word : QStringView(text).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!first && line.size() + 1 + word.size() > kWidth) {
            out += line + QLatin1Char('\n');
            line = QString(kTextColumn, QLatin1Char(' '));
            first = true;
        }
        if (!first)
            line += QLatin1Char(' ');
        line += word;
        first = false;
    }
    out += line + QLatin1Char('\n');
}

} // namespace

CommandLine ParseCommandLine(const QStringList &arguments)
{
    CommandLine result;
    bool help = false;
    bool version = false;
    for (const QString &argument : arguments) {
        if (argument == QStringLiteral("--help") || argument == QStringLiteral("-h"))
            help = true;
        else if (argument == QStringLiteral("--version") || argument == QStringLiteral("-v"))
            version = true;
        else if (argument == QStringLiteral("--headless"))
            result.headless = true;
        else if (!argument.startsWith(QStringLiteral("--")))
            result.keywords << argument;
        else if (result.unknownOption.isEmpty())
            result.unknownOption = argument;
    }
    if (!result.unknownOption.isEmpty())
        result.request = CommandLine::Request::UnknownOption;
    else if (help)
        result.request = CommandLine::Request::Help;
    else if (version)
        result.request = CommandLine::Request::Version;
    return result;
}

QString HelpText()
{
    QString out = QString::fromLatin1(kHead);
    for (const Option &option : kOptions)
        AppendItem(out, QString::fromLatin1(option.names), QString::fromLatin1(option.what));
    out += QStringLiteral("\nKeywords:\n");
    // A word the table holds twice (LOG, MAPPOINT) switches two items: one entry says both.
    for (std::size_t i = 0; i < std::size(kKeywords); ++i) {
        const Keyword &keyword = kKeywords[i];
        bool listed = false;
        for (std::size_t j = 0; j < i && !listed; ++j)
            listed = std::string_view(kKeywords[j].word) == keyword.word;
        if (listed)
            continue;
        QString name = QString::fromLatin1(keyword.word);
        if (keyword.hasNoForm)
            name += QStringLiteral(", NO") + QString::fromLatin1(keyword.word);
        QString what = QString::fromLatin1(keyword.what);
        for (std::size_t j = i + 1; j < std::size(kKeywords); ++j)
            if (std::string_view(kKeywords[j].word) == keyword.word)
                what += QStringLiteral("; ") + QString::fromLatin1(kKeywords[j].what);
        AppendItem(out, name, what);
    }
    return out + QString::fromLatin1(kTail);
}

QString VersionText()
{
    return QString::fromLatin1(kProgram) + QLatin1Char(' ') + QString::fromLatin1(AppCore::kVersion) +
           QLatin1Char('\n');
}

QString UnknownOptionText(const QString &option)
{
    return QStringLiteral("%1: unknown option '%2'\nTry '%1 --help' for the options and keywords.\n")
        .arg(QString::fromLatin1(kProgram), option);
}

bool WindowsCanShow(const QStringList &arguments)
{
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (!qEnvironmentVariableIsEmpty(name))
            return true;
    return arguments.contains(QStringLiteral("-platform"));
}

QString NoDisplayText()
{
    return QStringLiteral(
               "%1: there is no display to show the windows on (neither DISPLAY nor WAYLAND_DISPLAY "
               "is set).\nTo run without windows, as a service: %1 --headless KEYWORDS (see %1 "
               "--help).\n")
        .arg(QString::fromLatin1(kProgram));
}

} // namespace kepaprs
