#pragma once

#include <QString>

#include <optional>

namespace kepaprs {

// How a message looks: news, something the user should look into, or work that was not done.
enum class MessageKind { Information, Warning, Critical };

// Every question and message the program puts to its user goes through here, so the core never
// needs a widget and a test can answer in the user's place.
class Prompts {
public:
    virtual ~Prompts() = default;

    // A modal text input with a title, a prompt and a default; empty when cancelled.
    virtual std::optional<QString> InputBox(const QString &prompt, const QString &title,
                                            const QString &defaultValue) = 0;
    // A save-file dialog; an empty name when cancelled.
    virtual QString SaveFileName(const QString &title, const QString &currentName) = 0;
    // An open-file dialog; an empty name when cancelled.
    virtual QString OpenFileName(const QString &title, const QString &currentName) = 0;
    // A message the user acknowledges, with the icon of its kind.
    virtual void MsgBox(const QString &text, MessageKind kind = MessageKind::Information) = 0;
};

} // namespace kepaprs
