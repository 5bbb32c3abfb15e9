#include "app/frmdatabase.h"

#include "stations/localtime.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>

namespace kepaprs {

frmDatabase::frmDatabase(DatabasePlayback &playback, const LocalTime &localTime, QWidget *parent)
    : QDialog(parent), Picture1{new QCalendarWidget(this), new QCalendarWidget(this)},
      Callsigns(new QTableWidget(0, 2, this)),
      Command1(new QPushButton(QStringLiteral("Track Them &All!"), this)),
      Command2(new QPushButton(QStringLiteral("&Generate List"), this)),
      Command3(new QPushButton(QStringLiteral("&Track Calls"), this)),
      Cur(new QPushButton(QStringLiteral("&Latest Positions"), this)),
      Play(new QPushButton(QStringLiteral("&Play"), this)), HScroll1(new QScrollBar(Qt::Horizontal, this)),
      Label1(new QLabel(this)),
      Label4(new QLabel(QStringLiteral("NOTE: All times local. All times in database are UTC"), this)),
      Status(new QLabel(this)), m_playback(playback), m_localTime(localTime)
{
    setWindowTitle(QStringLiteral("KepAPRS Database"));
    setObjectName(QStringLiteral("frmDatabase"));
    Picture1[0]->setObjectName(QStringLiteral("Picture1(0)"));
    Picture1[1]->setObjectName(QStringLiteral("Picture1(1)"));
    Callsigns->setObjectName(QStringLiteral("Callsigns"));
    // Named for a screen reader as their labels name them for the eye.
    Picture1[0]->setAccessibleName(QStringLiteral("From start of"));
    Picture1[1]->setAccessibleName(QStringLiteral("Until end of"));
    Callsigns->setAccessibleName(QStringLiteral("Callsigns recorded"));
    Callsigns->setHorizontalHeaderLabels({QStringLiteral("Callsign"), QStringLiteral("Track")});
    Callsigns->verticalHeader()->hide();
    Callsigns->horizontalHeader()->setStretchLastSection(true);
    Callsigns->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Play->setCheckable(true);
    HScroll1->setObjectName(QStringLiteral("HScroll1"));
    HScroll1->setSingleStep(DatabasePlayback::kSmallStep);
    HScroll1->setPageStep(DatabasePlayback::kLargeStep);
    Label1->setObjectName(QStringLiteral("Label1"));
    Status->setObjectName(QStringLiteral("Status"));

    // A table moves between its cells with Tab, so it never left the list; the arrow keys still
    // move within it. A scroll bar takes no focus of its own.
    Callsigns->setTabKeyNavigation(false);
    HScroll1->setFocusPolicy(Qt::StrongFocus);
    // A scroll bar inverts its keys so that a vertical one moves down on Page Down; lying on its
    // side that made Right step back in time.
    HScroll1->setInvertedControls(false);
    QWidget *previous = Picture1[0];
    for (QWidget *next : std::initializer_list<QWidget *>{Picture1[1], Callsigns, Command2, Command3,
                                                          Command1, Cur, Play, HScroll1}) {
        setTabOrder(previous, next);
        previous = next;
    }

    auto *calendars = new QGridLayout;
    calendars->addWidget(new QLabel(QStringLiteral("From Start Of"), this), 0, 0);
    calendars->addWidget(new QLabel(QStringLiteral("To End Of"), this), 0, 1);
    calendars->addWidget(Picture1[0], 1, 0);
    calendars->addWidget(Picture1[1], 1, 1);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *button : {Command2, Command3, Command1, Cur, Play})
        buttons->addWidget(button);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(calendars);
    layout->addWidget(Callsigns);
    layout->addLayout(buttons);
    layout->addWidget(HScroll1);
    layout->addWidget(Label1);
    layout->addWidget(Status);
    layout->addWidget(Label4);

