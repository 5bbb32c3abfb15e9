#pragma once

#include "links/link.h"
#include "stations/linepath.h"

#include <trakbox/trakbox.h>

#include <QAction>
#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QSettings>
#include <QTimer>

namespace kepaprs {

class LineForwarder;
class LineSink;
class LocalTime;
class LogFile;
class StationStore;
class TextBox;

// Rino radios keep the positions of the other Rino users as waypoints named after them. Every
// cycle takes the waypoints of the last download into the station table, passes each new
// position on as an APRS position line, asks the radio for its own position over `GarCom`, and
// then starts the next download through `Trakbox1`.
//
// The radio has one port, shared by the position request and the download: a cycle runs only
// when neither holds it. The request goes first and the download starts once the radio answered
// or gave up, so the control always finds the port free; a cycle that comes while the download
// (or the control's pause after it) still runs is skipped.
//
// Position request, Garmin framing (DLE id size data checksum DLE ETX) at 9600 baud: the link
// sends command 2, the radio acknowledges with id 0x0A, the link acknowledges that in turn, and
// the radio's next frame (its position) ends the exchange; its content is not used.
class RinoLink : public QObject, public Link {
    Q_OBJECT
public:
    static constexpr const char *kSource = "RINO";
    static constexpr int kIntervalMs = 10000;
    // A radio that has not answered by then is given up, and the download goes ahead.
    static constexpr int kReplyTimeoutMs = 3000;
    // Far more than any frame; what piles up without a frame end is noise and is dropped.
    static constexpr qsizetype kBufferLimit = 1024;

    // `store` holds the port numbers and their devices; `sink` and `log` are those of the path the
    // positions go on by; `controlPeriodMs` is the control's tick (0: its usual 100 ms).
    RinoLink(StationStore &stations, LocalTime &localTime, TextBox &text2, QSettings &store, LineSink &sink,
             LogFile &log, int controlPeriodMs = 0, QObject *parent = nullptr);
    ~RinoLink() override;

    QAction *mnuRinoDownload() { return &m_downloadAction; }
    QAction *mnuRinoDownloadNow() { return &m_downloadNowAction; }
    trakbox::Trakbox &Trakbox1() { return m_control; }
    QSerialPort &GarCom() { return m_garCom; }
    QTimer &RinoTimer() { return m_timer; }

    // Where new positions go on to (the internet server and the hub clients); none by default.
    void setForwarder(LineForwarder *forwarder) override { m_path.setForwarder(forwarder); }
    QString linkName() const override { return QStringLiteral("Rino"); }
    QAction *linkSwitch() override { return &m_downloadAction; }

    // One cycle, as a tick of the timer and "&Download Now" run it.
    void RinoTimer_Timer();
    // A request or a download of an earlier cycle still holds the radio's port.
    bool busy() const;

private:
    void mnuRinoDownload_Click(bool checked);
    void storeWaypoints();
    void requestPosition();
    void GarCom_OnComm();
    void takeByte(char byte);
    void endExchange();
    void showStatus(const QString &status);

    StationStore &m_stations;
    LocalTime &m_localTime;
    TextBox &m_text2;
    QSettings &m_store;
    LinePath m_path;
    QAction m_downloadAction;
    QAction m_downloadNowAction;
    trakbox::Trakbox m_control;
    QSerialPort m_garCom;
    QTimer m_timer;
    QTimer m_replyTimer;
    QByteArray m_garBuffer; // received from the radio and not yet taken as a frame
    // This cycle's download could not open the radio's port: that reason is its outcome.
    bool m_portFailed = false;
};

} // namespace kepaprs
