/*
 * Parses and builds APRS message payloads: a colon, a nine-character addressee padded with blanks,
 * a colon, then the text. ReadMessage tries an ack or reject first, then a bulletin addressee, and
 * otherwise splits an optional message number and reply-ack off the text. MessagePayload and
 * AckPayload build the same layout for sending.
 */
#include "aprsmessage.h"

#include <algorithm>

namespace kepaprs {

namespace {

constexpr std::size_t kAddresseeWidth = 9;
constexpr std::size_t kNumberLimit = 5;

bool IsNumberCharacter(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsNumber(std::string_view text)
{
    // A number is one to five letters or digits; an empty one is refused.
    return !text.empty() && text.size() <= kNumberLimit &&
           std::all_of(text.begin(), text.end(), IsNumberCharacter);
}

std::string_view WithoutTrailingBlanks(std::string_view text)
{
    // Trims blanks, carriage returns and line feeds from the end only.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

bool IsBulletinAddressee(std::string_view addressee)
{
    if (addressee.starts_with("NWS-"))
        return true;
    // "BLN" must be followed by a digit or capital: "BLN1" is a bulletin, "BLN" alone or "BLNa" is
    // not.
    if (addressee.size() < 4 || !addressee.starts_with("BLN"))
        return false;
    const char which = addressee[3];
    return (which >= '0' && which <= '9') || (which >= 'A' && which <= 'Z');
}

// "ackMM", "rejMM", perhaps with "}AA" after the number, which some senders add.
std::optional<AprsMessage> ReadAnswer(std::string_view rest, AprsMessage message)
{
    const bool ack = rest.starts_with("ack");
    if (!ack && !rest.starts_with("rej"))
        return std::nullopt;
    std::string_view number = WithoutTrailingBlanks(rest.substr(3));
    // "12}AB" keeps "12"; without a "}" find gives npos and the whole text stays.
    number = number.substr(0, number.find('}'));
    if (!IsNumber(number))
        return std::nullopt;
    message.kind = ack ? AprsMessage::Kind::Ack : AprsMessage::Kind::Reject;
    message.number.assign(number);
    return message;
}

} // namespace

bool IsMessageCharacter(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte < 0x7F && c != '|' && c != '~' && c != '{';
}

std::optional<AprsMessage> ReadMessage(std::string_view payload)
{
    // At least eleven characters, so the second colon is at index 10; the text after it may be
    // empty.
    if (payload.size() < kAddresseeWidth + 2 || payload[0] != ':' || payload[kAddresseeWidth + 1] != ':')
        return std::nullopt;
    AprsMessage message;
    message.addressee.assign(WithoutTrailingBlanks(payload.substr(1, kAddresseeWidth)));
    // An addressee of nine blanks trims to nothing and is refused.
    if (message.addressee.empty())
        return std::nullopt;
    const std::string_view rest = WithoutTrailingBlanks(payload.substr(kAddresseeWidth + 2));
    // Answers are tried before bulletins, so "ack1" to a bulletin addressee still reads as an ack.
    if (auto answer = ReadAnswer(rest, message))
        return answer;
    if (IsBulletinAddressee(message.addressee)) {
        message.kind = AprsMessage::Kind::Bulletin;
        message.text.assign(rest);
        return message;
    }
    // The number follows the last "{", with a reply-ack's "}AA" after it; a "{" followed by
    // anything else is part of the text.
    std::string_view text = rest;
    // Example: "hi{12}34" gives number "12", reply-ack "34" and text "hi"; "a{b c" fails the
    // number check and keeps all as text.
    if (const std::size_t brace = rest.rfind('{'); brace != std::string_view::npos) {
        const std::string_view tail = rest.substr(brace + 1);
        const std::size_t close = tail.find('}');
        const std::string_view number = tail.substr(0, close);
        const std::string_view replyAck =
            close == std::string_view::npos ? std::string_view() : tail.substr(close + 1);
        if (IsNumber(number) && (replyAck.empty() || IsNumber(replyAck))) {
            message.number.assign(number);
            message.replyAck.assign(replyAck);
            text = rest.substr(0, brace);
        }
    }
    message.text.assign(text);
    return message;
}

std::string MessagePayload(std::string_view to, std::string_view text, std::string_view number)
{
    std::string payload(1, ':');
    // A longer addressee is cut to nine characters; "N0CALL" gets three blanks of padding.
    payload.append(to.substr(0, kAddresseeWidth));
    payload.append(kAddresseeWidth - std::min(to.size(), kAddresseeWidth), ' ');
    payload += ':';
    payload.append(text);
    // Only a number follows the "{"; no reply-ack is written.
    if (!number.empty())
        payload.append(1, '{').append(number);
    return payload;
}

std::string AckPayload(std::string_view to, std::string_view number, bool reject)
{
    // Example: AckPayload("N0CALL", "12", false) gives ":N0CALL   :ack12".
    return MessagePayload(to, std::string(reject ? "rej" : "ack").append(number), {});
}

} // namespace kepaprs
