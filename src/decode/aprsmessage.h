#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kepaprs {

// An APRS message, the payload ":ADDRESSEE:text{NUMBER" of a line: the addressee padded with
// blanks to nine characters, the text, and a message number of one to five letters or digits
// when the sender wants an acknowledgement. A reply-ack sender writes "{MM}AA": its own number and
// the number of a message of ours it answers at the same time. Acknowledgements and rejections
// are ":ADDRESSEE:ackMM" and ":ADDRESSEE:rejMM". Bulletins and announcements go to BLN0-BLN9,
// BLNA-BLNZ and NWS-... and are never acknowledged.
struct AprsMessage {
    enum class Kind { Message, Ack, Reject, Bulletin };

    Kind kind = Kind::Message;
    std::string addressee; // without the padding
    std::string text;      // a message's or bulletin's text; empty for an ack or a rejection
    std::string number;    // the message's number, or the number acknowledged or rejected
    std::string replyAck;  // for a reply-ack sender: the number of ours it acknowledges
};

// The most characters a message's text holds, and the characters none may hold.
inline constexpr std::size_t kMessageTextLimit = 67;
bool IsMessageCharacter(char c);

// The message in a payload (what follows the header's ":"); none when it is no message.
std::optional<AprsMessage> ReadMessage(std::string_view payload);

// The payload of a message to `to`: ":TO_______:text{number" (no "{" without a number).
std::string MessagePayload(std::string_view to, std::string_view text, std::string_view number);
// The payload acknowledging (or rejecting) message `number` of `to`: ":TO_______:ackNUMBER".
std::string AckPayload(std::string_view to, std::string_view number, bool reject = false);

} // namespace kepaprs
