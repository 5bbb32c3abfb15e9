/*
 * Tests LinePath, which hands each line it takes to the sink with its source name and then, going
 * by the sender and the pass-on rule, may give the unchanged line to the forwarder with a forward
 * mode and a client to skip. Lines that are too long or hold control bytes stop before the sink,
 * are counted per kind, and leave a single log line however many come. Take returns whether the
 * line was forwarded.
 */
#include "stations/linepath.h"

#include "recording/logfile.h"
#include "recordingforwarder.h"
#include "recordingsink.h"
#include "scriptedprompts.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kepaprs {
namespace {

using testing::Forwarded;
using testing::RecordingForwarder;
using testing::RecordingSink;
using testing::ScriptedPrompts;

constexpr const char *kPacket = "N0CALL>APRS:!4903.50N/07201.75W-";
// The TCPIP* path marks an internet-gated packet: under Always it still goes on, but to the
// clients only.
constexpr const char *kGated = "N0CALL>APRS,TCPIP*:!4903.50N/07201.75W-";
// A comment line is processed but never forwarded under IfPacket, whoever sent it.
constexpr const char *kComment = "# a comment";

// Each link's rule: whether the line went on, and where.
TEST(LinePath, EachRuleForwardsTheLineAsItCameWhereItsSenderMaySend)
{
    // position is what the sink answers when asked whether the line gave a position; skip is the
    // client index handed through to the forwarder, -1 for none.
    const struct Case {
        const char *what;
        const char *line;
        Sender sender;
        PassOn when;
        bool position;
        int skip;
        std::vector<Forwarded> forwarded;
    } cases[] = {
        {"always", kPacket, Sender::Radio, PassOn::Always, false, -1, {{kPacket, ForwardMode::Both, -1}}},
        {"always, a gated path to the clients only",
         kGated,
         Sender::Radio,
         PassOn::Always,
         true,
         -1,
         {{kGated, ForwardMode::ClientsOnly, -1}}},
        {"from the internet server: to the clients only",
         kPacket,
         Sender::Server,
         PassOn::IfPacket,
         true,
         -1,
         {{kPacket, ForwardMode::ClientsOnly, -1}}},
        {"a comment from the internet server", kComment, Sender::Server, PassOn::IfPacket, false, -1, {}},
        {"a hub client's packet, leaving it out",
         kPacket,
         Sender::Verified,
         PassOn::IfPacket,
         false,
         4,
         {{kPacket, ForwardMode::Both, 4}}},
        {"an unverified hub client's packet",
         kPacket,
         Sender::Unverified,
         PassOn::IfPacket,
         false,
         4,
         {{kPacket, ForwardMode::ClientsOnly, 4}}},
        {"a hub client's comment", kComment, Sender::Verified, PassOn::IfPacket, false, 4, {}},
        {"a report with a position",
         kPacket,
         Sender::Verified,
         PassOn::IfPosition,
         true,
         -1,
         {{kPacket, ForwardMode::Both, -1}}},
        {"an unverified report with a position",
         kPacket,
         Sender::Unverified,
         PassOn::IfPosition,
         true,
         -1,
         {{kPacket, ForwardMode::ClientsOnly, -1}}},
        {"a report without one", kPacket, Sender::Verified, PassOn::IfPosition, false, -1, {}},
        {"never", kPacket, Sender::User, PassOn::Never, true, -1, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RecordingSink sink;
        sink.givesPosition = c.position;
        // If Take forwarded the sink's rewrite instead of the line as it came, the comparison of
        // forwarded lines would fail.
        sink.rewrite = "rewritten by processLine";
        RecordingForwarder forwarder;
        ScriptedPrompts prompts;
        LogFile log(prompts, '.');
        LinePath path(sink, log);
        path.setForwarder(&forwarder);
        // Take returns true exactly when the forwarder received something, so an empty forwarded
        // list means false.
        EXPECT_EQ(path.Take(c.line, "Source", c.sender, c.when, c.skip), !c.forwarded.empty());
        EXPECT_EQ(sink.lines, std::vector<std::string>{c.line});
        EXPECT_EQ(sink.sources, std::vector<std::string>{"Source"});
        EXPECT_EQ(forwarder.lines, c.forwarded);
    }
}

// With no forwarder set, Always still makes Take return true and the sink still gets the line.
TEST(LinePath, WithoutAForwarderTheLineIsStillProcessed)
{
    RecordingSink sink;
    ScriptedPrompts prompts;
    LogFile log(prompts, '.');
    LinePath path(sink, log);
    EXPECT_TRUE(path.Take(kPacket, "Source", Sender::Radio, PassOn::Always));
    EXPECT_EQ(sink.lines, std::vector<std::string>{kPacket});
}

// One line is one packet, and no longer than a server takes: anything else is refused before it is
// shown, processed or passed on, and a flood of such lines is one log line, not one each.
TEST(LinePath, OverlongLinesAndControlBytesAreRefusedAndToldOnce)
{
    QTemporaryDir dir;
    RecordingSink sink;
    ScriptedPrompts prompts;
    LogFile log(prompts, '.');
    log.setFileName(dir.filePath(QStringLiteral("log.txt")));
    log.mnuLogOpen()->trigger();
    RecordingForwarder forwarder;
    LinePath path(sink, log);
    path.setForwarder(&forwarder);

    const std::string head = "N0CALL>APRS:>";
    // head is 13 bytes, so longest is exactly kMaxLine bytes and is accepted; one more 'x' is
    // refused.
    const std::string longest = head + std::string(kMaxLine - head.size(), 'x');
    EXPECT_TRUE(path.Take(longest, "Source", Sender::Radio, PassOn::Always));
    // Per round, the first and third lines count as too long and the second and fourth as holding
    // control bytes: the 1000 bytes of 0x01 count only as too long, giving 200 and 200 after 100
    // rounds.
    const std::string refused[] = {
        longest + "x",
        "N1MMM>APRS:!4903.50N/07201.75W-ctl\x1aN1NNN>APRS,TCPIP*:!4903.50N/07201.75W-",
        std::string(1000, '\x01'),
        "N0CALL>APRS:>bell\x07",
    };
    for (int round = 0; round < 100; ++round)
        for (const std::string &line : refused)
            EXPECT_FALSE(path.Take(line, "Source", Sender::Verified, PassOn::Always));
    EXPECT_EQ(sink.lines, std::vector<std::string>{longest});
    // Only longest reached the forwarder; no refused line did.
    EXPECT_EQ(forwarder.lines.size(), 1u);
    EXPECT_EQ(path.refusedTooLong(), 200);
    EXPECT_EQ(path.refusedControlBytes(), 200);
    // Triggered a second time before the file is read back, as when it was opened.
    log.mnuLogOpen()->trigger();
    QFile file(dir.filePath(QStringLiteral("log.txt")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The single line shows the counts at the first refusal, 1 and 0; the 399 later refusals add
    // to the counters but write nothing.
    EXPECT_EQ(file.readAll(), "Source refused 1 lines longer than 510 bytes and 0 holding control bytes\r\n");
}

// Mic-E data holds bytes 28 to 31, and comments 8-bit text: both are lines like any other.
TEST(LinePath, MicEAndEightBitBytesAreNoControlBytes)
{
    RecordingSink sink;
    ScriptedPrompts prompts;
    LogFile log(prompts, '.');
    LinePath path(sink, log);
    // Bytes 0x1c and 0x1f, DEL and UTF-8 bytes all pass, while 0x01, 0x07 and 0x1a in the test
    // above are refused.
    for (const std::string &line : {std::string("K1ABC-9>S32U6T:`dYg\x1c\x49\x1ct>/\x1f"),
                                    std::string("K1ABC>APRS:>caf\xc3\xa9 \x7f")}) {
        EXPECT_TRUE(path.Take(line, "Source", Sender::Radio, PassOn::Always));
        EXPECT_EQ(sink.lines.back(), line);
    }
}

} // namespace
} // namespace kepaprs
