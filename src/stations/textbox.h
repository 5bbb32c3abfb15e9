#pragma once

#include <QObject>

#include <string>
#include <string_view>
#include <utility>

namespace kepaprs {

// The text of one of the main window's boxes, kept as bytes by the core; the window shows it and
// writes back what the user types.
class TextBox : public QObject {
    Q_OBJECT
public:
    explicit TextBox(QObject *parent = nullptr) : QObject(parent) {}

    const std::string &text() const { return m_text; }
    // Sets the text and tells the window; while the box is held, the text waits instead.
    void setText(std::string_view text)
    {
        if (m_held) {
            m_waiting.assign(text);
            m_hasWaiting = true;
            return;
        }
        m_text.assign(text);
        emit changed();
    }
    // What the user typed; the window already shows it.
    void setTypedText(std::string_view text) { m_text.assign(text); }
    // Held while the user types in the box: what the program would show waits, so the typing is
    // never overwritten. Released, the latest waiting text shows.
    void setHeld(bool held)
    {
        m_held = held;
        if (!held && std::exchange(m_hasWaiting, false))
            setText(m_waiting);
    }

signals:
    void changed();

private:
    std::string m_text;
    std::string m_waiting;
    bool m_held = false;
    bool m_hasWaiting = false;
};

} // namespace kepaprs
