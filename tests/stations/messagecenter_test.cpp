// The user's messages: which lines are theirs, what is acknowledged and when, and what the
// acknowledgements of their own messages do.
#include "stations/messagecenter.h"
#include "stations/messagefile.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kepaprs {
namespace {

// Fixture for a station signed on as K1ME-7. Every line handed to the uplink is kept in sent, in
// order.
struct Center {
    MessageCenter center;
    std::vector<std::string> sent;

    explicit Center(bool mayTransmit = true)
    {
        center.setIdentity("K1ME-7", mayTransmit);
        // The lambda captures this, so a Center must stay where it was built. Each test constructs
        // it in place.
        center.setUplink([this](std::string_view line) { sent.emplace_back(line); });
    }
};

// Addressees match regardless of letter case but must include the SSID, so K1ME alone is someone
// else. A reply-ack number "{AB}01" is acknowledged by its first part, "ackAB". A message without
// a number is kept but not acknowledged. Third-party traffic is acknowledged to the inner sender
// K2YOU, not to the gateway K3GW. Bulletins and status reports never become entries. Each
// acknowledgement pads the addressee to nine characters.
TEST(MessageCenter, MessagesToTheUserAreKeptAndAcknowledgedAtEveryArrival)
{
    const struct {
        const char *line;
        bool ours;
        std::vector<std::string> acks;
    } cases[] = {
        {"K2YOU>APRS,WIDE1-1,qAR,N0GATE::K1ME-7   :Hello{12",
         true,
         {"K1ME-7>APZKEP,TCPIP*::K2YOU    :ack12"}},
        {"K2YOU>APRS::k1me-7   :lower case is ours{13", true, {"K1ME-7>APZKEP,TCPIP*::K2YOU    :ack13"}},
        {"K2YOU>APRS::K1ME-7   :Reply-ack{AB}01", true, {"K1ME-7>APZKEP,TCPIP*::K2YOU    :ackAB"}},
        {"K2YOU>APRS::K1ME-7   :no number", true, {}},
        {"K3GW>APRS:}K2YOU>APRS,TCPIP,K3GW*::K1ME-7   :inner{9",
         true,
         {"K1ME-7>APZKEP,TCPIP*::K2YOU    :ack9"}},
        {"K2YOU>APRS::K1ME     :another SSID{14", false, {}},
        {"K2YOU>APRS::K9OTHER  :someone else's{15", false, {}},
        {"K2YOU>APRS::BLN1     :bulletin{16", false, {}},
        {"K2YOU>APRS:>status", false, {}},
    };
    for (const auto &c : cases) {
        Center s;
        EXPECT_EQ(s.center.lineHeard(c.line, 1), c.ours) << c.line;
        EXPECT_EQ(s.sent, c.acks) << c.line;
        EXPECT_EQ(s.center.entries().size(), c.ours ? 1U : 0U) << c.line;
    }
}

// Both arrivals are acknowledged, since the sender may have missed the first acknowledgement, but
// the list shows the message once.
TEST(MessageCenter, ARepeatIsAcknowledgedAgainAndShownOnce)
{
    Center s;
    s.center.lineHeard("K2YOU>APRS::K1ME-7   :Hello{12", 1);
    s.center.lineHeard("K2YOU>APRS::K1ME-7   :Hello{12", 2);
    EXPECT_EQ(s.sent.size(), 2U);
    ASSERT_EQ(s.center.entries().size(), 1U);
    EXPECT_EQ(s.center.entries().front().text, "Hello");
    EXPECT_EQ(s.center.entries().front().peer, "K2YOU");
}

// Receive-only still records incoming messages. It sends no acknowledgement.
TEST(MessageCenter, ReceiveOnlyNothingIsSent)
{
    Center s(false);
    EXPECT_TRUE(s.center.lineHeard("K2YOU>APRS::K1ME-7   :Hello{12", 1));
    EXPECT_TRUE(s.sent.empty());
    EXPECT_EQ(s.center.entries().size(), 1U);
}

// Outgoing messages are numbered 1, 2 and 3 in send order. An ack for 3 from K9ELSE leaves it
// Waiting, because only the station it was sent to can answer it.
TEST(MessageCenter, AcknowledgementsAndRejectionsAnswerTheUsersMessages)
{
    Center s;
    for (const auto &[to, text] : {std::pair{"K2YOU", "First"}, {"K2YOU", "Second"}, {"K3HIM", "Third"}})
        ASSERT_EQ(s.center.send(to, text), QString());
    EXPECT_TRUE(s.center.lineHeard("K2YOU>APRS::K1ME-7   :ack1", 2));
    EXPECT_TRUE(s.center.lineHeard("K2YOU>APRS::K1ME-7   :rej2", 2));
    EXPECT_TRUE(s.center.lineHeard("K9ELSE>APRS::K1ME-7   :ack3", 2)); // not the station it went to
    const auto &entries = s.center.entries();
    ASSERT_EQ(entries.size(), 3U);
    EXPECT_EQ(entries[0].state, MessageCenter::State::Acknowledged);
    EXPECT_EQ(entries[1].state, MessageCenter::State::Rejected);
    EXPECT_EQ(entries[2].state, MessageCenter::State::Waiting);
    // A reply-ack answers one of ours and is a message of its own.
    EXPECT_TRUE(s.center.lineHeard("K3HIM>APRS::K1ME-7   :Got it{7A}3", 3));
    EXPECT_EQ(entries[2].state, MessageCenter::State::Acknowledged);
    EXPECT_EQ(s.center.entries().back().text, "Got it");
    ASSERT_EQ(s.sent.size(), 4U);
    EXPECT_EQ(s.sent.front(), "K1ME-7>APZKEP,TCPIP*::K2YOU    :First{1");
    EXPECT_EQ(s.sent.back(), "K1ME-7>APZKEP,TCPIP*::K3HIM    :ack7A");
}

// The bulletin list is capped at kMostBulletins. Bulletins create no entries and no
// acknowledgements, and each listed bulletin keeps its addressee as number.
TEST(MessageCenter, BulletinsAreListedApartAndBounded)
{
    Center s;
    for (std::size_t i = 0; i < MessageCenter::kMostBulletins + 5; ++i)
        s.center.lineHeard("K2YOU>APRS::BLN1     :Net tonight " + std::to_string(i), static_cast<double>(i));
    // Sent again and again, a bulletin is listed once.
    s.center.lineHeard("K2YOU>APRS::BLN1     :Net tonight 504", 1000);
    EXPECT_EQ(s.center.bulletins().size(), MessageCenter::kMostBulletins);
    EXPECT_EQ(s.center.bulletins().back().number, "BLN1");
    EXPECT_TRUE(s.center.entries().empty());
    EXPECT_TRUE(s.sent.empty());
}

// send returns an empty string on success and a refusal otherwise. The callsign must be non-empty,
// have no space, and be at most nine characters: "K2YOU-15" is 8 and passes, "TOOLONGCALL" is 11
// and fails. The text must be non-empty, at most kMessageTextLimit long, and free of |, { and ~.
// The byte 0xE9 is refused. Lowercase callsigns go out in capitals.
TEST(MessageCenter, SendingChecksWhatGoesOutInTheUsersName)
{
    const struct {
        const char *to;
        std::string text;
        bool mayTransmit;
        bool sent;
    } cases[] = {
        {"k2you", "Hello there", true, true}, // the callsign is written in capitals
        {"K2YOU-15", std::string(kMessageTextLimit, 'x'), true, true},
        {"K2YOU", std::string(kMessageTextLimit + 1, 'x'), true, false},
        {"K2YOU", "", true, false},
        {"K2YOU", "pipe | in it", true, false},
        {"K2YOU", "brace { in it", true, false},
        {"K2YOU", "tilde ~ in it", true, false},
        {"K2YOU", "caf\xE9", true, false},
        {"TOOLONGCALL", "Hello", true, false},
        {"K2 YOU", "Hello", true, false},
        {"", "Hello", true, false},
        {"K2YOU", "Hello", false, false}, // receive-only or unverified
    };
    for (const auto &c : cases) {
        Center s(c.mayTransmit);
        const QString why = s.center.send(c.to, c.text);
        EXPECT_EQ(why.isEmpty(), c.sent) << c.to << " " << c.text << " " << why.toStdString();
        EXPECT_EQ(s.sent.size(), c.sent ? 1U : 0U) << c.to << " " << c.text;
        EXPECT_EQ(s.center.entries().size(), c.sent ? 1U : 0U);
    }
    // Each Center numbers its own messages starting from 1.
    Center s;
    ASSERT_TRUE(s.center.send("k2you", "Hello there").isEmpty());
    EXPECT_EQ(s.sent.back(), "K1ME-7>APZKEP,TCPIP*::K2YOU    :Hello there{1");
    ASSERT_TRUE(s.center.send("K2YOU", "Again").isEmpty());
    EXPECT_EQ(s.sent.back(), "K1ME-7>APZKEP,TCPIP*::K2YOU    :Again{2");
}

// With a 20 ms first retry, the unanswered message goes out kMostSends times in all and then turns
// NotAnswered. The second is acknowledged at time 5 after two sends and records that time in
// answered.
TEST(MessageCenter, UnansweredMessagesGoOutAgainOnADoublingScheduleUntilAnswered)
{
    Center s;
    s.center.setFirstRetry(std::chrono::milliseconds(20));
    ASSERT_TRUE(s.center.send("K2YOU", "Are you there").isEmpty());
    ASSERT_TRUE(s.center.send("K3HIM", "And you").isEmpty());
    const std::string first = s.sent.front();
    // The second is answered after its second send; the first never is.
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.sent.size() >= 4; }, 5000));
    s.center.lineHeard("K3HIM>APRS::K1ME-7   :ack2", 5);
    const auto &entries = s.center.entries();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return entries.front().state != MessageCenter::State::Waiting; }, 10000));
    EXPECT_EQ(entries.front().state, MessageCenter::State::NotAnswered);
    EXPECT_EQ(entries.front().sends, MessageCenter::kMostSends);
    EXPECT_EQ(std::count(s.sent.begin(), s.sent.end(), first), MessageCenter::kMostSends);
    EXPECT_EQ(entries.back().state, MessageCenter::State::Acknowledged);
    EXPECT_EQ(entries.back().answered, 5);
    EXPECT_EQ(entries.back().sends, 2);
    // A late ack still counts.
    s.center.lineHeard("K2YOU>APRS::K1ME-7   :ack1", 6);
    EXPECT_EQ(entries.front().state, MessageCenter::State::Acknowledged);
}

