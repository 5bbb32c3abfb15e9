#include "app/widgetprompts.h"

#include "app/appcore.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace kepaprs {

std::optional<QString> WidgetPrompts::InputBox(const QString &prompt, const QString &title,
                                               const QString &defaultValue)
{
    bool ok = false;
    const QString answer =
        QInputDialog::getText(m_parent, title, prompt, QLineEdit::Normal, defaultValue, &ok);
    if (!ok)
        return std::nullopt;
    return answer;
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

void WidgetPrompts::MsgBox(const QString &text)
{
    QMessageBox::information(m_parent, QString::fromLatin1(AppCore::kTitle), text);
}

} // namespace kepaprs
