#include "app/frmabout.h"

#include "app/appcore.h"
#include "base/prompts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QProcess>
#include <QStandardPaths>
#include <QStyle>

namespace kepaprs {

namespace {

// System information viewers of the common desktops, in order of preference.
constexpr const char *kSystemInfoViewers[] = {"hardinfo", "gnome-system-monitor", "kinfocenter",
                                              "xfce4-taskmanager"};

} // namespace

frmAbout::frmAbout(Prompts &prompts, QWidget *parent)
    : QDialog(parent), lblTitle(new QLabel(this)), lblVersion(new QLabel(this)),
      lblDescription(new QLabel(QStringLiteral("APRS For KepExplorer"), this)),
      lblDisclaimer(
          new QLabel(QStringLiteral("This program is provided as it is, without warranty of any kind. "
                                    "Never rely on it alone for safety of life."),
                     this)),
      cmdOK(new QPushButton(QStringLiteral("OK"), this)),
      cmdSysInfo(new QPushButton(QStringLiteral("&System Info..."), this)), m_prompts(prompts)
{
    const QString title = QString::fromLatin1(AppCore::kTitle);
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About ") + title);
    setAttribute(Qt::WA_DeleteOnClose);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->setText(title);
    QFont big = lblTitle->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    lblTitle->setFont(big);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblVersion->setText(QStringLiteral("Version ") + QString::fromLatin1(AppCore::kVersion));
    lblDescription->setObjectName(QStringLiteral("lblDescription"));
    lblDisclaimer->setObjectName(QStringLiteral("lblDisclaimer"));
    lblDisclaimer->setWordWrap(true);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdSysInfo->setObjectName(QStringLiteral("cmdSysInfo"));
    cmdOK->setDefault(true);

    auto *picIcon = new QLabel(this);
    picIcon->setObjectName(QStringLiteral("picIcon"));
    picIcon->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(48, 48));

    auto *layout = new QGridLayout(this);
    layout->addWidget(picIcon, 0, 0, 3, 1, Qt::AlignTop);
    layout->addWidget(lblTitle, 0, 1);
    layout->addWidget(lblVersion, 1, 1);
    layout->addWidget(lblDescription, 2, 1);
    layout->addWidget(lblDisclaimer, 3, 0, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdSysInfo);
    layout->addLayout(buttons, 4, 0, 1, 2);

    connect(cmdOK, &QPushButton::clicked, this, &QDialog::close);
    connect(cmdSysInfo, &QPushButton::clicked, this, &frmAbout::StartSysInfo);
}

void frmAbout::StartSysInfo()
{
    for (const char *viewer : kSystemInfoViewers) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(viewer));
        if (!path.isEmpty() && QProcess::startDetached(path, {}))
            return;
    }
    m_prompts.MsgBox(QStringLiteral("System Information Is Unavailable At This Time"));
}

} // namespace kepaprs
