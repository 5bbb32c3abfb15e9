/*
 * Keeps the APRS message conversations. lineHeard reads heard monitor lines: it lists each
 * bulletin once, matches acks and rejects to outgoing messages, and records and acknowledges
 * messages addressed to the user's callsign. send checks and numbers an outgoing message, hands
 * its line to the uplink callback and waits for an answer; a single-shot timer is kept set for the
 * earliest waiting entry, and resend doubles the wait after each send until kMostSends, when the
 * entry becomes not answered. Sending and acknowledging need the transmit flag from setIdentity;
 * acks are also limited by a refilling allowance. The recorded and changed signals report every
 * new entry and every change of state.
 */
#include "stations/messagecenter.h"

#include "stations/namefold.h"
#include "wire/uplinkrules.h"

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
    // Example: in "N0CALL>APRS,TCPIP*:}W1AW>APRS:hello" the '}' after the first colon marks
    // third-party traffic, so the outer header is dropped and the inner line gives source "W1AW"
    // and payload "hello".
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    if (colon + 1 < line.size() && line[colon + 1] == '}') {
        line.remove_prefix(colon + 2);
        colon = line.find(':');
        if (colon == std::string_view::npos)
            return std::nullopt;
    }
    const std::size_t arrow = line.find('>');
    // The '>' must come before the colon and must not be the first character, so ">X:a" and
    // "A:B>C" are both rejected.
    if (arrow == std::string_view::npos || arrow > colon || arrow == 0)
        return std::nullopt;
    return Packet{line.substr(0, arrow), line.substr(colon + 1)};
}

template <typename T> void KeepAtMost(std::deque<T> &list, std::size_t most)
{
    // Drops the oldest entries from the front until at most `most` remain.
    while (list.size() > most)
        list.pop_front();
}

} // namespace

MessageCenter::MessageCenter(QObject *parent) : QObject(parent)
{
    // The elapsed milliseconds of this clock are the time base of every nextSendMs and of the ack
    // allowance.
    m_clock.start();
    m_resendTimer.setSingleShot(true);
    connect(&m_resendTimer, &QTimer::timeout, this, &MessageCenter::resend);
}

const char *StateName(MessageCenter::State state)
{
    switch (state) {
    case MessageCenter::State::Received:
        return "received";
    case MessageCenter::State::Waiting:
        return "waiting";
    case MessageCenter::State::Acknowledged:
        return "acknowledged";
    case MessageCenter::State::Rejected:
        return "rejected";
    case MessageCenter::State::NotAnswered:
        return "not answered";
    }
    // Reached only for a value outside the enumerators.
    return "received";
}

void MessageCenter::setIdentity(std::string callsign, bool mayTransmit)
{
    const bool couldTransmit = m_mayTransmit;
    m_callsign = std::move(callsign);
    // The flag also needs a callsign that IsCall accepts, so an empty or malformed callsign never
    // transmits whatever the caller passes.
    m_mayTransmit = mayTransmit && IsCall(m_callsign);
    if (m_mayTransmit != couldTransmit)
        emit changed(); // the window says whether it can answer
    // Messages that waited for a login that may send go out again now rather than a long wait later.
    if (m_mayTransmit && !couldTransmit) {
        // Waiting entries become due now (an earlier due time is kept), and scheduleResend then
        // fires the timer with no delay.
        const qint64 now = m_clock.elapsed();
        for (Entry &entry : m_entries)
            if (entry.state == State::Waiting)
                entry.nextSendMs = std::min(entry.nextSendMs, now);
        scheduleResend();
    }
}

QString MessageCenter::whyNotSending() const
{
    // An empty callsign is checked first, so its message takes precedence over the one about an
    // unverified login.
    if (m_callsign.empty())
        return QStringLiteral("Nothing can be sent: set your callsign and passcode under Options → Set User "
                              "Login Details and connect to the APRS server.");
    if (!m_mayTransmit)
        return QStringLiteral("Nothing can be sent or acknowledged: the APRS server has not verified the "
                              "login of %1 (connect to the server; check the passcode under Options → Set "
                              "User Login Details).")
            .arg(QString::fromLatin1(m_callsign.data(), static_cast<qsizetype>(m_callsign.size())));
    return {};
}

double MessageCenter::localNow() const
{
    // Zero when no local-time callback has been set.
    return m_localNow ? m_localNow() : 0;
}

