/*
 * Builds and refreshes one station's information window. The constructor makes one read-only,
 * labelled line edit for each StationInfoLayout() entry, kept by key in m_fields and hidden at
 * first, then adds the symbol picture and the recent-packets box, all inside a scroll area above a
 * row of buttons. Fill copies a StationInfo into those fields and shows only the rows that have a
 * value. Track and Centre on map hand the callsign straight to MapInteraction. Closing the window
 * tells MapInteraction which detail number is free again.
 */
#include "app/frmdetails.h"

#include "stations/mapinteraction.h"
#include "symbols/symbolpainter.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace kepaprs {

namespace {

constexpr int kPictureSize = 32;
constexpr int kPacketColumns = 60;
constexpr int kWindowHeight = 680;
constexpr int kMargins = 60;

// Draws the station's symbol into a 32-by-32 pixmap that starts transparent, so the label shows
// only the symbol and not a filled square behind it.
QPixmap Picture(char table, char code)
{
    QPixmap pixmap(kPictureSize, kPictureSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    PaintSymbol(painter, QRectF(0, 0, kPictureSize, kPictureSize), AprsSymbol{table, code},
                QColor(255, 255, 255));
    return pixmap;
}

} // namespace

frmDetails::frmDetails(std::int32_t detail, const QString &callsign, MapInteraction &interaction,
                       QWidget *parent)
    : QDialog(parent), m_detail(detail), m_callsign(callsign), m_interaction(interaction)
{
    setObjectName(QStringLiteral("frmDetails"));
    setWindowTitle(callsign);
    // The window deletes itself when it closes, so every pointer kept to it must be able to go
    // null.
    setAttribute(Qt::WA_DeleteOnClose);

    auto *inner = new QWidget;
    m_form = new QFormLayout(inner);
    m_picture = new QLabel(inner);
    m_picture->setObjectName(QStringLiteral("SymbolPicture"));
    m_form->addRow(m_picture);
    // Every row starts hidden and Fill shows only the rows it gives a value. The buddy lets the
    // label's mnemonic move focus to its box.
    for (const StationInfoField &entry : StationInfoLayout()) {
        auto *box = new QLineEdit(inner);
        box->setObjectName(entry.key);
        box->setReadOnly(true);
        box->setAccessibleName(entry.label);
        auto *label = new QLabel(entry.label + QLatin1Char(':'), inner);
        label->setBuddy(box);
        m_form->addRow(label, box);
        m_form->setRowVisible(box, false);
        m_fields[entry.key] = box;
    }
    // These members are looked up by key, so they depend on StationInfoLayout() listing these
    // exact keys.
    Updated = field(QStringLiteral("Updated"));
    Packet = field(QStringLiteral("Packet"));
    Alt = field(QStringLiteral("Alt"));
    Speed = field(QStringLiteral("Speed"));
    Course = field(QStringLiteral("Course"));
    // Room for 60 digit widths; with an 8-pixel digit the Packet box is at least 480 pixels wide.
    Packet->setMinimumWidth(Packet->fontMetrics().horizontalAdvance(QLatin1Char('0')) * kPacketColumns);

    RecentPackets = new QPlainTextEdit(inner);
    RecentPackets->setObjectName(QStringLiteral("RecentPackets"));
    RecentPackets->setReadOnly(true);
    RecentPackets->setLineWrapMode(QPlainTextEdit::NoWrap);
    RecentPackets->setAccessibleName(QStringLiteral("Last packets"));
    auto *recentLabel = new QLabel(QStringLiteral("Last packets:"), inner);
    recentLabel->setBuddy(RecentPackets);
    m_form->addRow(recentLabel, RecentPackets);

    auto *scroll = new QScrollArea;
    scroll->setWidget(inner);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);

    Command1 = new QPushButton(QStringLiteral("&Track"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setAccessibleName(QStringLiteral("Track"));
    CentreOnMap = new QPushButton(QStringLiteral("&Centre on map"), this);
    CentreOnMap->setObjectName(QStringLiteral("CentreOnMap"));
    CentreOnMap->setAccessibleName(QStringLiteral("Centre on map"));
    MessageButton = new QPushButton(QStringLiteral("&Message…"), this);
    MessageButton->setObjectName(QStringLiteral("MessageButton"));
    MessageButton->setAccessibleName(QStringLiteral("Message"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Command1);
    buttons->addWidget(CentreOnMap);
    buttons->addWidget(MessageButton);
    buttons->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(scroll);
    layout->addLayout(buttons);
    // Wide enough for the packet without scrolling sideways; tall enough for a weather station.
    // (The rows are hidden until filled, so the layout cannot tell yet.)
    const int labels = fontMetrics().horizontalAdvance(QStringLiteral("Rain since midnight: "));
    // Label column plus packet box plus scroll bar plus the 60-pixel margin, e.g. 150 + 480 + 15 +
    // 60 = 705 pixels wide and a fixed 680 high.
    resize(labels + Packet->minimumWidth() + scroll->verticalScrollBar()->sizeHint().width() + kMargins,
           kWindowHeight);

    connect(Command1, &QPushButton::clicked, this,
            [this] { m_interaction.TrackButton(m_callsign.toLatin1().toStdString()); });
    connect(CentreOnMap, &QPushButton::clicked, this,
            [this] { m_interaction.CentreOn(m_callsign.toLatin1().toStdString()); });
}

QLineEdit *frmDetails::field(const QString &key) const
{
    // Gives nullptr for a key that the layout does not have.
    const auto found = m_fields.find(key);
    return found == m_fields.end() ? nullptr : found->second;
}

void frmDetails::Fill(const StationInfo &info)
{
    setWindowTitle(info.title);
    m_picture->setPixmap(Picture(info.symbolTable, info.symbolCode));
    m_picture->setAccessibleName(info.value(QStringLiteral("Symbol")));
    // Only a changed value is written back, with the cursor set to 0 so a long value shows its
    // start. Unchanged boxes keep their selection between updates. A row is shown or hidden on
    // each Fill, so it can come and go as the station's reports change.
    for (const auto &[key, box] : m_fields) {
        const QString value = info.value(key);
        if (box->text() != value) {
            box->setText(value);
            box->setCursorPosition(0);
        }
        m_form->setRowVisible(box, !value.isEmpty());
    }
    // Rewritten only when the joined text differs, so a repeated update leaves the box's scroll
    // position and selection alone.
    const QString packets = info.recentPackets.join(QLatin1Char('\n'));
    if (RecentPackets->toPlainText() != packets)
        RecentPackets->setPlainText(packets);
}

// The number is handed back before the window goes. Because of WA_DeleteOnClose, accepting the
// event also deletes the window.
void frmDetails::closeEvent(QCloseEvent *event)
{
    m_interaction.DetailsClosed(m_detail, m_callsign.toLatin1().toStdString());
    event->accept();
}

} // namespace kepaprs
