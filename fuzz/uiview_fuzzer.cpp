// Any bytes as what the UI-View publication delivers, in reads of varying sizes, cut into item
// texts as the link cuts them, and any bytes as one item text. Beyond crashes and reads outside a
// buffer it checks that a complete text ends at its first NUL within the bound and what was read,
// that a bad one has no NUL within the bound, that the held bytes stay bounded; and that a rebuilt
// line is shorter than its text, ends with the payload, and is an address with ">" and ":" when
// the header is a monitor header.
#include "wire/uiviewtext.h"
#include "wire/uplinkrules.h"

#include <QByteArray>
#include <QByteArrayView>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using kepaprs::FrameStatus;
using kepaprs::kUiViewMaxText;

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void CheckMonitorLine(QByteArrayView text)
{
    static std::string line;
    if (!kepaprs::UiViewMonitorLine(text, line)) {
        return;
    }
    Check(text.size() >= kepaprs::kUiViewShortestText && text.front() != '#');
    const qsizetype cr = text.indexOf('\r');
    Check(cr >= 1 && cr + 4 <= text.size());
    Check(static_cast<qsizetype>(line.size()) < text.size());
    // The payload sits between the header's CR LF and the closing two characters, and ends the
    // line at its own first line end.
    QByteArrayView payload = text.sliced(cr + 2).chopped(2);
    payload.truncate(static_cast<qsizetype>(
        kepaprs::LineBreakAt(std::string_view(payload.data(), static_cast<std::size_t>(payload.size())))));
    Check(kepaprs::LineBreakAt(line) == line.size());
    Check(std::string_view(line).ends_with(
        std::string_view(payload.data(), static_cast<std::size_t>(payload.size()))));
    const QByteArrayView header = text.sliced(1, cr - 1);
    if (header.size() >= 5 && header.sliced(2).startsWith("fm ")) {
        const std::size_t arrow = line.find('>');
        Check(arrow != std::string::npos && line.find(':', arrow) != std::string::npos);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    CheckMonitorLine(input);

    const qsizetype chunk = input.isEmpty() ? 1 : 1 + static_cast<unsigned char>(input.front()) % 64;
    QByteArray buffer;
    for (qsizetype at = 0; at < input.size(); at += chunk) {
        buffer.append(input.sliced(at, std::min(chunk, input.size() - at)));
        for (;;) {
            const kepaprs::UiViewText text = kepaprs::CheckUiViewText(buffer);
            const qsizetype nul = buffer.indexOf('\0');
            if (text.status == FrameStatus::Bad) {
                Check(buffer.size() > kUiViewMaxText && (nul < 0 || nul > kUiViewMaxText));
                // The link skips to the next NUL; the fuzzer has seen this stream's framing.
                return 0;
            }
            if (text.status == FrameStatus::Incomplete) {
                Check(nul < 0 && buffer.size() <= kUiViewMaxText);
                break;
            }
            Check(text.size == nul + 1 && text.size <= buffer.size() && text.size <= kUiViewMaxText + 1);
            CheckMonitorLine(QByteArrayView(buffer).first(text.size - 1));
            buffer.remove(0, text.size);
        }
        Check(buffer.size() <= kUiViewMaxText);
    }
    return 0;
}