bool MessageCenter::lineHeard(std::string_view line, double time)
{
    const auto packet = ReadPacket(line);
    // Only payloads starting with ':' can be messages; anything else is left to the caller by
    // returning false.
    if (!packet || packet->payload.empty() || packet->payload.front() != ':')
        return false;
    const auto message = ReadMessage(packet->payload);
    if (!message)
        return false;
    if (message->kind == AprsMessage::Kind::Bulletin) {
        // The same bulletin is sent again and again for hours: it is listed once.
        const bool known = std::any_of(m_bulletins.begin(), m_bulletins.end(), [&](const Entry &entry) {
            // Duplicates are matched on number, text and a case-folded sender; a bulletin always
            // returns false, new or not.
            return entry.number == message->addressee && entry.text == message->text &&
                   EqualFolded(entry.peer, packet->source);
        });
        if (!known) {
            append(m_bulletins, {std::string(packet->source), true, message->text, message->addressee, time,
                                 State::Received});
            emit changed();
        }
        return false;
    }
    // Messages to other stations are ignored; the addressee is compared case-folded.
    if (m_callsign.empty() || !EqualFolded(message->addressee, m_callsign))
        return false;
    const std::string sender(packet->source);
    switch (message->kind) {
    // Acks and rejects change the matching outgoing entry and are not recorded as entries of their
    // own.
    case AprsMessage::Kind::Ack:
        answerOutgoing(sender, message->number, State::Acknowledged, time);
        return true;
    case AprsMessage::Kind::Reject:
        answerOutgoing(sender, message->number, State::Rejected, time);
        return true;
    default:
        break;
    }
    // An incoming message can carry an ack of one of ours, which marks that outgoing message
    // acknowledged as well.
    if (!message->replyAck.empty())
        answerOutgoing(sender, message->replyAck, State::Acknowledged, time);
    // A repeat is acknowledged again (the ack may have been lost) but shown once.
    const bool repeat = !message->number.empty() && seen(sender, message->number);
    // Only numbered messages are acknowledged or recognised as repeats; an unnumbered one is
    // listed every time it is heard.
    if (!message->number.empty())
        acknowledge(sender, message->number);
    if (!repeat) {
        append(m_entries, {sender, true, message->text, message->number, time, State::Received});
        emit messageArrived(
            QString::fromLatin1(sender.data(), static_cast<qsizetype>(sender.size())),
            QString::fromLatin1(message->text.data(), static_cast<qsizetype>(message->text.size())));
        emit changed();
    }
    return true;
}

QString MessageCenter::send(std::string_view peer, std::string_view text)
{
    std::string to(peer);
    // The peer is uppercased before the check, so "n0call" is accepted as "N0CALL".
    std::transform(to.begin(), to.end(), to.begin(), [](char c) { return UpperByte(c); });
    if (!IsCall(to))
        return QStringLiteral("The callsign must be one to nine letters, digits and \"-\".");
    if (text.empty() || text.size() > kMessageTextLimit)
        return QStringLiteral("The text must be one to %1 characters.").arg(kMessageTextLimit);
    if (!std::all_of(text.begin(), text.end(), IsMessageCharacter))
        return QStringLiteral("The text holds a character no APRS message may hold (|, ~, { or one that is "
                              "not plain ASCII).");
    if (const QString why = whyNotSending(); !why.isEmpty())
        return why;
    const int number = m_nextNumber;
    // Numbers wrap: after kLastNumber the next message gets 1.
    m_nextNumber = number >= kLastNumber ? 1 : number + 1;
    Entry entry{std::move(to), false, std::string(text), std::to_string(number), localNow(), State::Waiting};
    entry.sends = 1;
    // The first send is counted here, so the first retry falls m_firstRetry (waitAfter(1)) from
    // now.
    entry.nextSendMs = m_clock.elapsed() + waitAfter(1).count();
    // Without an uplink nothing goes out now, but the entry is still listed and waits for its
    // retries.
    if (m_uplink)
        m_uplink(messageLine(entry));
    append(m_entries, std::move(entry));
    scheduleResend();
    emit changed();
    return {};
}

std::string MessageCenter::messageLine(const Entry &entry) const
{
    std::string line = m_callsign;
    line.append(">").append(kDestination).append(",TCPIP*:");
    line.append(MessagePayload(entry.peer, entry.text, entry.number));
    return line;
}

std::chrono::milliseconds MessageCenter::waitAfter(int sends) const
{
    // m_firstRetry doubled once per earlier send: sends 1, 2, 3 wait 1x, 2x, 4x; the clamp treats
    // 0 like 1 and keeps the shift bounded by kMostSends.
    return m_firstRetry * (1 << std::clamp(sends - 1, 0, kMostSends));
}

void MessageCenter::scheduleResend()
{
    // Finds the earliest due time among waiting entries; with none the timer is stopped.
    qint64 earliest = -1;
    for (const Entry &entry : m_entries)
        if (entry.state == State::Waiting && (earliest < 0 || entry.nextSendMs < earliest))
            earliest = entry.nextSendMs;
    if (earliest < 0) {
        m_resendTimer.stop();
        return;
    }
    // The delay is clamped to 0 to 24 hours to fit an int; an overdue entry fires at once.
    m_resendTimer.start(
        static_cast<int>(std::clamp<qint64>(earliest - m_clock.elapsed(), 0, 24 * 3600 * 1000)));
}

