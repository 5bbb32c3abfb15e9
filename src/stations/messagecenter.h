#pragma once

#include "decode/aprsmessage.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

namespace kepaprs {

// The user's messages: those addressed to the callsign the user logs in with, from any link, kept
// once per sender and number and acknowledged through the internet server at every arrival when
// the login may send in the user's name; the bulletins and announcements heard; and the user's own
// messages, sent again on a doubling schedule until an acknowledgement or rejection answers them.
class MessageCenter : public QObject {
    Q_OBJECT
public:
    enum class State { Received, Waiting, Acknowledged, Rejected, NotAnswered };
    struct Entry {
        std::string peer; // the other station; for a bulletin, its sender
        bool incoming = true;
        std::string text;
        std::string number; // for a bulletin, its addressee (BLN1, NWS-…)
        double time = 0;    // local date-time number
        State state = State::Received;
        int sends = 0;         // of an outgoing message, how often it went out
        double answered = 0;   // local date-time number of the ack or rejection
        bool read = false;     // an incoming message the user has seen
        qint64 nextSendMs = 0; // of a waiting message, on the center's own monotonic clock
    };

    static constexpr std::size_t kMostEntries = 2000;
    static constexpr std::size_t kMostBulletins = 500;
    // A message goes out this often in all before it counts as not answered.
    static constexpr int kMostSends = 6;
    static constexpr std::chrono::milliseconds kFirstRetry{30000};
    // Acknowledgements the center may send in a burst, and how fast that allowance comes back: a
    // flood of messages to the user must not become a flood in the user's name.
    static constexpr int kAckBurst = 20;
    static constexpr int kAckRefillMs = 3000;
    // Numbers run from 1 to this and start again: at most five characters go on the air.
    static constexpr int kLastNumber = 99999;
    // The program's own destination in the experimental range.
    static constexpr std::string_view kDestination = "APZKEP";

    explicit MessageCenter(QObject *parent = nullptr);

    // Who the user is (the login callsign with its SSID) and whether a verified login lets the
    // program send in that name; receive-only, nothing is sent.
    void setIdentity(std::string callsign, bool mayTransmit);
    const std::string &callsign() const { return m_callsign; }
    bool mayTransmit() const { return m_mayTransmit; }
    // Where lines for the internet server go; none by default.
    void setUplink(std::function<void(std::string_view)> uplink) { m_uplink = std::move(uplink); }
    // The local date-time number of now, for the times of sends and answers.
    void setClock(std::function<double()> localNow) { m_localNow = std::move(localNow); }
    // The wait before the first resend; each later one waits twice the one before. Tests shorten it.
    void setFirstRetry(std::chrono::milliseconds wait) { m_firstRetry = wait; }

    // A line heard on any link (third-party traffic read as its inner packet), heard at `time`.
    // True when it was a message, acknowledgement or rejection for the user.
    bool lineHeard(std::string_view line, double time);

    // Sends a message of the user's to `peer`; the reason when it cannot go (an empty answer: it
    // went out and waits for its acknowledgement).
    QString send(std::string_view peer, std::string_view text);
    // Why nothing can be sent or acknowledged now; empty when the login may send.
    QString whyNotSending() const;

    const std::deque<Entry> &entries() const { return m_entries; }
    const std::deque<Entry> &bulletins() const { return m_bulletins; }
    int nextNumber() const { return m_nextNumber; }
    // What a file kept: the lists and the next number. Waiting messages go on with their schedule.
    void restore(std::deque<Entry> entries, std::deque<Entry> bulletins, int nextNumber);

    int unreadCount() const;
    // The user has seen the conversation with `peer`.
    void markRead(std::string_view peer);

signals:
    // Something was added or changed state; the lists are as they are now.
    void changed();
    // A new message for the user (not a repeat).
    void messageArrived(const QString &peer, const QString &text);
    // A message or bulletin was added (`isNew`) or one of the user's changed state, for a record
    // kept elsewhere.
    void recorded(const MessageCenter::Entry &entry, bool isNew, bool bulletin);

private:
    // A new entry at the end of `list` (the messages or the bulletins): told to the record, and the
    // oldest goes when the list is full.
    void append(std::deque<Entry> &list, Entry entry);
    void acknowledge(const std::string &sender, const std::string &number);
    bool mayAcknowledge();
    void answerOutgoing(std::string_view peer, std::string_view number, State state, double time);
    bool seen(std::string_view sender, std::string_view number) const;
    std::string messageLine(const Entry &entry) const;
    std::chrono::milliseconds waitAfter(int sends) const;
    void resend();
    void scheduleResend();
    double localNow() const;

    std::string m_callsign;
    bool m_mayTransmit = false;
    std::function<void(std::string_view)> m_uplink;
    std::function<double()> m_localNow;
    std::chrono::milliseconds m_firstRetry = kFirstRetry;
    std::deque<Entry> m_entries;
    std::deque<Entry> m_bulletins;
    int m_nextNumber = 1;
    QElapsedTimer m_clock; // monotonic, for the resend schedule and the ack allowance
    QTimer m_resendTimer;
    int m_ackAllowance = kAckBurst;
    qint64 m_ackRefilledMs = 0;
};

const char *StateName(MessageCenter::State state);

} // namespace kepaprs