    connect(Command2, &QPushButton::clicked, this, &frmDatabase::generateList);
    connect(Command3, &QPushButton::clicked, this, &frmDatabase::trackCalls);
    connect(Command1, &QPushButton::clicked, this, &frmDatabase::trackThemAll);
    connect(Cur, &QPushButton::clicked, this, [this] { m_playback.ShowLatestPositions(); });
    connect(Play, &QPushButton::toggled, this, &frmDatabase::playToggled);
    connect(HScroll1, &QScrollBar::valueChanged, this, &frmDatabase::HScroll1_Change);
    for (QCalendarWidget *calendar : Picture1)
        connect(calendar, &QCalendarWidget::selectionChanged, this, &frmDatabase::daysChanged);
    m_playTimer.setInterval(kPlayIntervalMs);
    connect(&m_playTimer, &QTimer::timeout, this, &frmDatabase::playStep);
    daysChanged();
}

DatabasePlayback::Window frmDatabase::days() const
{
    return DatabasePlayback::Days(Picture1[0]->selectedDate(), Picture1[1]->selectedDate());
}

std::vector<std::string> frmDatabase::tickedCallsigns() const
{
    std::vector<std::string> ticked;
    for (int row = 0; row < Callsigns->rowCount(); ++row) {
        const QTableWidgetItem *tick = Callsigns->item(row, 1);
        if (tick != nullptr && tick->checkState() == Qt::Checked)
            ticked.push_back(Callsigns->item(row, 0)->text().toLatin1().toStdString());
    }
    return ticked;
}

void frmDatabase::generateList()
{
    showStatus(QString());
    Callsigns->setRowCount(0);
    for (const std::string &callsign : m_playback.ListCallsigns(days())) {
        const int row = Callsigns->rowCount();
        Callsigns->insertRow(row);
        Callsigns->setItem(row, 0, new QTableWidgetItem(QString::fromLatin1(callsign)));
        auto *tick = new QTableWidgetItem;
        tick->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        tick->setCheckState(Qt::Unchecked);
        Callsigns->setItem(row, 1, tick);
    }
}

void frmDatabase::trackThemAll()
{
    const int leftOut = m_playback.TrackAll(days());
    showStatus(leftOut == 0
                   ? QString()
                   : QStringLiteral("%1 callsigns left out: only the %2 with the most positions are tracked")
                         .arg(leftOut)
                         .arg(DatabasePlayback::kLastTrack));
}

void frmDatabase::trackCalls()
{
    const int leftOut = m_playback.TrackSelected(days(), tickedCallsigns());
    showStatus(leftOut == 0 ? QString()
                            : QStringLiteral("%1 ticked callsigns left out: there are %2 tracks")
                                  .arg(leftOut)
                                  .arg(DatabasePlayback::kLastTrack));
    QApplication::beep();
}

bool frmDatabase::daysInOrder() const
{
    return Picture1[0]->selectedDate() <= Picture1[1]->selectedDate();
}

void frmDatabase::showStatus(const QString &text)
{
    Status->setText(daysInOrder() ? text
                                  : QStringLiteral("The end day is before the start day: there is nothing to "
                                                   "list, track or replay."));
}

void frmDatabase::daysChanged()
{
    {
        // The slider's number stands for other times now; it shows them when moved, without
        // replaying anything for a click on a calendar.
        const QSignalBlocker quiet(HScroll1);
        HScroll1->setRange(0, std::max(0, DatabasePlayback::WindowCount(days()) - 1));
    }
    showStatus(QString());
    showWindow();
}

void frmDatabase::showWindow()
{
    if (!daysInOrder()) {
        Label1->clear();
        return;
    }
    const DatabasePlayback::Window window = DatabasePlayback::SliderWindow(days(), HScroll1->value());
    Label1->setText(QStringLiteral("From ") + m_localTime.GeneralDate(window.start) + QStringLiteral(" to ") +
                    m_localTime.GeneralDate(window.end));
}

void frmDatabase::HScroll1_Change(int value)
{
    showWindow();
    if (daysInOrder())
        m_playback.ReplayWindow(DatabasePlayback::SliderWindow(days(), value));
}

void frmDatabase::playToggled(bool on)
{
    Play->setText(on ? QStringLiteral("&Stop") : QStringLiteral("&Play"));
    if (on)
        m_playTimer.start();
    else
        m_playTimer.stop();
}

void frmDatabase::playStep()
{
    const int next = HScroll1->value() + HScroll1->singleStep();
    if (next > HScroll1->maximum()) {
        Play->setChecked(false);
        return;
    }
    HScroll1->setValue(next);
}

} // namespace kepaprs
