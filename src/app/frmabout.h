#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>

namespace kepaprs {

class Prompts;

// Title, version and notice of the program.
class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(Prompts &prompts, QWidget *parent = nullptr);

    QLabel *lblTitle;
    QLabel *lblVersion;
    QLabel *lblDescription;
    QLabel *lblDisclaimer;
    QPushButton *cmdOK;
    QPushButton *cmdSysInfo;

private:
    void StartSysInfo();

    Prompts &m_prompts;
};

} // namespace kepaprs
