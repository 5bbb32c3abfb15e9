#include "stations/messagecenter.h"

#include "stations/namefold.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace kepaprs {

namespace {

struct Packet {
    std::string_view source;
    std::string_view payload;
};

// The sender and payload of a monitor line, the inner packet of third-party traffic.
std::optional<Packet> ReadPacket(std::string_view line)
{
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    if (const std::size_t inner = line.find(":}", colon); inner != std::string_view::npos) {
        line.remove_prefix(inner + 2);
        colon = line.find(':');
        if (colon == std::string_view::npos)
            return std::nullopt;
    }
    const std::size_t arrow = line.find('>');
    if (arrow == std::string_view::npos || arrow > colon || arrow == 0)
        return std::nullopt;
    return Packet{line.substr(0, arrow), line.substr(colon + 1)};
}

template <typename T> void KeepAtMost(std::deque<T> &list, std::size_t most)
{
    while (list.size() > most)
        list.pop_front();
}

} // namespace

void MessageCenter::setIdentity(std::string callsign, bool mayTransmit)
{
    m_callsign = std::move(callsign);
    m_mayTransmit = mayTransmit;
}

bool MessageCenter::lineHeard(std::string_view line, double time)
{
    const auto packet = ReadPacket(line);
    if (!packet || packet->payload.empty() || packet->payload.front() != ':')
        return false;
    const auto message = ReadMessage(packet->payload);
    if (!message)
        return false;
    if (message->kind == AprsMessage::Kind::Bulletin) {
        m_bulletins.push_back(
            {std::string(packet->source), true, message->text, message->addressee, time, State::Received});
        KeepAtMost(m_bulletins, kMostBulletins);
        emit changed();
        return false;
    }
    if (m_callsign.empty() || !EqualFolded(message->addressee, m_callsign))
        return false;
    const std::string sender(packet->source);
    switch (message->kind) {
    case AprsMessage::Kind::Ack:
        answerOutgoing(sender, message->number, State::Acknowledged);
        return true;
    case AprsMessage::Kind::Reject:
        answerOutgoing(sender, message->number, State::Rejected);
        return true;
    default:
        break;
    }
    if (!message->replyAck.empty())
        answerOutgoing(sender, message->replyAck, State::Acknowledged);
    // A repeat is acknowledged again (the ack may have been lost) but shown once.
    const bool repeat = !message->number.empty() && seen(sender, message->number);
    if (!message->number.empty())
        acknowledge(sender, message->number);
    if (!repeat) {
        m_entries.push_back({sender, true, message->text, message->number, time, State::Received});
        KeepAtMost(m_entries, kMostEntries);
        emit changed();
    }
    return true;
}

void MessageCenter::addOutgoing(std::string peer, std::string text, std::string number, double time)
{
    m_entries.push_back({std::move(peer), false, std::move(text), std::move(number), time, State::Waiting});
    KeepAtMost(m_entries, kMostEntries);
    emit changed();
}

bool MessageCenter::seen(std::string_view sender, std::string_view number) const
{
    return std::any_of(m_entries.begin(), m_entries.end(), [&](const Entry &entry) {
        return entry.incoming && entry.number == number && EqualFolded(entry.peer, sender);
    });
}

void MessageCenter::acknowledge(const std::string &sender, const std::string &number)
{
    if (!m_mayTransmit || !m_uplink)
        return;
    std::string line = m_callsign;
    line.append(">").append(kDestination).append(",TCPIP*:").append(AckPayload(sender, number));
    m_uplink(line);
}

void MessageCenter::answerOutgoing(std::string_view peer, std::string_view number, State state)
{
    for (Entry &entry : m_entries) {
        if (!entry.incoming && entry.number == number && EqualFolded(entry.peer, peer) &&
            entry.state == State::Waiting) {
            entry.state = state;
            emit changed();
        }
    }
}

} // namespace kepaprs
