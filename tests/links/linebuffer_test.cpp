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
        {"CR LF lines, the last one waits", {"abc\r\ndef\r\nghi"}, {"abc", "def"}, 4},
        // The second half of the last CR LF waits too, as an empty line still to be taken.
        {"split across reads", {"ab", "c\r", "\nde", "f\r\n"}, {"abc", "def"}, 1},
        {"LF CR is cut at the LF", {"abc\n\rdef\n\r"}, {"abc", "def"}, 1},
        {"a line waits until both a CR and an LF are there", {"abc\rdef"}, {}, 7},
        {"LF alone is not enough", {"abc\ndef\n"}, {}, 8},
        {"... until a CR comes", {"abc\ndef\n", "\r"}, {"abc", "def"}, 1},
        {"bytes of every value pass",
         {QByteArray("a\0\xff\xe9", 4) + "\r\n"},
         {std::string("a\0\xff\xe9", 4)},
         1},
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

TEST(LineBuffer, ClearingForgetsAPartialLine)
{
    LineBuffer buffer;
    EXPECT_TRUE(Lines(buffer, {"N0CALL>APRS:!half"}).empty());
    buffer.clear();
    EXPECT_EQ(Lines(buffer, {"VK2ABC>APRS:>whole\r\n"}), std::vector<std::string>{"VK2ABC>APRS:>whole"});
}

} // namespace
} // namespace kepaprs
