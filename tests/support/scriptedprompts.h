#pragma once

#include "base/prompts.h"

#include <QString>

#include <deque>
#include <optional>
#include <vector>

namespace kepaprs::testing {

// Answers in the user's place from a queue, and keeps every question and message it was shown.
// An empty queue answers as a user who cancels.
class ScriptedPrompts : public Prompts {
public:
    std::deque<QString> answers;
    std::vector<QString> questions; // titles and prompts, in the order asked
    std::vector<QString> offered;   // the default or current name each question came with
    std::vector<QString> messages;
    std::vector<MessageKind> kinds; // the kind of each message

    std::optional<QString> InputBox(const QString &prompt, const QString &,
                                    const QString &defaultValue) override
    {
        ask(prompt, defaultValue);
        if (answers.empty())
            return std::nullopt;
        return next();
    }
    QString SaveFileName(const QString &title, const QString &currentName) override
    {
        ask(title, currentName);
        return next();
    }
    QString OpenFileName(const QString &title, const QString &currentName) override
    {
        ask(title, currentName);
        return next();
    }
    void MsgBox(const QString &text, MessageKind kind = MessageKind::Information) override
    {
        messages.push_back(text);
        kinds.push_back(kind);
    }

private:
    void ask(const QString &question, const QString &current)
    {
        questions.push_back(question);
        offered.push_back(current);
    }
    QString next()
    {
        if (answers.empty())
            return {};
        QString answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

} // namespace kepaprs::testing
