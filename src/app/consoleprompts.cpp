#include "app/consoleprompts.h"

namespace kepaprs {

void ConsolePrompts::unanswerable(const QString &question)
{
    if (m_starting)
        m_startFailed = true;
    m_log.write(ConsoleLog::Level::Error,
                QStringLiteral("needs an answer, and there is no window to ask in: %1").arg(question));
}

std::optional<QString> ConsolePrompts::InputBox(const QString &prompt, const QString &title,
                                                const QString &defaultValue)
{
    Q_UNUSED(defaultValue);
    unanswerable(title.isEmpty() ? prompt : title + QStringLiteral(": ") + prompt);
    return std::nullopt;
}

QString ConsolePrompts::SaveFileName(const QString &title, const QString &currentName)
{
    Q_UNUSED(currentName);
    unanswerable(title);
    return {};
}

QString ConsolePrompts::OpenFileName(const QString &title, const QString &currentName)
{
    Q_UNUSED(currentName);
    unanswerable(title);
    return {};
}

void ConsolePrompts::MsgBox(const QString &text, MessageKind kind)
{
    switch (kind) {
    case MessageKind::Critical:
        if (m_starting)
            m_startFailed = true;
        m_log.write(ConsoleLog::Level::Error, text);
        return;
    case MessageKind::Warning:
        m_log.write(ConsoleLog::Level::Warning, text);
        return;
    case MessageKind::Information:
        break;
    }
    m_log.write(ConsoleLog::Level::Info, text);
}

} // namespace kepaprs
