#pragma once

#include "recording/prompts.h"

#include <QPointer>
#include <QWidget>

namespace kepaprs {

// The program's questions and messages as dialogs over the main window.
class WidgetPrompts : public Prompts {
public:
    void setParentWidget(QWidget *parent) { m_parent = parent; }

    std::optional<QString> InputBox(const QString &prompt, const QString &title,
                                    const QString &defaultValue) override;
    QString SaveFileName(const QString &title, const QString &currentName) override;
    QString OpenFileName(const QString &title, const QString &currentName) override;
    void MsgBox(const QString &text) override;

private:
    QPointer<QWidget> m_parent;
};

} // namespace kepaprs
