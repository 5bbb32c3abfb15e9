// The user's messages: which lines are theirs, what is acknowledged and when, and what the
// acknowledgements of their own messages do.
#include "stations/messagecenter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kepaprs {
namespace {

struct Center {
    MessageCenter center;
    std::vector<std::string> sent;

    explicit Center(bool mayTransmit = true)
    {
        center.setIdentity("K1ME-7", mayTransmit);
        center.setUplink([this](std::string_view line) { sent.emplace_back(line); });
    }
};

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
        {"K3GW>APRS::}K2YOU>APRS,TCPIP,K3GW*::K1ME-7   :inner{9",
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

TEST(MessageCenter, ReceiveOnlyNothingIsSent)
{
    Center s(false);
    EXPECT_TRUE(s.center.lineHeard("K2YOU>APRS::K1ME-7   :Hello{12", 1));
    EXPECT_TRUE(s.sent.empty());
    EXPECT_EQ(s.center.entries().size(), 1U);
}

TEST(MessageCenter, AcknowledgementsAndRejectionsAnswerTheUsersMessages)
{
    Center s;
    s.center.addOutgoing("K2YOU", "First", "1", 1);
    s.center.addOutgoing("K2YOU", "Second", "2", 1);
    s.center.addOutgoing("K3HIM", "Third", "3", 1);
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
    EXPECT_EQ(s.sent, std::vector<std::string>{"K1ME-7>APZKEP,TCPIP*::K3HIM    :ack7A"});
}

TEST(MessageCenter, BulletinsAreListedApartAndBounded)
{
    Center s;
    for (std::size_t i = 0; i < MessageCenter::kMostBulletins + 5; ++i)
        s.center.lineHeard("K2YOU>APRS::BLN1     :Net tonight", static_cast<double>(i));
    EXPECT_EQ(s.center.bulletins().size(), MessageCenter::kMostBulletins);
    EXPECT_EQ(s.center.bulletins().back().number, "BLN1");
    EXPECT_TRUE(s.center.entries().empty());
    EXPECT_TRUE(s.sent.empty());
}

} // namespace
} // namespace kepaprs
