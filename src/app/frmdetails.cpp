#include "app/frmdetails.h"

#include "stations/mapinteraction.h"

#include <QCloseEvent>
#include <QFormLayout>

namespace kepaprs {

namespace {

QLineEdit *Box(const char *name, QWidget *parent)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setReadOnly(true);
    return box;
}

} // namespace

frmDetails::frmDetails(std::int32_t detail, const QString &callsign, MapInteraction &interaction,
                       QWidget *parent)
    : QWidget(parent, Qt::Window), Updated(Box("Updated", this)), Packet(Box("Packet", this)),
      Alt(Box("Alt", this)), Speed(Box("Speed", this)), Course(Box("Course", this)),
      Command1(new QPushButton(QStringLiteral("Track"), this)), m_detail(detail), m_interaction(interaction)
{
    setObjectName(QStringLiteral("frmDetails"));
    setWindowTitle(callsign);
    setAttribute(Qt::WA_DeleteOnClose);
    Command1->setObjectName(QStringLiteral("Command1"));
    Packet->setMinimumWidth(Packet->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 50);

    auto *layout = new QFormLayout(this);
    layout->addRow(QStringLiteral("Updated"), Updated);
    layout->addRow(QStringLiteral("Packet"), Packet);
    layout->addRow(QStringLiteral("Altitude Ft"), Alt);
    layout->addRow(QStringLiteral("Speed Kn"), Speed);
    layout->addRow(QStringLiteral("Course"), Course);
    layout->addRow(Command1);

    connect(Command1, &QPushButton::clicked, this, &frmDetails::Command1_Click);
}

void frmDetails::Fill(const DetailTexts &texts)
{
    setWindowTitle(texts.caption);
    Updated->setText(texts.updated);
    Packet->setText(texts.packet);
    Packet->setCursorPosition(0);
    Alt->setText(texts.alt);
    Speed->setText(texts.speed);
    Course->setText(texts.course);
}

void frmDetails::Command1_Click()
{
    m_interaction.TrackButton(windowTitle().toLatin1().toStdString());
}

void frmDetails::closeEvent(QCloseEvent *event)
{
    m_interaction.DetailsClosed(m_detail, windowTitle().toLatin1().toStdString());
    event->accept();
}

} // namespace kepaprs
