#include "links/linebuffer.h"

#include <gtest/gtest.h>

#include <string>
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

} // namespace
} // namespace kepaprs
