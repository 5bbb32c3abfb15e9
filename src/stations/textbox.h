#pragma once

#include <QObject>

#include <string>
#include <string_view>

namespace kepaprs {

// The text of one of the main window's boxes, kept as bytes by the core; the window shows it and
// writes back what the user types.
class TextBox : public QObject {
    Q_OBJECT
public:
    explicit TextBox(QObject *parent = nullptr) : QObject(parent) {}

    const std::string &text() const { return m_text; }
    // Sets the text and tells the window.
    void setText(std::string_view text)
    {
        m_text.assign(text);
        emit changed();
    }
    // What the user typed; the window already shows it.
    void setTypedText(std::string_view text) { m_text.assign(text); }

signals:
    void changed();

private:
    std::string m_text;
};

} // namespace kepaprs