void MessageCenter::resend()
{
    const qint64 now = m_clock.elapsed();
    bool changedState = false;
    for (Entry &entry : m_entries) {
        if (entry.state != State::Waiting || entry.nextSendMs > now)
            continue;
        // An entry that has used up its sends becomes NotAnswered at its next due time instead of
        // being sent again.
        if (entry.sends >= kMostSends) {
            entry.state = State::NotAnswered;
            emit recorded(entry, false, false);
            changedState = true;
            continue;
        }
        // Without a login that may send, the line would be lost: the turn waits, uncounted.
        if (m_mayTransmit && m_uplink) {
            ++entry.sends;
            m_uplink(messageLine(entry));
        }
        // The due time moves on even when nothing was sent, so a turn held back for the login
        // comes round again after the same wait.
        entry.nextSendMs = now + waitAfter(entry.sends).count();
        changedState = true;
    }
    scheduleResend();
    if (changedState)
        emit changed();
}

void MessageCenter::append(std::deque<Entry> &list, Entry entry)
{
    // Which list it is decides both the bulletin flag of the signal and the cap; recorded sees the
    // new entry before the oldest ones are trimmed.
    const bool bulletin = &list == &m_bulletins;
    list.push_back(std::move(entry));
    emit recorded(list.back(), true, bulletin);
    KeepAtMost(list, bulletin ? kMostBulletins : kMostEntries);
}

void MessageCenter::restore(std::deque<Entry> entries, std::deque<Entry> bulletins, int nextNumber)
{
    m_entries = std::move(entries);
    m_bulletins = std::move(bulletins);
    KeepAtMost(m_entries, kMostEntries);
    KeepAtMost(m_bulletins, kMostBulletins);
    // A number out of 1..kLastNumber restarts the numbering at 1.
    m_nextNumber = nextNumber >= 1 && nextNumber <= kLastNumber ? nextNumber : 1;
    const qint64 now = m_clock.elapsed();
    for (Entry &entry : m_entries)
        if (entry.state == State::Waiting)
            entry.nextSendMs = now + waitAfter(std::max(entry.sends, 1)).count();
    scheduleResend();
    emit changed();
}

int MessageCenter::unreadCount() const
{
    return static_cast<int>(std::count_if(m_entries.begin(), m_entries.end(),
                                          [](const Entry &entry) { return entry.incoming && !entry.read; }));
}

void MessageCenter::markRead(std::string_view peer)
{
    bool any = false;
    for (Entry &entry : m_entries)
        if (entry.incoming && !entry.read && EqualFolded(entry.peer, peer))
            any = entry.read = true;
    if (any)
        emit changed();
}

bool MessageCenter::seen(std::string_view sender, std::string_view number) const
{
    // Only entries still kept are checked, so a repeat of a message already trimmed away is shown
    // again.
    return std::any_of(m_entries.begin(), m_entries.end(), [&](const Entry &entry) {
        return entry.incoming && entry.number == number && EqualFolded(entry.peer, sender);
    });
}

bool MessageCenter::mayAcknowledge()
{
    const qint64 now = m_clock.elapsed();
    // Adds one ack per whole kAckRefillMs elapsed, up to kAckBurst; the refill point moves by
    // whole periods only, e.g. with a 1000 ms period and 2500 ms elapsed two acks are added and
    // the leftover 500 ms counts toward the next.
    const qint64 refills = (now - m_ackRefilledMs) / kAckRefillMs;
    if (refills > 0) {
        m_ackAllowance = static_cast<int>(std::min<qint64>(kAckBurst, m_ackAllowance + refills));
        m_ackRefilledMs += refills * kAckRefillMs;
    }
    if (m_ackAllowance == 0)
        return false;
    --m_ackAllowance;
    return true;
}

void MessageCenter::acknowledge(const std::string &sender, const std::string &number)
{
    // An ack to a sender whose name cannot be written as an addressee would go to someone else.
    if (!m_mayTransmit || !m_uplink || !IsCall(sender) || !mayAcknowledge())
        return;
    std::string line = m_callsign;
    line.append(">").append(kDestination).append(",TCPIP*:").append(AckPayload(sender, number));
    m_uplink(line);
}

void MessageCenter::answerOutgoing(std::string_view peer, std::string_view number, State state, double time)
{
    bool any = false;
    for (Entry &entry : m_entries) {
        // Only outgoing entries that are still waiting or not answered change, so a late ack still
        // marks a not-answered message acknowledged while a settled one stays as it is.
        if (!entry.incoming && entry.number == number && EqualFolded(entry.peer, peer) &&
            (entry.state == State::Waiting || entry.state == State::NotAnswered)) {
            entry.state = state;
            entry.answered = time;
            emit recorded(entry, false, false);
            any = true;
        }
    }
    if (any) {
        // The timer is set again, and stopped when no other entry waits.
        scheduleResend();
        emit changed();
    }
}

} // namespace kepaprs
