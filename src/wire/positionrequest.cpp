#include "wire/positionrequest.h"

#include "wire/uplinkrules.h"

#include <algorithm>
#include <array>

namespace kepaprs {

namespace {

char Upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// `name` is upper case; the path is compared as if upper-cased, without copying it.
std::size_t FindNoCase(std::string_view text, std::string_view name)
{
    const auto at = std::search(text.begin(), text.end(), name.begin(), name.end(),
                                [](char a, char b) { return Upper(a) == b; });
    return at == text.end() ? std::string_view::npos : static_cast<std::size_t>(at - text.begin());
}

// The value after `name`, up to the next "&"; without one, the rest of the path, or nothing when
// the value must be closed by "&".
std::string_view Parameter(std::string_view path, std::string_view name, bool needsAmpersand)
{
    const std::size_t at = FindNoCase(path, name);
    if (at == std::string_view::npos || at == 0)
        return {};
    const std::size_t start = at + name.size();
    const std::size_t end = path.find('&', start);
    if (end == std::string_view::npos)
        return needsAmpersand ? std::string_view() : path.substr(start);
    return path.substr(start, end - start);
}

// A callsign as trackers send it: 1 to 9 letters (of either case), digits and "-".
bool IsCallAnyCase(std::string_view call)
{
    if (call.empty() || call.size() > 9)
        return false;
    return std::all_of(call.begin(), call.end(), [](char c) {
        const char upper = Upper(c);
        return (upper >= 'A' && upper <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    });
}

} // namespace

RequestLine FrameRequestLine(std::string_view buffer, std::size_t limit)
{
    static constexpr std::array<std::string_view, 2> kMethods = {"GET ", "POST "};
    std::size_t start = 0;
    bool partial = false;
    for (const std::string_view method : kMethods) {
        if (buffer.size() < method.size()) {
            partial = partial || method.substr(0, buffer.size()) == buffer;
        } else if (buffer.substr(0, method.size()) == method) {
            start = method.size();
            break;
        }
    }
    if (start == 0)
        return {partial ? FrameStatus::Incomplete : FrameStatus::Foreign, {}};

    // Nothing after the path matters, so the first space or line end completes the request.
    const std::string_view head = buffer.substr(0, std::min(buffer.size(), limit));
    const std::size_t end = head.find_first_of(" \r\n", start);
    if (end != std::string_view::npos)
        return {FrameStatus::Complete, head.substr(start, end - start)};
    return {buffer.size() >= limit ? FrameStatus::Bad : FrameStatus::Incomplete, {}};
}

std::string PositionLine(std::string_view path)
{
    if (!path.empty() && path.front() == '/')
        path.remove_prefix(1);
    if (FindNoCase(path, "GPS") == std::string_view::npos)
        return {};
    const std::string_view call = Parameter(path, "UN=", true);
    std::string_view payload = Parameter(path, "CDS=", false);
    payload = payload.substr(0, LineBreakAt(payload));
    // The callsign becomes the packet's source: anything more (a header of its own, a path, a
    // line end) would put words in somebody else's mouth.
    if (!IsCallAnyCase(call) || payload.empty())
        return {};
    std::string line;
    line.reserve(call.size() + 6 + payload.size());
    line.append(call).append(">APRS:").append(payload);
    return line;
}

bool ReportIsVerified(std::string_view path)
{
    if (!path.empty() && path.front() == '/')
        path.remove_prefix(1);
    return PasscodeMatches(Parameter(path, "UN=", true), Parameter(path, "PW=", false));
}

} // namespace kepaprs
