#pragma once

#include "decode/aprsmessage.h"

#include <QObject>

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

namespace kepaprs {

// The user's messages: those addressed to the callsign the user logs in with, from any link, kept
// once per sender and number and acknowledged through the internet server at every arrival when
// the login may send in the user's name; the bulletins and announcements heard; and the state of
// the user's own messages as acknowledgements and rejections arrive.
class MessageCenter : public QObject {
    Q_OBJECT
public:
    enum class State { Received, Waiting, Acknowledged, Rejected, NotAnswered };
    struct Entry {
        std::string peer; // the other station
        bool incoming = true;
        std::string text;
        std::string number;
        double time = 0; // local date-time number
        State state = State::Received;
    };

    static constexpr std::size_t kMostEntries = 2000;
    static constexpr std::size_t kMostBulletins = 500;
    // The program's own destination in the experimental range.
    static constexpr std::string_view kDestination = "APZKEP";

    // Who the user is (the login callsign with its SSID) and whether a verified login lets the
    // program send in that name; receive-only, nothing is sent.
    void setIdentity(std::string callsign, bool mayTransmit);
    // Where lines for the internet server go; none by default.
    void setUplink(std::function<void(std::string_view)> uplink) { m_uplink = std::move(uplink); }

    // A line heard on any link (third-party traffic read as its inner packet), heard at `time`.
    // True when it was a message, acknowledgement or rejection for the user.
    bool lineHeard(std::string_view line, double time);

    // Adds a message of the user's, waiting for its acknowledgement.
    void addOutgoing(std::string peer, std::string text, std::string number, double time);

    const std::deque<Entry> &entries() const { return m_entries; }
    const std::deque<Entry> &bulletins() const { return m_bulletins; }

signals:
    void changed();

private:
    void acknowledge(const std::string &sender, const std::string &number);
    void answerOutgoing(std::string_view peer, std::string_view number, State state);
    bool seen(std::string_view sender, std::string_view number) const;

    std::string m_callsign;
    bool m_mayTransmit = false;
    std::function<void(std::string_view)> m_uplink;
    std::deque<Entry> m_entries;
    std::deque<Entry> m_bulletins;
};

} // namespace kepaprs
