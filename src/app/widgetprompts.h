#pragma once

#include "base/prompts.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <cstddef>
#include <deque>
#include <utility>

namespace kepaprs {

// The program's questions and messages as dialogs over the main window.
//
// Start-up runs before the main window is shown; a message box then would stand alone on the
// screen, with nothing behind it to say which program it comes from, and would hold start-up up
// until answered. So messages wait until the window is first shown and come up over it then, in
// the order they were given. Later messages come up at once, also while the window is hidden on
// the way out.
class WidgetPrompts : public QObject, public Prompts {
    Q_OBJECT
public:
    // Messages beyond this many, given before the window is shown, go to the error output only.
    static constexpr std::size_t kMaxWaiting = 50;

    explicit WidgetPrompts(QObject *parent = nullptr) : QObject(parent) {}
    // What still waits when the program ends before its window was shown goes to the error output.
    ~WidgetPrompts() override;

    // The window the dialogs belong to; messages wait until it is shown.
    void setParentWidget(QWidget *parent);

    std::optional<QString> InputBox(const QString &prompt, const QString &title,
                                    const QString &defaultValue) override;
    QString SaveFileName(const QString &title, const QString &currentName) override;
    QString OpenFileName(const QString &title, const QString &currentName) override;
    void MsgBox(const QString &text, MessageKind kind = MessageKind::Information) override;

    // Messages given that wait for the window to be shown.
    std::size_t waiting() const { return m_waiting.size(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void show(const QString &text, MessageKind kind);
    void showWaiting();

    QPointer<QWidget> m_parent;
    bool m_shown = false;
    std::deque<std::pair<QString, MessageKind>> m_waiting;
};

} // namespace kepaprs
