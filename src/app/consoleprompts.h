#pragma once

#include "app/consolelog.h"
#include "base/prompts.h"

namespace kepaprs {

// The program's questions and messages when it runs without windows, as a service: there is no
// one to answer. A message is written to the log with its kind's level. A question is written as
// an error and answered as if cancelled. While the program starts, a question or a message that
// says work was not done (the database or the log file cannot be opened) means the start needed a
// person; `startFailed` then tells the program to end instead of running without the feature it
// was asked for.
class ConsolePrompts : public Prompts {
public:
    explicit ConsolePrompts(ConsoleLog &log) : m_log(log) {}

    // Between these two, what needs a person fails the start.
    void beginStart()
    {
        m_starting = true;
        m_startFailed = false;
    }
    void endStart() { m_starting = false; }
    bool startFailed() const { return m_startFailed; }

    std::optional<QString> InputBox(const QString &prompt, const QString &title,
                                    const QString &defaultValue) override;
    QString SaveFileName(const QString &title, const QString &currentName) override;
    QString OpenFileName(const QString &title, const QString &currentName) override;
    void MsgBox(const QString &text, MessageKind kind = MessageKind::Information) override;

private:
    void unanswerable(const QString &question);

    ConsoleLog &m_log;
    bool m_starting = false;
    bool m_startFailed = false;
};

} // namespace kepaprs
