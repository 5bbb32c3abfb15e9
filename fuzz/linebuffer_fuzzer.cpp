// Any bytes as what a text link reads, appended to its line buffer read by read, a read perhaps
// repeating its bytes many times so that endless lines meet the bound, with every waiting line
// taken after each read; once under each rule a link cuts by (the server and hub lines, the TNC's
// text, the UI-View texts).
// Whatever rule ends a line, it checks that no line holds its end, that what waits after the lines
// are taken stays within the bound (and a strict bound holds for every line), and that lines,
// dropped bytes and what waits never add up to more than was appended.
#include "wire/linebuffer.h"
#include "wire/uiviewtext.h"

#include <QByteArray>
#include <QByteArrayView>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using kepaprs::LineBuffer;
using kepaprs::LineRule;

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// The input is a series of reads: a byte of repeats, a byte of length, then that many bytes, read
// as often as the repeats say, back to back. A read is then at most 256 * 255 bytes, within the
// bound that links read in.
void Cut(QByteArrayView input, const LineRule &rule)
{
    const bool nulEnds = rule.end == LineRule::End::Nul;
    LineBuffer buffer(rule);
    QByteArray line;
    qint64 appended = 0;
    qint64 taken = 0;
    qint64 dropped = 0;
    qsizetype at = 0;
    while (at + 2 <= input.size()) {
        const int repeats = 1 + static_cast<unsigned char>(input[at]);
        const qsizetype length =
            std::min<qsizetype>(static_cast<unsigned char>(input[at + 1]), input.size() - at - 2);
        const QByteArray read = input.sliced(at + 2, length).toByteArray().repeated(repeats);
        at += 2 + length;
        Check(read.size() <= rule.limit);
        buffer.append(read);
        appended += read.size();
        while (buffer.takeLine(line)) {
            if (nulEnds)
                Check(!line.contains('\0'));
            else
                Check(!line.contains('\r') && !line.contains('\n'));
            Check(!rule.strict || line.size() <= rule.limit);
            taken += line.size();
        }
        dropped += buffer.takeDropped();
        // Links read at most the bound at a time; the buffer then holds less than twice that, and
        // no more than the bound itself under a strict one.
        Check(buffer.size() <= (rule.strict ? rule.limit : 2 * rule.limit));
        Check(taken + dropped + buffer.size() <= appended);
    }
    buffer.clear();
    Check(buffer.isEmpty() && !buffer.takeLine(line));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    Cut(input, LineRule{});
    Cut(input, kepaprs::kTncMonitorLines);
    Cut(input, kepaprs::kUiViewTexts);
    return 0;
}
