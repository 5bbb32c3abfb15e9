#include "decode/aprsmessage.h"

#include <gtest/gtest.h>

namespace kepaprs {
namespace {

using Kind = AprsMessage::Kind;

TEST(AprsMessage, ReadsMessagesAnswersAndBulletins)
{
    const struct {
        const char *payload;
        Kind kind;
        const char *addressee, *text, *number, *replyAck;
    } cases[] = {
        {":K1ABC    :Hello there{12", Kind::Message, "K1ABC", "Hello there", "12", ""},
        {":K1ABC-9  :Hi{AB}3C", Kind::Message, "K1ABC-9", "Hi", "AB", "3C"},
        {":K1ABC    :Hi{AB}", Kind::Message, "K1ABC", "Hi", "AB", ""},
        {":K1ABC    :No number", Kind::Message, "K1ABC", "No number", "", ""},
        {":K1ABC    :Hello{3 \r", Kind::Message, "K1ABC", "Hello", "3", ""},
        // A "{" not followed by a number is text.
        {":K1ABC    :braces {not a number!}", Kind::Message, "K1ABC", "braces {not a number!}", "", ""},
        {":K1ABC    :too long{123456", Kind::Message, "K1ABC", "too long{123456", "", ""},
        {":K1ABC    :ack12", Kind::Ack, "K1ABC", "", "12", ""},
        {":K1ABC    :ack3}", Kind::Ack, "K1ABC", "", "3", ""},
        {":K1ABC    :rej7", Kind::Reject, "K1ABC", "", "7", ""},
        {":K1ABC    :acknowledged, thanks", Kind::Message, "K1ABC", "acknowledged, thanks", "", ""},
        {":BLN1     :Net tonight 8pm", Kind::Bulletin, "BLN1", "Net tonight 8pm", "", ""},
        {":BLNA     :Hamfest{5", Kind::Bulletin, "BLNA", "Hamfest{5", "", ""},
        {":NWS-WARN :Storm coming", Kind::Bulletin, "NWS-WARN", "Storm coming", "", ""},
        {":BLNX1    :not a bulletin? yes it is", Kind::Bulletin, "BLNX1", "not a bulletin? yes it is", "",
         ""},
        {":BLN      :too short for one", Kind::Message, "BLN", "too short for one", "", ""},
    };
    for (const auto &c : cases) {
        const auto message = ReadMessage(c.payload);
        ASSERT_TRUE(message.has_value()) << c.payload;
        EXPECT_EQ(message->kind, c.kind) << c.payload;
        EXPECT_EQ(message->addressee, c.addressee) << c.payload;
        EXPECT_EQ(message->text, c.text) << c.payload;
        EXPECT_EQ(message->number, c.number) << c.payload;
        EXPECT_EQ(message->replyAck, c.replyAck) << c.payload;
    }
    for (const char *payload :
         {"", ":", ":K1ABC:short", ":K1ABC    x", ">status", ":         :nobody", "!4903.50N"})
        EXPECT_FALSE(ReadMessage(payload).has_value()) << payload;
}

TEST(AprsMessage, WritesPayloadsThatReadBack)
{
    EXPECT_EQ(MessagePayload("K1ABC", "Hi", "7"), ":K1ABC    :Hi{7");
    EXPECT_EQ(MessagePayload("K1ABC", "Hi", ""), ":K1ABC    :Hi");
    EXPECT_EQ(MessagePayload("K1ABCDEFGHIJ", "Hi", "7"), ":K1ABCDEFG:Hi{7");
    EXPECT_EQ(AckPayload("K1ABC-12", "AB"), ":K1ABC-12 :ackAB");
    EXPECT_EQ(AckPayload("K1ABC", "3", true), ":K1ABC    :rej3");
    const auto message = ReadMessage(MessagePayload("VK2XYZ-9", "Meet at the hut", "42"));
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(message->addressee, "VK2XYZ-9");
    EXPECT_EQ(message->text, "Meet at the hut");
    EXPECT_EQ(message->number, "42");
    const auto ack = ReadMessage(AckPayload("VK2XYZ-9", "42"));
    ASSERT_TRUE(ack.has_value());
    EXPECT_EQ(ack->kind, Kind::Ack);
    EXPECT_EQ(ack->number, "42");
}

TEST(AprsMessage, TheCharactersAMessageMayHold)
{
    for (const char c : {'a', 'Z', '0', ' ', '!', '}', '@'})
        EXPECT_TRUE(IsMessageCharacter(c)) << c;
    for (const char c : {'|', '~', '{', '\r', '\n', '\t', '\x7F', '\xB0'})
        EXPECT_FALSE(IsMessageCharacter(c)) << static_cast<int>(c);
}

} // namespace
} // namespace kepaprs