TEST(MessageCenter, ResendsWaitForALoginThatMaySend)
{
    Center s;
    s.center.setFirstRetry(std::chrono::milliseconds(10));
    ASSERT_TRUE(s.center.send("K2YOU", "Hello").isEmpty());
    s.center.setIdentity("K1ME-7", false);
    // Turns come and go uncounted while the link is down.
    QSignalSpy turns(&s.center, &MessageCenter::changed);
    ASSERT_TRUE(QTest::qWaitFor([&] { return turns.size() >= 3; }, 5000));
    EXPECT_EQ(s.sent.size(), 1U);
    EXPECT_EQ(s.center.entries().front().sends, 1);
    EXPECT_EQ(s.center.entries().front().state, MessageCenter::State::Waiting);
    // Allowing transmission again lets the waiting message go out on a later turn.
    s.center.setIdentity("K1ME-7", true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.sent.size() >= 2; }, 5000));
}

// All 100 numbered messages are stored as unread, but only kAckBurst acknowledgements are sent.
// markRead matches the peer regardless of case, so "k2you" clears K2YOU's messages.
TEST(MessageCenter, AFloodOfMessagesDoesNotBecomeAFloodOfAcknowledgements)
{
    Center s;
    for (int i = 0; i < 100; ++i)
        s.center.lineHeard("K2YOU>APRS::K1ME-7   :flood{" + std::to_string(i), 1);
    EXPECT_EQ(s.sent.size(), static_cast<std::size_t>(MessageCenter::kAckBurst));
    EXPECT_EQ(s.center.entries().size(), 100U);
    EXPECT_EQ(s.center.unreadCount(), 100);
    s.center.markRead("k2you");
    EXPECT_EQ(s.center.unreadCount(), 0);
}

