#include "app/frmsplash.h"

#include "app/appcore.h"

#include <QFont>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace kepaprs {

namespace {

// The form's own interval; it only runs once the form has been finished, with a longer one.
constexpr int kDesignIntervalMs = 5000;

} // namespace

frmSplash::frmSplash(QWidget *parent)
    // In front of both windows: the map window, shown after it, would otherwise hide it.
    : QWidget(parent, Qt::SplashScreen | Qt::WindowStaysOnTopHint), Frame1(new QFrame(this)),
      imgLogo(new QLabel(Frame1)), Status(new QLabel(QStringLiteral("Please Wait"), Frame1)),
      lblVersion(new QLabel(QStringLiteral("Version ") + QString::fromLatin1(AppCore::kVersion), Frame1)),
      Command1(new QPushButton(QStringLiteral("OK"), Frame1)), Timer1(new QTimer(this))
{
    setObjectName(QStringLiteral("frmSplash"));
    setWindowTitle(QString::fromLatin1(AppCore::kTitle));
    setAttribute(Qt::WA_DeleteOnClose);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setFrameShape(QFrame::Box);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    imgLogo->setPixmap(style()->standardIcon(QStyle::SP_DriveNetIcon).pixmap(64, 64));
    imgLogo->setAlignment(Qt::AlignCenter);
    Status->setObjectName(QStringLiteral("Status"));
    QFont arial(QStringLiteral("Arial"));
    arial.setPointSizeF(Status->font().pointSizeF() * 1.4);
    Status->setFont(arial);
    Status->setAlignment(Qt::AlignCenter);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblVersion->setAlignment(Qt::AlignCenter);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setVisible(false);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(kDesignIntervalMs);
    Timer1->setSingleShot(true);

    auto *frameLayout = new QVBoxLayout(Frame1);
    frameLayout->addWidget(imgLogo);
    frameLayout->addWidget(Status);
    frameLayout->addWidget(lblVersion);
    frameLayout->addWidget(Command1, 0, Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Frame1);
    setMinimumWidth(320);

    connect(Timer1, &QTimer::timeout, this, &QWidget::close);
    connect(Command1, &QPushButton::clicked, this, &QWidget::close);

    adjustSize();
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

void frmSplash::finish()
{
    Command1->setVisible(true);
    Timer1->start(kCloseAfterMs);
    update();
}

} // namespace kepaprs
