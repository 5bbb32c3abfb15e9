#pragma once

#include "stations/databaseplayback.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>

namespace kepaprs {

class LocalTime;

// "KepAPRS Database": pick a range of local days, list the callsigns heard in it, track them on the
// map, show every station's latest position, or step through the days 15 minutes at a time —
// by hand with the slider, or with Play, one step a second. Tab runs from the calendars through
// the list and the buttons to the slider, whose arrow keys step a window at a time.
class frmDatabase : public QDialog {
    Q_OBJECT
public:
    static constexpr int kPlayIntervalMs = 1000;

    frmDatabase(DatabasePlayback &playback, const LocalTime &localTime, QWidget *parent = nullptr);

    DatabasePlayback::Window days() const;
    // Callsigns whose tick box is set, in list order.
    std::vector<std::string> tickedCallsigns() const;

    QCalendarWidget *Picture1[2];
    QTableWidget *Callsigns;
    QPushButton *Command1; // "Track Them All!"
    QPushButton *Command2; // "Generate List"
    QPushButton *Command3; // "Track Calls"
    QPushButton *Cur;      // "Latest Positions"
    QPushButton *Play;
    QScrollBar *HScroll1;
    QLabel *Label1; // the slider's window
    QLabel *Label4;
    QLabel *Status; // what the last action could not do, and days out of order

private:
    void generateList();
    void trackCalls();
    void trackThemAll();
    void HScroll1_Change(int value);
    void playToggled(bool on);
    void playStep();
    void daysChanged();
    void showWindow();
    bool daysInOrder() const;
    void showStatus(const QString &text);

    DatabasePlayback &m_playback;
    const LocalTime &m_localTime;
    QTimer m_playTimer;
};

} // namespace kepaprs
