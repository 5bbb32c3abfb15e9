// Any bytes as the start of an HTTP request to the position listener, framed with any limit, and
// the path of a complete request turned into a monitor line. Beyond crashes and reads outside a
// buffer it checks that a complete request starts with its method and has a path inside the
// buffer and the limit, free of spaces and line ends; that more bytes never change a framing once
// settled; that only a buffer at its limit is too long; and that a position line is
// CALL>APRS:payload with a callsign free of "&", both parts taken from the path as they are.
#include "wire/positionrequest.h"
#include "wire/uplinkrules.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using kepaprs::FrameStatus;
using kepaprs::RequestLine;

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

bool StartsWithMethod(std::string_view buffer)
{
    return buffer.starts_with("GET ") || buffer.starts_with("POST ");
}

void CheckFraming(std::string_view buffer, std::size_t limit, const RequestLine &request)
{
    switch (request.status) {
    case FrameStatus::Complete: {
        Check(StartsWithMethod(buffer));
        Check(request.path.data() >= buffer.data());
        const auto end = static_cast<std::size_t>(request.path.data() - buffer.data()) + request.path.size();
        Check(end < buffer.size() && end < limit);
        Check(request.path.find_first_of(" \r\n") == std::string_view::npos);
        break;
    }
    case FrameStatus::Foreign:
        Check(!StartsWithMethod(buffer) && !std::string_view("GET ").starts_with(buffer) &&
              !std::string_view("POST ").starts_with(buffer));
        break;
    case FrameStatus::Bad:
        Check(StartsWithMethod(buffer) && buffer.size() >= limit);
        break;
    case FrameStatus::Incomplete:
        Check(buffer.size() < limit || !StartsWithMethod(buffer));
        break;
    }
}

// Whether `line` splits, at one of its ">APRS:", into a callsign free of "&" that the path holds
// with its closing "&", and a payload that the path holds at its end or before an "&".
bool MadeFromPath(std::string_view line, std::string_view path)
{
    for (std::size_t arrow = line.find(">APRS:"); arrow != std::string_view::npos;
         arrow = line.find(">APRS:", arrow + 1)) {
        const std::string_view call = line.substr(0, arrow);
        const std::string_view payload = line.substr(arrow + 6);
        if (call.empty() || payload.empty() || call.find('&') != std::string_view::npos)
            continue;
        if (path.find(std::string(call) + '&') == std::string_view::npos)
            continue;
        // The payload ends at the path's end, at an "&", or where a line end or a NUL cuts it.
        if (path.ends_with(payload))
            return true;
        for (const char end : {'&', '\0', '\r', '\n'})
            if (path.find(std::string(payload) + end) != std::string_view::npos)
                return true;
    }
    return false;
}

void CheckPositionLine(std::string_view path)
{
    const std::string line = kepaprs::PositionLine(path);
    if (line.empty())
        return;
    Check(kepaprs::LineBreakAt(line) == line.size());
    Check(MadeFromPath(line, path));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the limit, so it falls before, inside and after the path.
    const std::size_t limit = 1 + static_cast<std::size_t>(data[0]) * 4;
    const std::string_view buffer(reinterpret_cast<const char *>(data) + 1, size - 1);
    CheckPositionLine(buffer);

    // Framed as the bytes arrive: once settled, later bytes change nothing. Past the limit nothing
    // new is looked at, so the whole buffer stands for every longer prefix.
    RequestLine first;
    const std::size_t looked = std::min(buffer.size(), limit + 1);
    for (std::size_t end = 0; end <= looked + 1; ++end) {
        const std::string_view seen = end <= looked ? buffer.substr(0, end) : buffer;
        const RequestLine request = kepaprs::FrameRequestLine(seen, limit);
        CheckFraming(seen, limit, request);
        if (first.status == FrameStatus::Complete) {
            Check(request.status == FrameStatus::Complete && request.path == first.path &&
                  request.path.data() == first.path.data());
        } else if (first.status != FrameStatus::Incomplete) {
            Check(request.status == first.status);
        } else {
            first = request;
        }
        if (request.status == FrameStatus::Complete && end > looked)
            CheckPositionLine(request.path);
    }
    return 0;
}