TEST(MessageFile, MessagesAndTheirStatesAreKeptAcrossARestart)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("messages.txt"));
    {
        Center s;
        MessageFile file(s.center);
        file.setFileName(name);
        s.center.lineHeard("K2YOU>APRS::K1ME-7   :Hello{12", 1.5);
        s.center.lineHeard("K2YOU>APRS::BLN1     :Net tonight", 1.25);
        s.center.send("K2YOU", "Hi back");
        s.center.send("K3HIM", "Waiting still");
        s.center.lineHeard("K2YOU>APRS::K1ME-7   :ack1", 2.5);
        // pending reports changes not yet saved, and save returns an empty string on success.
        EXPECT_TRUE(file.pending());
        ASSERT_EQ(file.save(), QString());
    }
    // Lines that do not read as records are skipped.
    QFile more(name);
    ASSERT_TRUE(more.open(QIODevice::Append));
    // These three lines are skipped on load: a time that is not a number, a direction that is
    // neither in nor out, and a 10000-byte line.
    more.write("in\tK9X\t1\tnot a number\treceived\t0\t0\t0\ttext\n");
    more.write("sideways\tK9X\t1\t1\treceived\t0\t0\t0\ttext\n");
    more.write(QByteArray(10000, 'x') + "\n");
    more.close();

    Center s;
    MessageFile file(s.center);
    file.setFileName(name);
    ASSERT_EQ(file.load(), QString());
    // A freshly loaded file has nothing pending.
    EXPECT_FALSE(file.pending());
    const auto &entries = s.center.entries();
    ASSERT_EQ(entries.size(), 3U);
    EXPECT_EQ(entries[0].peer, "K2YOU");
    EXPECT_EQ(entries[0].text, "Hello");
    EXPECT_EQ(entries[0].time, 1.5);
    EXPECT_TRUE(entries[0].incoming);
    EXPECT_EQ(entries[1].state, MessageCenter::State::Acknowledged);
    EXPECT_EQ(entries[1].answered, 2.5);
    EXPECT_EQ(entries[2].state, MessageCenter::State::Waiting);
    EXPECT_EQ(entries[2].sends, 1);
    ASSERT_EQ(s.center.bulletins().size(), 1U);
    EXPECT_EQ(s.center.bulletins()[0].number, "BLN1");
    // The numbers go on where they stopped; a repeat of a kept message is shown once.
    s.center.send("K2YOU", "Third");
    EXPECT_EQ(s.sent.back(), "K1ME-7>APZKEP,TCPIP*::K2YOU    :Third{3");
    s.center.lineHeard("K2YOU>APRS::K1ME-7   :Hello{12", 3);
    EXPECT_EQ(entries.size(), 4U);
}

TEST(MessageFile, AFileOfAnotherKindIsLeftAlone)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("messages.txt"));
    QFile other(name);
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("somebody's notes\n");
    other.close();
    Center s;
    MessageFile file(s.center);
    file.setFileName(name);
    // load reports a file it cannot read as its own kind by returning a non-empty message, and it
    // adds no entries.
    EXPECT_NE(file.load(), QString());
    EXPECT_TRUE(s.center.entries().empty());
}

} // namespace
} // namespace kepaprs
