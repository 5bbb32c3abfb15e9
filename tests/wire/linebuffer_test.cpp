#include "wire/linebuffer.h"
#include "wire/uiviewtext.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace kepaprs {
namespace {

// Appends each piece in turn, taking every line that is whole after it; empty lines are skipped
// as the links skip them.
std::vector<std::string> Lines(LineBuffer &buffer, const std::vector<QByteArray> &pieces)
{
    std::vector<std::string> lines;
    QByteArray line;
    for (const QByteArray &piece : pieces) {
        buffer.append(piece);
        while (buffer.takeLine(line))
            if (!line.isEmpty())
                lines.push_back(line.toStdString());
    }
    return lines;
}

TEST(LineBuffer, CutsLinesAsTheyComplete)
{
    const struct {
        const char *what;
        std::vector<QByteArray> pieces;
        std::vector<std::string> lines;
        qsizetype waiting;
    } cases[] = {
        {"CR LF lines, the last one waits", {"abc\r\ndef\r\nghi"}, {"abc", "def"}, 3},
        {"split across reads", {"ab", "c\r", "\nde", "f\r\n"}, {"abc", "def"}, 0},
        {"LF CR is cut at the LF", {"abc\n\rdef\n\r"}, {"abc", "def"}, 0},
        {"CR alone ends a line", {"abc\rdef"}, {"abc"}, 3},
        {"LF alone ends a line", {"abc\ndef\n"}, {"abc", "def"}, 0},
        // What follows a NUL would be another line to a reader that stops there.
        {"a NUL ends the text of its line",
         {QByteArray("N0CALL>APRS:x\0EVIL>APRS:>y\r", 27) + "next\n"},
         {"N0CALL>APRS:x", "next"},
         0},
        {"bytes of every other value pass", {"a\x01\xff\xe9\r\n"}, {"a\x01\xff\xe9"}, 0},
    };
    for (const auto &c : cases) {
        LineBuffer buffer;
        EXPECT_EQ(Lines(buffer, c.pieces), c.lines) << c.what;
        EXPECT_EQ(buffer.size(), c.waiting) << c.what;
        EXPECT_EQ(buffer.takeDropped(), 0) << c.what;
    }
}

TEST(LineBuffer, AnEndlessLineIsDroppedAndTheNextLinesAreRead)
{
    LineBuffer buffer;
    const QByteArray chunk(LineBuffer::kLimit / 4, 'x');
    std::vector<std::string> lines;
    qsizetype dropped = 0;
    // 10 MB without a line end, in the pieces a link reads.
    for (int i = 0; i < 10 * 1024 * 1024 / chunk.size(); ++i) {
        lines = Lines(buffer, {chunk});
        EXPECT_TRUE(lines.empty());
        EXPECT_LE(buffer.size(), LineBuffer::kLimit + chunk.size());
        dropped += buffer.takeDropped();
    }
    EXPECT_GT(dropped, 10 * 1024 * 1024 - 2 * LineBuffer::kLimit);
    // The rest of the long line, up to its terminator, goes with it; the lines after it are whole.
    EXPECT_EQ(Lines(buffer, {"tail\r\nnext\r\n"}), std::vector<std::string>{"next"});
    EXPECT_EQ(dropped + buffer.takeDropped(), 10 * 1024 * 1024 + 4);
}

TEST(LineBuffer, LinesEndedByLfAloneAreNeverThrownAwayWithALongBuffer)
{
    // More than the bound of LF-ended lines in one piece: every one of them is a line.
    LineBuffer buffer;
    QByteArray piece;
    std::vector<std::string> expected;
    for (int i = 0; piece.size() <= 2 * LineBuffer::kLimit; ++i) {
        expected.push_back("N0CALL>APRS:>line " + std::to_string(i));
        piece.append(expected.back()).append('\n');
    }
    std::vector<std::string> lines;
    for (qsizetype at = 0; at < piece.size(); at += LineBuffer::kLimit) {
        const std::vector<std::string> some = Lines(buffer, {piece.mid(at, LineBuffer::kLimit)});
        lines.insert(lines.end(), some.begin(), some.end());
    }
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(buffer.takeDropped(), 0);
}

TEST(LineBuffer, ClearingForgetsAPartialLine)
{
    LineBuffer buffer;
    EXPECT_TRUE(Lines(buffer, {"N0CALL>APRS:!half"}).empty());
    buffer.clear();
    EXPECT_EQ(Lines(buffer, {"VK2ABC>APRS:>whole\r\n"}), std::vector<std::string>{"VK2ABC>APRS:>whole"});
}

// The rules the links cut by: the server and hub lines (the default), the TNC's text mode and the
// UI-View texts.
const LineRule kTncLines{LineRule::End::CrOrLf, 64, false, false};
const LineRule kStrictTexts{LineRule::End::Nul, 8, true, false};

// Every piece the buffer gives after each read in turn: lines as their text, drops as "-N" (the
// start of an over-long line) or "~N" (more of one).
std::vector<std::string> Pieces(LineBuffer &buffer, const std::vector<QByteArray> &reads)
{
    std::vector<std::string> pieces;
    QByteArray line;
    for (const QByteArray &read : reads) {
        buffer.append(read);
        for (;;) {
            const LineBuffer::Piece piece = buffer.take(line);
            if (piece.status == FrameStatus::Incomplete)
                break;
            if (piece.status == FrameStatus::Complete)
                pieces.push_back(line.toStdString());
            else
                pieces.push_back((piece.tail ? "~" : "-") + std::to_string(piece.dropped));
        }
    }
    return pieces;
}

TEST(CheckLine, TheHeadOfABufferUnderEachRule)
{
    const struct {
        const char *what;
        LineRule rule;
        QByteArray bytes;
        FrameStatus status;
        qsizetype size;
        qsizetype length;
    } cases[] = {
        {"CR LF ends at the CR", LineRule{}, "abc\r\ndef", FrameStatus::Complete, 4, 3},
        {"LF alone", LineRule{}, "abc\n", FrameStatus::Complete, 4, 3},
        {"a NUL ends the text", LineRule{}, QByteArray("ab\0cd\r", 6), FrameStatus::Complete, 6, 2},
        {"the TNC keeps what follows a NUL", kTncLines, QByteArray("ab\0cd\r", 6), FrameStatus::Complete, 6,
         5},
        {"loose: an end past the limit counts", kTncLines, QByteArray(100, 'x') + '\n', FrameStatus::Complete,
         101, 100},
        {"loose: past the limit without an end", kTncLines, QByteArray(65, 'x'), FrameStatus::Bad, 0, 0},
        {"loose: at the limit it waits", kTncLines, QByteArray(64, 'x'), FrameStatus::Incomplete, 0, 0},
        {"NUL texts keep their CR LF", kStrictTexts, QByteArray("a\r\nb\0", 5), FrameStatus::Complete, 5, 4},
        {"strict: the longest text", kStrictTexts, QByteArray(8, 'x') + '\0', FrameStatus::Complete, 9, 8},
        {"strict: an end past the limit does not count", kStrictTexts, QByteArray(9, 'x') + '\0',
         FrameStatus::Bad, 0, 0},
        {"strict: at the limit it waits", kStrictTexts, QByteArray(8, 'x'), FrameStatus::Incomplete, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const LineFrame frame = CheckLine(c.bytes, c.rule);
        EXPECT_EQ(frame.status, c.status);
        EXPECT_EQ(frame.size, c.size);
        EXPECT_EQ(frame.length, c.length);
    }
    // The UI-View framing is this cutter's under the UI-View rule.
    EXPECT_EQ(CheckUiViewText(QByteArray(kUiViewMaxText, 'x') + '\0').size, kUiViewMaxText + 1);
}

TEST(LineBuffer, EachRuleDropsOverLongLinesAsItsLinkDoes)
{
    const QByteArray nul(1, '\0');
    const struct {
        const char *what;
        LineRule rule;
        std::vector<QByteArray> reads;
        std::vector<std::string> pieces;
        qsizetype waiting;
    } cases[] = {
        // The start goes once it outgrows the limit, the tail once its end has come, even empty.
        {"loose: start, then tail up to the end",
         kTncLines,
         {QByteArray(70, 'x'), "yy", "z\r\nnext\r"},
         {"-70", "~3", "", "next"},
         0},
        {"loose: an empty tail is told too",
         kTncLines,
         {QByteArray(65, 'x'), "\nnext\n"},
         {"-65", "~0", "next"},
         0},
        {"loose: the tail is held until it ends or outgrows the limit",
         kTncLines,
         {QByteArray(65, 'x'), QByteArray(40, 'y')},
         {"-65"},
         40},
        {"loose: a tail past the limit goes too",
         kTncLines,
         {QByteArray(65, 'x'), QByteArray(40, 'y'), QByteArray(40, 'y'), "\nnext\n"},
         {"-65", "~80", "~0", "next"},
         0},
        // The start is told once; the rest goes as it arrives, so nothing of it is held.
        {"strict: the rest of a text goes as it comes",
         kStrictTexts,
         {QByteArray(12, 'x'), QByteArray(5, 'y'), "z" + nul + "next" + nul},
         {"-9", "~3", "~5", "~1", "next"},
         0},
        {"strict: an end just past the limit",
         kStrictTexts,
         {QByteArray(9, 'x') + nul + "ok" + nul},
         {"-9", "~0", "ok"},
         0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        LineBuffer buffer(c.rule);
        EXPECT_EQ(Pieces(buffer, c.reads), c.pieces);
        EXPECT_EQ(buffer.size(), c.waiting);
    }
}

TEST(LineBuffer, ALinkThatStopsMidwayDropsWhatOutgrewTheLimit)
{
    LineBuffer buffer(kTncLines);
    QByteArray line;
    buffer.append("first line\r" + QByteArray(70, 'x') + "\rrest\r");
    ASSERT_TRUE(buffer.takeLine(line));
    EXPECT_EQ(line, "first line");
    // Lines or not, what waits now is more than the bound.
    const LineBuffer::Piece dropped = buffer.dropIfOverlong();
    EXPECT_EQ(dropped.status, FrameStatus::Bad);
    EXPECT_EQ(dropped.dropped, 76);
    EXPECT_TRUE(buffer.isEmpty());
    // The next line is taken for the end of the dropped one.
    EXPECT_EQ(Pieces(buffer, {"end\rnext\r"}), (std::vector<std::string>{"~3", "next"}));
    buffer.append("short");
    EXPECT_EQ(buffer.dropIfOverlong().status, FrameStatus::Incomplete);
    EXPECT_EQ(buffer.size(), 5);
}

TEST(LineBuffer, TakingAllHandsOverTheUncutBytes)
{
    LineBuffer buffer(kTncLines);
    QByteArray line;
    buffer.append("one\rtwo");
    ASSERT_TRUE(buffer.takeLine(line));
    EXPECT_EQ(buffer.takeAll(), "two");
    EXPECT_TRUE(buffer.isEmpty());
    // A line being dropped stays so: its end is still awaited.
    buffer.append(QByteArray(65, 'x'));
    EXPECT_FALSE(buffer.takeLine(line));
    buffer.append("tail");
    EXPECT_EQ(buffer.takeAll(), "tail");
    EXPECT_EQ(Pieces(buffer, {"end\rnext\r"}), (std::vector<std::string>{"~3", "next"}));
}

} // namespace
} // namespace kepaprs
