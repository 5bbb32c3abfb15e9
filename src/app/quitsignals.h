#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <initializer_list>
#include <memory>
#include <vector>

namespace kepaprs {

// Turns the signals that ask a program to end (SIGTERM from a shutdown or `kill`, SIGINT from
// Ctrl-C, SIGHUP from a closed terminal) into a Qt signal on the event loop, so the program closes
// as it does when its window is closed instead of dying with its last second of records unwritten.
//
// The signal handler only writes one byte into a socket pair; a QSocketNotifier on the other end
// wakes the event loop, where `received` is emitted once. A signal that was ignored when the
// program started (as nohup ignores the hang-up) stays ignored. Further signals while the program
// closes (GNU timeout and a terminal's process group send SIGTERM twice) only say `repeated`: the
// close goes on to its end, so the database, the log and the state are always finished. Only
// SIGKILL cuts a shutdown short.
//
// At most one object of this class may exist at a time: the handler can reach only one socket.
class QuitSignals : public QObject {
    Q_OBJECT
public:
    explicit QuitSignals(std::initializer_list<int> signalNumbers, QObject *parent = nullptr);
    // Puts the default actions back before the socket pair closes; after a signal came, the
    // signals are ignored instead for what is left of the program's life.
    ~QuitSignals() override;
    QuitSignals(const QuitSignals &) = delete;
    QuitSignals &operator=(const QuitSignals &) = delete;

    // False when the socket pair could not be made; the signals then keep their default action.
    bool isActive() const { return m_notifier != nullptr; }

signals:
    // The first of the signals arrived; `signalNumber` names it.
    void received(int signalNumber);
    // Another one arrived after the first.
    void repeated(int signalNumber);

private:
    void readSignals();

    int m_sockets[2] = {-1, -1};  // [0] read here, [1] written by the handler
    std::vector<int> m_installed; // the signals whose handler is ours
    std::unique_ptr<QSocketNotifier> m_notifier;
    bool m_received = false;
};

} // namespace kepaprs
