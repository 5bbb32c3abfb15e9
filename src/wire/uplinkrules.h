#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kepaprs {

// What may go up to the internet server. The program logs in there with its user's callsign and
// passcode, so whatever goes up goes out in the user's name: these are the rules a careful
// gateway keeps, in one place.
//
// - A line is cut at its first CR, LF or NUL by every link before anything sees it: the rest
//   would be read by the server as a second packet with any source it likes.
// - Only a packet goes up: a source of 1 to 9 characters A-Z, 0-9 and "-", ">", a destination of
//   the same kind, path elements separated by ",", ":", and a payload; at most kMaxPacket bytes.
//   Comment lines ("#...") and login lines ("user ...") never go up.
// - Heard on the air: nothing whose path holds TCPIP, TCPXX, NOGATE or RFONLY (nor the header of
//   a third-party payload, "}...") goes up; such a packet came from the internet or asked to stay
//   on the air.
// - Sent in by others: only a sender that proved who it is (a passcode that matches its callsign,
//   a tracker the user listed) has its lines sent up. Everyone else is still shown and served to
//   the local clients.
// - Sent by the internet server: never goes back up; the local clients have it.

// Where a forwarded line goes. The numbers are the ones the system's interfaces use.
enum class ForwardMode {
    ServerOnly = 1,  // the internet server alone
    ClientsOnly = 2, // the hub clients alone
    Both = 3,        // the internet server and the hub clients
};

// Who vouches for a line that would go up.
enum class Sender {
    Radio,      // heard on the air, or from a program that hears it: the gate rules apply
    User,       // typed or placed by the user at this station
    Verified,   // a hub client or HTTP post with the passcode of its login, a listed tracker
    Unverified, // anybody else: kept off the internet server
    Server,     // the internet server itself
};

// The longest packet the internet servers take.
inline constexpr std::size_t kMaxPacket = 512;
// The longest line an internet server takes from a client, without its end: every link refuses a
// longer one before anything looks at it.
inline constexpr std::size_t kMaxLine = 510;

// Where a line ends: its first CR, LF or NUL, or its size.
std::size_t LineBreakAt(std::string_view line);
// Cuts `line` at its first CR, LF or NUL.
void CutAtLineBreak(std::string &line);

// True when the line holds a byte below 28 that no packet holds (28 to 31 occur in Mic-E data;
// CR, LF and NUL end a line before this is asked).
bool HoldsControlByte(std::string_view line);

// Why a link refuses a received line before it is processed, if it does.
enum class LineFault {
    None,
    TooLong,     // longer than kMaxLine
    ControlByte, // HoldsControlByte
};
LineFault FaultOf(std::string_view line);

// A source or destination as above: 1 to 9 of A-Z, 0-9 and "-".
bool IsCall(std::string_view text);
// SRC>DEST[,PATH...]:payload, as above.
bool IsPacket(std::string_view line);
// "user CALL pass ..." in any case: a login, as internet servers take it.
bool IsLoginLine(std::string_view line);
// False when the path, or the header of a third-party payload, names TCPIP, TCPXX, NOGATE or RFONLY.
bool MayGateFromRadio(std::string_view line);

// The passcode the internet servers compute for a callsign (any SSID is ignored, any case).
int Passcode(std::string_view callsign);
// True when `passcode` is the decimal passcode of `callsign`.
bool PasscodeMatches(std::string_view callsign, std::string_view passcode);

bool MayGoUp(std::string_view line, Sender sender);
// Where a line from `sender` is forwarded: to the server and the hub clients when it may go up,
// otherwise to the hub clients only.
ForwardMode ModeFor(std::string_view line, Sender sender);

} // namespace kepaprs
