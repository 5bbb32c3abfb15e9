// Any bytes as what a GPS tracker sends on its connection, in reads of varying sizes: the line
// cutter and the tracker's line rules must neither crash nor hold more than their bound, and what
// they make of a line must keep to the rules of what may go up.
#include "wire/linebuffer.h"
#include "wire/trackerline.h"
#include "wire/uplinkrules.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void CheckLine(std::string_view id, std::string_view text)
{
    const std::string line = kepaprs::TrackerAprsLine(id, text);
    Check(line.empty() == (id.empty() || text.substr(0, 1) != "$"));
    if (line.empty())
        return;
    Check(std::string_view(line).substr(0, id.size() + 6) == std::string(id) + ">APRS:");
    // A tracker nobody listed never sends up, whatever it sends.
    Check(!kepaprs::MayGoUp(line, kepaprs::Sender::Unverified));
    if (kepaprs::IsPacket(line))
        Check(kepaprs::LineBreakAt(line) == line.size() && line.size() <= kepaprs::kMaxPacket);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::string_view bytes(reinterpret_cast<const char *>(data), size);
    // The first byte picks the read size, so lines fall across reads in every way.
    const auto chunk =
        static_cast<qsizetype>(bytes.empty() ? 1 : 1 + static_cast<unsigned char>(bytes.front()) % 64);
    kepaprs::LineBuffer buffer;
    std::string id;
    QByteArray line;
    while (!bytes.empty()) {
        const std::string_view read = bytes.substr(0, static_cast<std::size_t>(chunk));
        bytes.remove_prefix(read.size());
        buffer.append(QByteArrayView(read.data(), static_cast<qsizetype>(read.size())));
        while (buffer.takeLine(line)) {
            const std::string_view text(line.constData(), static_cast<std::size_t>(line.size()));
            Check(kepaprs::LineBreakAt(text) == text.size());
            const kepaprs::TrackerLine tracker = kepaprs::ReadTrackerLine(text);
            if (tracker.announces) {
                Check(tracker.id.find(',') == std::string::npos);
                id = tracker.id;
            }
            CheckLine(id, tracker.text);
        }
        Check(buffer.size() <= kepaprs::LineBuffer::kLimit + chunk);
    }
    return 0;
}
