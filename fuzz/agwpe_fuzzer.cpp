// Any bytes as the packet engine's stream, in reads of varying sizes, framed as the AGWPE link
// frames it, and any bytes as the data of a "U" frame. Beyond crashes and reads outside a buffer it
// checks that a complete frame is its header and announced data, lies within what was read and
// announces no more than the bound; that the held bytes stay bounded; and that a monitor line is
// an address with ">" and ":", shorter than its text, without a CR, LF or NUL.
#include "wire/agwpeframe.h"
#include "wire/uplinkrules.h"

#include <QByteArray>
#include <QByteArrayView>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using kepaprs::FrameStatus;
using kepaprs::kAgwpeHeaderSize;
using kepaprs::kAgwpeMaxData;

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void CheckMonitorLine(QByteArrayView data)
{
    static std::string line;
    if (!kepaprs::AgwpeMonitorLine(data, line)) {
        return;
    }
    const qsizetype nul = data.indexOf('\0');
    Check(nul >= 0);
    Check(static_cast<qsizetype>(line.size()) < nul);
    Check(line.find('\0') == std::string::npos);
    const std::size_t arrow = line.find('>');
    Check(arrow != std::string::npos && line.find(':', arrow) != std::string::npos);
    Check(kepaprs::LineBreakAt(line) == line.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    CheckMonitorLine(input);

    // The first byte picks the read size, so frames fall across reads in every way.
    const qsizetype chunk = input.isEmpty() ? 1 : 1 + static_cast<unsigned char>(input.front()) % 64;
    QByteArray buffer;
    for (qsizetype at = 0; at < input.size(); at += chunk) {
        buffer.append(input.sliced(at, std::min(chunk, input.size() - at)));
        for (;;) {
            const kepaprs::AgwpeFrame frame = kepaprs::CheckAgwpeFrame(buffer);
            Check(frame.dataLength >= 0);
            if (frame.status == FrameStatus::Bad) {
                Check(buffer.size() >= kAgwpeHeaderSize && frame.dataLength > kAgwpeMaxData);
                // The link closes the connection: nothing after such a header is a frame.
                return 0;
            }
            if (frame.status == FrameStatus::Incomplete) {
                Check(buffer.size() < kAgwpeHeaderSize ||
                      buffer.size() < kAgwpeHeaderSize + frame.dataLength);
                break;
            }
            Check(frame.dataLength <= kAgwpeMaxData);
            Check(frame.size == kAgwpeHeaderSize + frame.dataLength);
            Check(frame.size <= buffer.size());
            CheckMonitorLine(QByteArrayView(buffer).sliced(kAgwpeHeaderSize, frame.dataLength));
            buffer.remove(0, frame.size);
        }
        Check(buffer.size() < kAgwpeHeaderSize + kAgwpeMaxData);
    }
    return 0;
}
