#include "app/frmdatabase.h"

#include "stations/localtime.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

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
      m_playback(playback), m_localTime(localTime)
{
    setWindowTitle(QStringLiteral("KepAPRS Database"));
    setObjectName(QStringLiteral("frmDatabase"));
    Picture1[0]->setObjectName(QStringLiteral("Picture1(0)"));
    Picture1[1]->setObjectName(QStringLiteral("Picture1(1)"));
    Callsigns->setObjectName(QStringLiteral("Callsigns"));
    Callsigns->setHorizontalHeaderLabels({QStringLiteral("Callsign"), QStringLiteral("Track")});
    Callsigns->verticalHeader()->hide();
    Callsigns->horizontalHeader()->setStretchLastSection(true);
    Callsigns->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Play->setCheckable(true);
    HScroll1->setObjectName(QStringLiteral("HScroll1"));
    HScroll1->setRange(0, DatabasePlayback::kSliderRange);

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
    layout->addWidget(Label4);

    connect(Command2, &QPushButton::clicked, this, &frmDatabase::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &frmDatabase::Command3_Click);
    connect(Command1, &QPushButton::clicked, this, [this] { m_playback.TrackAll(days()); });
    connect(Cur, &QPushButton::clicked, this, [this] { m_playback.ShowLatestPositions(); });
    connect(Play, &QPushButton::toggled, this, &frmDatabase::playToggled);
    connect(HScroll1, &QScrollBar::valueChanged, this, &frmDatabase::HScroll1_Change);
    for (QCalendarWidget *calendar : Picture1)
        connect(calendar, &QCalendarWidget::selectionChanged, this, &frmDatabase::updateSteps);
    m_playTimer.setInterval(kPlayIntervalMs);
    connect(&m_playTimer, &QTimer::timeout, this, &frmDatabase::playStep);
    updateSteps();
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

void frmDatabase::Command2_Click()
{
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

void frmDatabase::Command3_Click()
{
    m_playback.TrackSelected(days(), tickedCallsigns());
    QApplication::beep();
}

void frmDatabase::updateSteps()
{
    HScroll1->setSingleStep(DatabasePlayback::SmallStep(days()));
    HScroll1->setPageStep(DatabasePlayback::LargeStep(days()));
}

void frmDatabase::HScroll1_Change(int value)
{
    updateSteps();
    const DatabasePlayback::Window window = DatabasePlayback::SliderWindow(days(), value);
    Label1->setText(QStringLiteral("From ") + m_localTime.GeneralDate(window.start) + QStringLiteral(" to ") +
                    m_localTime.GeneralDate(window.end));
    m_playback.ReplayWindow(window);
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
