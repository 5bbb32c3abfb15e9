// The command line's options and keywords, the help made from the keyword table, and how a
// program without windows writes its messages and answers its questions.
#include "app/commandline.h"
#include "app/consolelog.h"
#include "app/consoleprompts.h"
#include "app/keywords.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace kepaprs {
namespace {

using Request = CommandLine::Request;

TEST(CommandLine, OptionsAreTakenOutAndEveryOtherWordIsAKeyword)
{
    // One row per command line: the words given, and the request, headless flag, remaining
    // keywords and unknown option the parser should make of them.
    struct Case {
        QStringList arguments;
        Request request;
        bool headless;
        QStringList keywords;
        QString unknown;
    };
    const QString hub = QStringLiteral("hub");
    const QString database = QStringLiteral("nodatabase");
    // The rows fix the rules. Two-dash options are taken out wherever they stand. Help wins over
    // version in either order. The first unknown option is reported, and then no keywords are
    // kept. An option with a value, an upper-case option or a bare "--" is unknown. A single-dash
    // word other than -h or -v stays a keyword.
    const Case cases[] = {
        {{}, Request::Run, false, {}, {}},
        {{hub, database}, Request::Run, false, {hub, database}, {}},
        {{QStringLiteral("--headless"), hub, database}, Request::Run, true, {hub, database}, {}},
        {{hub, QStringLiteral("--headless")}, Request::Run, true, {hub}, {}},
        {{QStringLiteral("--help")}, Request::Help, false, {}, {}},
        {{QStringLiteral("-h"), hub}, Request::Help, false, {hub}, {}},
        {{hub, QStringLiteral("--version")}, Request::Version, false, {hub}, {}},
        {{QStringLiteral("--version"), QStringLiteral("--help")}, Request::Help, false, {}, {}},
        {{QStringLiteral("-v")}, Request::Version, false, {}, {}},
        {{QStringLiteral("--help"), QStringLiteral("--bogus"), QStringLiteral("--other")},
         Request::UnknownOption,
         false,
         {},
         QStringLiteral("--bogus")},
        {{QStringLiteral("--headless=yes")},
         Request::UnknownOption,
         false,
         {},
         QStringLiteral("--headless=yes")},
        {{QStringLiteral("--HELP")}, Request::UnknownOption, false, {}, QStringLiteral("--HELP")},
        {{QStringLiteral("--")}, Request::UnknownOption, false, {}, QStringLiteral("--")},
        // One dash is Qt's (-style fusion) or a keyword's business, as it always was.
        {{QStringLiteral("-style"), QStringLiteral("fusion"), hub},
         Request::Run,
         false,
         {QStringLiteral("-style"), QStringLiteral("fusion"), hub},
         {}},
    };
    for (const Case &c : cases) {
        // Names the arguments in each failure, since all the rows run in one test.
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const CommandLine line = ParseCommandLine(c.arguments);
        EXPECT_EQ(line.request, c.request);
        EXPECT_EQ(line.headless, c.headless);
        EXPECT_EQ(line.keywords, c.keywords);
        EXPECT_EQ(line.unknownOption, c.unknown);
    }
}

TEST(CommandLine, HelpListsTheOptionsAndEveryKeywordOfTheTable)
{
    const QString help = HelpText();
    EXPECT_TRUE(help.startsWith(QStringLiteral("Usage: kepaprs [OPTION]... [KEYWORD]...\n")))
        << help.toStdString();
    for (const char *option : {"  --headless ", "  -h, --help ", "  -v, --version "})
        EXPECT_TRUE(help.contains(QLatin1String(option))) << option;
    // Only the text from the Keywords heading on is searched, so an option's line cannot count as
    // a keyword's entry.
    const QString keywords = help.mid(help.indexOf(QStringLiteral("\nKeywords:\n")));
    for (const Keyword &keyword : kKeywords) {
        const QString word = QString::fromLatin1(keyword.word);
        // A keyword with a NO form is listed as "WORD, NOWORD". Each entry starts its own line two
        // spaces in and must appear exactly once.
        const QString entry = keyword.hasNoForm ? QStringLiteral("\n  %1, NO%1 ").arg(word)
                                                : QStringLiteral("\n  %1 ").arg(word);
        EXPECT_EQ(keywords.count(entry), 1) << keyword.word;
        // The words of what it switches, wrapped or not.
        const QString simplified = keywords.simplified();
        EXPECT_TRUE(simplified.contains(QString::fromLatin1(keyword.what))) << keyword.what;
    }
    // Every help line must fit in 80 columns.
    for (const QString &line : help.split(QLatin1Char('\n')))
        EXPECT_LE(line.size(), 80) << line.toStdString();
}

TEST(CommandLine, VersionAndUnknownOptionTexts)
{
    // The version comes from the KEPAPRS_VERSION macro set at build time, so the text follows the
    // build.
    EXPECT_EQ(VersionText(), QStringLiteral("kepaprs " KEPAPRS_VERSION "\n"));
    const QString unknown = UnknownOptionText(QStringLiteral("--bogus"));
    EXPECT_TRUE(unknown.startsWith(QStringLiteral("kepaprs: unknown option '--bogus'\n")));
    EXPECT_TRUE(unknown.contains(QStringLiteral("kepaprs --help")));
}

TEST(ConsoleLog, EachLineCarriesItsLevel)
{
    using Level = ConsoleLog::Level;
    // Each row gives a level, a message and whether the journal form is used, and the exact bytes
    // expected back.
    struct Case {
        Level level;
        const char *text;
        bool journal;
        const char *written;
    };
    // In journal form a syslog priority prefixes every line: <3> error, <4> warning, <6> info.
    // Both \n and \r\n split lines. Otherwise each line starts with "kepaprs: ", plus "error: " or
    // "warning: ", and info has no level word.
    const Case cases[] = {
        {Level::Error, "Could not open", true, "<3>Could not open"},
        {Level::Warning, "Hub cannot listen", true, "<4>Hub cannot listen"},
        {Level::Info, "Hub: port 2023", true, "<6>Hub: port 2023"},
        {Level::Warning, "first\nsecond\r\nthird", true, "<4>first\n<4>second\n<4>third"},
        {Level::Error, "Could not open", false, "kepaprs: error: Could not open"},
        {Level::Warning, "Hub cannot listen", false, "kepaprs: warning: Hub cannot listen"},
        {Level::Info, "Hub: port 2023", false, "kepaprs: Hub: port 2023"},
        {Level::Warning, "first\nsecond", false, "kepaprs: warning: first\nkepaprs: warning: second"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ConsoleLog::format(c.level, QString::fromLatin1(c.text), c.journal), QByteArray(c.written));
    }
}

// What a log wrote into its file.
QByteArray Written(std::FILE *file)
{
    // Rewinds first, because the log's writes leave the file position at the end.
    std::rewind(file);
    QByteArray bytes(4096, '\0');
    // Reads at most 4096 bytes, enough for these short logs, and shrinks the array to the count
    // actually read.
    bytes.resize(static_cast<qsizetype>(std::fread(bytes.data(), 1, 4096, file)));
    return bytes;
}

// Deleter that lets a unique_ptr close a file from std::tmpfile; the C library removes such a file
// when it is closed.
struct FileCloser {
    void operator()(std::FILE *file) const { std::fclose(file); }
};

TEST(ConsoleLog, AMessageRepeatedAtOnceIsWrittenOnce)
{
    const std::unique_ptr<std::FILE, FileCloser> file(std::tmpfile());
    ASSERT_NE(file, nullptr);
    // false selects the plain "kepaprs: " form rather than the journal prefixes.
    ConsoleLog log(file.get(), false);
    log.write(ConsoleLog::Level::Warning, QStringLiteral("cannot listen"));
    log.write(ConsoleLog::Level::Warning, QStringLiteral("cannot listen"));
    log.write(ConsoleLog::Level::Info, QStringLiteral("listening"));
    log.write(ConsoleLog::Level::Warning, QStringLiteral("cannot listen"));
    // Only an immediate repeat is dropped: after the info line, the same warning is written again.
    // Each message ends in a newline.
    EXPECT_EQ(Written(file.get()), QByteArray("kepaprs: warning: cannot listen\nkepaprs: listening\n"
                                              "kepaprs: warning: cannot listen\n"));
}

TEST(ConsolePrompts, WhatNeedsAPersonFailsTheStartAndIsCancelled)
{
    // Each row names a prompt, says whether it is asked during start, whether that should fail the
    // start, and what the log should hold.
    struct Case {
        const char *name;
        bool starting;
        bool fails;
        const char *written;
        void (*ask)(Prompts &);
    };
    // A critical message fails the start only when it comes during start; warnings and information
    // never do. Input and file dialogs have no window, so they log an error naming their title
    // (and the input box's question), return no answer, and fail the start when asked during it.
    const Case cases[] = {
        {"critical message at start", true, true, "<3>Could not open the database",
         [](Prompts &p) { p.MsgBox(QStringLiteral("Could not open the database"), MessageKind::Critical); }},
        {"critical message later", false, false, "<3>Could not open the database",
         [](Prompts &p) { p.MsgBox(QStringLiteral("Could not open the database"), MessageKind::Critical); }},
        {"warning at start", true, false, "<4>Refused",
         [](Prompts &p) { p.MsgBox(QStringLiteral("Refused"), MessageKind::Warning); }},
        {"information at start", true, false, "<6>News",
         [](Prompts &p) { p.MsgBox(QStringLiteral("News")); }},
        {"input box at start", true, true,
         "<3>needs an answer, and there is no window to ask in: Title: Callsign?",
         [](Prompts &p) {
             // No answer is std::nullopt, not the default "N0CALL".
             EXPECT_EQ(
                 p.InputBox(QStringLiteral("Callsign?"), QStringLiteral("Title"), QStringLiteral("N0CALL")),
                 std::nullopt);
         }},
        {"save dialog at start", true, true, "<3>needs an answer, and there is no window to ask in: Log file",
         [](Prompts &p) {
             EXPECT_EQ(p.SaveFileName(QStringLiteral("Log file"), QStringLiteral("a")), QString());
         }},
        {"open dialog later", false, false,
         "<3>needs an answer, and there is no window to ask in: State file",
         [](Prompts &p) {
             EXPECT_EQ(p.OpenFileName(QStringLiteral("State file"), QStringLiteral("a")), QString());
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<std::FILE, FileCloser> file(std::tmpfile());
        ASSERT_NE(file, nullptr);
        // Journal form, so the expected text carries the <n> prefixes.
        ConsoleLog log(file.get(), true);
        ConsolePrompts prompts(log);
        // Every row begins the start; a row that asks later ends it before asking.
        prompts.beginStart();
        if (!c.starting)
            prompts.endStart();
        c.ask(prompts);
        // Closes the start for rows that asked during it; for the other rows this is a second
        // endStart, which must not change the outcome.
        prompts.endStart();
        EXPECT_EQ(prompts.startFailed(), c.fails);
        // Each prompt writes exactly one line, ended by a newline.
        EXPECT_EQ(Written(file.get()), QByteArray(c.written) + '\n');
    }
}

} // namespace
} // namespace kepaprs
