#include "app/consolelog.h"

#include <QByteArray>
#include <QStringList>

#include <cstdlib>

namespace kepaprs {

bool ConsoleLog::JournalFromEnvironment()
{
    const char *stream = std::getenv("JOURNAL_STREAM");
    return stream != nullptr && *stream != '\0';
}

QByteArray ConsoleLog::format(Level level, const QString &text, bool journal)
{
    QByteArray prefix;
    if (journal) {
        prefix = '<' + QByteArray::number(static_cast<int>(level)) + '>';
    } else {
        prefix = "kepaprs: ";
        if (level == Level::Error)
            prefix += "error: ";
        else if (level == Level::Warning)
            prefix += "warning: ";
    }
    // The journal takes each line as an entry of its own: each carries the level.
    QByteArray out;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            out += '\n';
        QString line = lines.at(i);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        out += prefix + line.toLocal8Bit();
    }
    return out;
}

void ConsoleLog::write(Level level, const QString &text)
{
    if (level == m_lastLevel && text == m_last)
        return;
    m_lastLevel = level;
    m_last = text;
    // One write for the whole message, so messages of other writers never come between its lines.
    const QByteArray bytes = format(level, text, m_journal) + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), m_out);
    std::fflush(m_out);
}

} // namespace kepaprs
