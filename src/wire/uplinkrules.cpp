#include "wire/uplinkrules.h"

#include <array>

namespace kepaprs {

namespace {

constexpr std::size_t kMaxCall = 9;

bool IsCallChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

// A path element: a digipeater or a server's mark ("qAR", "T2TEST"), perhaps with its "*".
bool IsPathElement(std::string_view text)
{
    if (!text.empty() && text.back() == '*')
        text.remove_suffix(1);
    if (text.empty() || text.size() > kMaxCall)
        return false;
    for (const char c : text)
        if (!IsCallChar(c) && !(c >= 'a' && c <= 'z'))
            return false;
    return true;
}

char Upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Upper(a[i]) != Upper(b[i]))
            return false;
    return true;
}

// The text between the first ">" and the first ":", split at commas; the first element is the
// destination. False when the header is not SRC>DEST[,PATH]: or `visit` says stop.
template <typename Visit> bool ForEachHeaderElement(std::string_view header, Visit visit)
{
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = header.find(',', start);
        const std::string_view element =
            header.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        if (!visit(element, start == 0))
            return false;
        if (comma == std::string_view::npos)
            return true;
        start = comma + 1;
    }
}

// Header elements that keep a packet heard on the air off the internet.
bool NamesNoGate(std::string_view header)
{
    static constexpr std::array<std::string_view, 4> kNoGate = {"TCPIP", "TCPXX", "NOGATE", "RFONLY"};
    bool found = false;
    ForEachHeaderElement(header, [&](std::string_view element, bool) {
        if (!element.empty() && element.back() == '*')
            element.remove_suffix(1);
        for (const std::string_view word : kNoGate)
            if (EqualsNoCase(element, word))
                found = true;
        return !found;
    });
    return found;
}

} // namespace

bool IsCall(std::string_view text)
{
    if (text.empty() || text.size() > kMaxCall)
        return false;
    for (const char c : text)
        if (!IsCallChar(c))
            return false;
    return true;
}

std::size_t LineBreakAt(std::string_view line)
{
    const std::size_t at = line.find_first_of(std::string_view("\r\n\0", 3));
    return at == std::string_view::npos ? line.size() : at;
}

void CutAtLineBreak(std::string &line)
{
    line.resize(LineBreakAt(line));
}

bool HoldsControlByte(std::string_view line)
{
    for (const char c : line)
        if (static_cast<unsigned char>(c) < 28)
            return true;
    return false;
}

LineFault FaultOf(std::string_view line)
{
    if (line.size() > kMaxLine)
        return LineFault::TooLong;
    return HoldsControlByte(line) ? LineFault::ControlByte : LineFault::None;
}

bool IsPacket(std::string_view line)
{
    if (line.size() > kMaxPacket || LineBreakAt(line) != line.size())
        return false;
    const std::size_t gt = line.find('>');
    const std::size_t colon = line.find(':');
    if (gt == std::string_view::npos || colon == std::string_view::npos || colon < gt)
        return false;
    if (!IsCall(line.substr(0, gt)) || colon + 1 >= line.size())
        return false;
    return ForEachHeaderElement(line.substr(gt + 1, colon - gt - 1),
                                [](std::string_view element, bool first) {
                                    return first ? IsCall(element) : IsPathElement(element);
                                });
}

bool IsLoginLine(std::string_view line)
{
    return line.size() >= 5 && EqualsNoCase(line.substr(0, 5), "user ");
}

bool MayGateFromRadio(std::string_view line)
{
    const std::size_t gt = line.find('>');
    const std::size_t colon = line.find(':');
    if (gt == std::string_view::npos || colon == std::string_view::npos || colon < gt)
        return false;
    if (NamesNoGate(line.substr(gt + 1, colon - gt - 1)))
        return false;
    // A third-party packet carries another packet's header after "}": its path counts too.
    const std::string_view payload = line.substr(colon + 1);
    if (!payload.empty() && payload.front() == '}')
        return MayGateFromRadio(payload.substr(1));
    return true;
}

int Passcode(std::string_view callsign)
{
    const std::size_t dash = callsign.find('-');
    if (dash != std::string_view::npos)
        callsign = callsign.substr(0, dash);
    int hash = 0x73e2;
    for (std::size_t i = 0; i < callsign.size(); i += 2) {
        hash ^= static_cast<unsigned char>(Upper(callsign[i])) << 8;
        if (i + 1 < callsign.size())
            hash ^= static_cast<unsigned char>(Upper(callsign[i + 1]));
    }
    return hash & 0x7fff;
}

bool PasscodeMatches(std::string_view callsign, std::string_view passcode)
{
    if (callsign.empty() || passcode.empty() || passcode.size() > 5)
        return false;
    int value = 0;
    for (const char c : passcode) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return value == Passcode(callsign);
}

bool MayGoUp(std::string_view line, Sender sender)
{
    if (!IsPacket(line))
        return false;
    switch (sender) {
    case Sender::Radio:
        return MayGateFromRadio(line);
    case Sender::User:
    case Sender::Verified:
        return true;
    case Sender::Unverified:
    case Sender::Server:
        return false;
    }
    return false;
}

ForwardMode ModeFor(std::string_view line, Sender sender)
{
    return MayGoUp(line, sender) ? ForwardMode::Both : ForwardMode::ClientsOnly;
}

} // namespace kepaprs
