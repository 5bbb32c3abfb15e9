#include "app/widgetprompts.h"

#include "app/appcore.h"

#include <QEvent>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>

#include <cstdio>

namespace kepaprs {

namespace {

QMessageBox::Icon IconOf(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Warning:
        return QMessageBox::Warning;
    case MessageKind::Critical:
        return QMessageBox::Critical;
    case MessageKind::Information:
        break;
    }
    return QMessageBox::Information;
}

void ToErrorOutput(const QString &text)
{
    std::fprintf(stderr, "%s: %s\n", AppCore::kTitle, text.toLocal8Bit().constData());
}

} // namespace

WidgetPrompts::~WidgetPrompts()
{
    for (const auto &message : m_waiting)
        ToErrorOutput(message.first);
}

void WidgetPrompts::setParentWidget(QWidget *parent)
{
    if (m_parent != nullptr)
        m_parent->removeEventFilter(this);
    m_parent = parent;
    m_shown = parent != nullptr && parent->isVisible();
    if (parent != nullptr && !m_shown)
        parent->installEventFilter(this);
}

bool WidgetPrompts::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_parent && event->type() == QEvent::Show && !m_shown) {
        m_shown = true;
        watched->removeEventFilter(this);
        // Not inside the show: the window is drawn first, and the message boxes' own event loops
        // run from the main one.
        QMetaObject::invokeMethod(this, &WidgetPrompts::showWaiting, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

std::optional<QString> WidgetPrompts::InputBox(const QString &prompt, const QString &title,
                                               const QString &defaultValue)
{
    QInputDialog dialog(m_parent);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(title);
    dialog.setLabelText(prompt);
    dialog.setTextValue(defaultValue);
    // The prompt's help is a paragraph: wrapped, not one line as wide as the screen.
    if (auto *label = dialog.findChild<QLabel *>()) {
        label->setWordWrap(true);
        label->setMinimumWidth(dialog.fontMetrics().averageCharWidth() * 60);
    }
    // A screen reader names the box by what it asks for.
    if (auto *box = dialog.findChild<QLineEdit *>())
        box->setAccessibleName(title);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

QString WidgetPrompts::SaveFileName(const QString &title, const QString &currentName)
{
    return QFileDialog::getSaveFileName(m_parent, title, currentName, {}, nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}

QString WidgetPrompts::OpenFileName(const QString &title, const QString &currentName)
{
    return QFileDialog::getOpenFileName(m_parent, title, currentName);
}

void WidgetPrompts::MsgBox(const QString &text, MessageKind kind)
{
    if (m_shown) {
        show(text, kind);
        return;
    }
    if (m_waiting.size() >= kMaxWaiting) {
        ToErrorOutput(text);
        return;
    }
    m_waiting.emplace_back(text, kind);
}

void WidgetPrompts::showWaiting()
{
    while (!m_waiting.empty()) {
        const auto [text, kind] = m_waiting.front();
        m_waiting.pop_front();
        show(text, kind);
    }
}

void WidgetPrompts::show(const QString &text, MessageKind kind)
{
    QMessageBox box(IconOf(kind), QString::fromLatin1(AppCore::kTitle), text, QMessageBox::Ok, m_parent);
    box.exec();
}

} // namespace kepaprs
