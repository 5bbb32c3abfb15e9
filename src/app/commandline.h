#pragma once

#include <QString>
#include <QStringList>

namespace kepaprs {

// What the command line asks of the program. Options start with "--" (and "-h"); every other
// word is handed to the keyword matching as it always was. The options never reach that matching,
// which looks for keywords anywhere in the joined line: "--headless" must not switch a feature
// whose keyword it happens to contain.
struct CommandLine {
    enum class Request { Run, Help, Version, UnknownOption };

    Request request = Request::Run;
    bool headless = false;
    QString unknownOption; // the first option not known, as given
    QStringList keywords;  // the words for the keyword matching, in order
};

// Exit statuses the command line and the start-up give.
inline constexpr int kExitOk = 0;
inline constexpr int kExitStartFailed = 1;
inline constexpr int kExitUsage = 2;

// `arguments` without the program's name. An unknown option wins over --help, which wins over
// --version, wherever they stand.
CommandLine ParseCommandLine(const QStringList &arguments);

// The text of --help: synopsis, description, options, then every keyword from the table start-up
// applies.
QString HelpText();
// "kepaprs VERSION" and a line end.
QString VersionText();
// The message for an option not known, naming it and pointing at --help, with a line end.
QString UnknownOptionText(const QString &option);

// Whether the windows have somewhere to be shown: a display named in the environment, or a Qt
// platform chosen there or among the `arguments` (Qt's "-platform").
bool WindowsCanShow(const QStringList &arguments);
// What a start with windows says when there is nowhere to show them, with a line end.
QString NoDisplayText();

} // namespace kepaprs
