/*
 * Checks how LinePath hands each line to the sink, which records it, and then decides whether to
 * forward it. The decision depends on the PassOn rule, the Sender, and the sink's verdict on
 * acceptance and position. Each case builds a fresh sink, forwarder and path, calls Take once and
 * compares what the forwarder recorded, including ForwardMode and the skip value. The last test
 * shows the sink still gets the line when no forwarder was set.
 */
#include "links/linepath.h"

#include "recordingforwarder.h"
#include "recordingsink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kepaprs {
namespace {

using testing::Forwarded;
using testing::RecordingForwarder;
using testing::RecordingSink;

constexpr const char *kPacket = "N0CALL>APRS:!4903.50N/07201.75W-";
// Differs from kPacket only by TCPIP* in its path; the "always" case shows such a line goes to the
// clients only even from the radio.
constexpr const char *kGated = "N0CALL>APRS,TCPIP*:!4903.50N/07201.75W-";
// Starts with '#', so the IfPacket rule drops it while the IfAccepted rule from the server still
// forwards it.
constexpr const char *kComment = "# a comment";

// Each link's rule over what Processline said: whether the line went on, and where.
TEST(LinePath, EachRuleForwardsTheLineAsItCameWhereItsSenderMaySend)
{
    // accepted and position set the sink's verdict; sender, when and skip go straight to Take; an
    // empty forwarded list means Take must return false.
    const struct Case {
        const char *what;
        const char *line;
        Sender sender;
        PassOn when;
        bool accepted;
        bool position;
        int skip;
        std::vector<Forwarded> forwarded;
    } cases[] = {
        {"always, though refused",
         kPacket,
         Sender::Radio,
         PassOn::Always,
         false,
         false,
         -1,
         {{kPacket, ForwardMode::Both, -1}}},
        {"always, a gated path to the clients only",
         kGated,
         Sender::Radio,
         PassOn::Always,
         true,
         true,
         -1,
         {{kGated, ForwardMode::ClientsOnly, -1}}},
        {"if accepted, accepted",
         kPacket,
         Sender::Radio,
         PassOn::IfAccepted,
         true,
         false,
         -1,
         {{kPacket, ForwardMode::Both, -1}}},
        {"if accepted, refused", kPacket, Sender::Radio, PassOn::IfAccepted, false, true, -1, {}},
        {"from the internet server: to the clients only",
         kPacket,
         Sender::Server,
         PassOn::IfAccepted,
         true,
         true,
         -1,
         {{kPacket, ForwardMode::ClientsOnly, -1}}},
        {"a comment from the internet server",
         kComment,
         Sender::Server,
         PassOn::IfAccepted,
         true,
         false,
         -1,
         {{kComment, ForwardMode::ClientsOnly, -1}}},
        {"a hub client's packet, leaving it out",
         kPacket,
         Sender::Verified,
         PassOn::IfPacket,
         true,
         false,
         4,
         {{kPacket, ForwardMode::Both, 4}}},
        {"an unverified hub client's packet",
         kPacket,
         Sender::Unverified,
         PassOn::IfPacket,
         true,
         false,
         4,
         {{kPacket, ForwardMode::ClientsOnly, 4}}},
        {"a hub client's comment", kComment, Sender::Verified, PassOn::IfPacket, true, false, 4, {}},
        {"a hub client's packet, refused", kPacket, Sender::Verified, PassOn::IfPacket, false, false, 4, {}},
        {"a report with a position",
         kPacket,
         Sender::Verified,
         PassOn::IfPosition,
         true,
         true,
         -1,
         {{kPacket, ForwardMode::Both, -1}}},
        {"a report with a position, refused",
         kPacket,
         Sender::Unverified,
         PassOn::IfPosition,
         false,
         true,
         -1,
         {{kPacket, ForwardMode::ClientsOnly, -1}}},
        {"a report without one", kPacket, Sender::Verified, PassOn::IfPosition, true, false, -1, {}},
    };
    // Case by case, the table shows that Server and Unverified senders only reach ClientsOnly, and
    // that IfPosition forwards a refused line if it has a position.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RecordingSink sink;
        sink.refuseAll = !c.accepted;
        sink.givesPosition = c.position;
        // The sink offers a rewrite, yet every expected forward carries c.line, so the path
        // forwards the text it was given, not the sink's version.
        sink.rewrite = "rewritten by Processline";
        RecordingForwarder forwarder;
        LinePath path(sink);
        path.setForwarder(&forwarder);
        // The sink sees the line and its source exactly once even when it refuses or nothing is
        // forwarded.
        EXPECT_EQ(path.Take(c.line, "Source", c.sender, c.when, c.skip), !c.forwarded.empty());
        EXPECT_EQ(sink.lines, std::vector<std::string>{c.line});
        EXPECT_EQ(sink.sources, std::vector<std::string>{"Source"});
        EXPECT_EQ(forwarder.lines, c.forwarded);
    }
}

TEST(LinePath, WithoutAForwarderTheLineIsStillProcessed)
{
    RecordingSink sink;
    LinePath path(sink);
    // With the sink left as constructed it accepts, so Take reports true although there is nowhere
    // to forward to.
    EXPECT_TRUE(path.Take(kPacket, "Source", Sender::Radio, PassOn::IfAccepted));
    EXPECT_EQ(sink.lines, std::vector<std::string>{kPacket});
}

} // namespace
} // namespace kepaprs
