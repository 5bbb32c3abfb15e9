#pragma once

#include <QString>

#include <cstdio>

namespace kepaprs {

// The messages of a program without windows, on its error output, each line with its level. Under
// systemd that output is the journal, which reads a syslog level in angle brackets at the start of
// a line ("<3>" error, "<4>" warning, "<6>" information) and shows the program's name itself;
// elsewhere a line reads "kepaprs: error: ..." as other command-line programs write theirs.
class ConsoleLog {
public:
    enum class Level { Error = 3, Warning = 4, Info = 6 };

    // `journal`: the output is the journal (see JournalFromEnvironment).
    ConsoleLog(std::FILE *out, bool journal) : m_out(out), m_journal(journal) {}

    // True when systemd connected the error output to the journal: it says so in JOURNAL_STREAM.
    static bool JournalFromEnvironment();

    // Writes `text`, every line of it with the level. A message the same as the one just written
    // (a link's status that also came as a message) is not written again.
    void write(Level level, const QString &text);

    // `text` as written, without the line end.
    static QByteArray format(Level level, const QString &text, bool journal);

private:
    std::FILE *m_out;
    bool m_journal;
    Level m_lastLevel = Level::Info;
    QString m_last;
};

} // namespace kepaprs
