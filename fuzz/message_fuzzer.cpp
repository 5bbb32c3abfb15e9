// Any bytes as the payload of a line: what reads as a message has an addressee of at most nine
// characters without padding, a number of at most five letters or digits, and a message written
// back from what was read reads the same.
#include "decode/aprsmessage.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

bool Alphanumeric(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view payload(reinterpret_cast<const char *>(data), size);
    const auto message = kepaprs::ReadMessage(payload);
    if (!message)
        return 0;
    Check(!message->addressee.empty() && message->addressee.size() <= 9 && message->addressee.back() != ' ');
    Check(message->number.size() <= 5 &&
          std::all_of(message->number.begin(), message->number.end(), Alphanumeric));
    Check(message->replyAck.size() <= 5);
    using Kind = kepaprs::AprsMessage::Kind;
    if (message->kind == Kind::Message && message->replyAck.empty() &&
        std::all_of(message->text.begin(), message->text.end(), kepaprs::IsMessageCharacter) &&
        (message->text.empty() || message->text.back() != ' ')) {
        const auto again =
            kepaprs::ReadMessage(kepaprs::MessagePayload(message->addressee, message->text, message->number));
        Check(again && again->kind == message->kind && again->text == message->text &&
              again->number == message->number && again->addressee == message->addressee);
    }
    return 0;
}
