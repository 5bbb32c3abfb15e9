#pragma once

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

namespace kepaprs {

// The status window shown while the program connects to the map program. Once told the
// connecting is over it offers its button and closes itself a few seconds later.
class frmSplash : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCloseAfterMs = 7000;

    explicit frmSplash(QWidget *parent = nullptr);

    QFrame *Frame1;
    QLabel *imgLogo;
    QLabel *Status;
    QLabel *lblVersion;
    QPushButton *Command1;
    QTimer *Timer1;

    // Connecting is over: the button shows and the timer starts towards closing.
    void finish();
};

} // namespace kepaprs
