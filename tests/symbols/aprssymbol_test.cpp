#include "symbols/aprssymbol.h"

#include <gtest/gtest.h>

#include <string>

namespace kepaprs {
namespace {

TEST(AprsSymbol, TablesAndOverlaysAreReadAsPacketsSendThem)
{
    struct Case {
        char table;
        char code;
        bool valid;
        char overlay;
        Glyph glyph;
    };
    const Case cases[] = {
        {'/', '>', true, 0, Glyph::Car},
        {'\\', '>', true, 0, Glyph::Car},
        {'S', '>', true, 'S', Glyph::Car}, // an overlay means the alternate table
        {'3', '#', true, '3', Glyph::Digipeater},
        {'d', '#', true, '3', Glyph::Digipeater}, // compressed positions send overlay digits as letters
        {'I', '&', true, 'I', Glyph::Gateway},
        {'/', 'k', true, 0, Glyph::Truck},
        {'\\', 'k', true, 0, Glyph::Jeep}, // the same code draws what its table means
        {'/', 'Q', true, 0, Glyph::Neutral},
        {'\\', 'Q', true, 0, Glyph::Neutral},
        {'/', '~', true, 0, Glyph::Neutral},
        {0, 0, false, 0, Glyph::Neutral},
        {'/', ' ', false, 0, Glyph::Neutral},
        {'/', '\x7f', false, 0, Glyph::Neutral},
        {'k', '>', false, 0, Glyph::Neutral}, // only "a" to "j" stand for digits
        {'*', '>', false, 0, Glyph::Neutral},
        {'/', '\xb0', false, 0, Glyph::Neutral},
    };
    for (const Case &c : cases) {
        const AprsSymbol symbol{c.table, c.code};
        const std::string id{c.table, c.code};
        EXPECT_EQ(symbol.valid(), c.valid) << id;
        EXPECT_EQ(symbol.overlay(), c.overlay) << id;
        EXPECT_EQ(symbol.glyph(), c.glyph) << id;
        EXPECT_EQ(symbol.key() != 0, c.valid) << id;
    }
}

TEST(AprsSymbol, TheSymbolsUsersLookForHaveTheirOwnDrawings)
{
    struct Case {
        const char *symbol;
        Glyph glyph;
    };
    const Case cases[] = {
        {"/>", Glyph::Car},       {"/-", Glyph::House},      {"/#", Glyph::Digipeater},
        {"/_", Glyph::Weather},   {"/O", Glyph::Balloon},    {"/k", Glyph::Truck},
        {"/j", Glyph::Jeep},      {"/v", Glyph::Van},        {"/b", Glyph::Bicycle},
        {"/[", Glyph::Person},    {"/'", Glyph::Aircraft},   {"/s", Glyph::Boat},
        {"/Y", Glyph::Yacht},     {"/R", Glyph::Rv},         {"/<", Glyph::Motorcycle},
        {"/a", Glyph::Ambulance}, {"/f", Glyph::FireTruck},  {"/P", Glyph::Police},
        {"/K", Glyph::School},    {"/$", Glyph::Phone},      {"/h", Glyph::Hospital},
        {"/&", Glyph::Gateway},   {"\\&", Glyph::Gateway},   {"\\#", Glyph::Digipeater},
        {"/E", Glyph::Event},     {"/r", Glyph::Tower},      {"\\z", Glyph::Shelter},
        {"/U", Glyph::Bus},       {"/X", Glyph::Helicopter}, {"\\k", Glyph::Jeep},
    };
    for (const Case &c : cases)
        EXPECT_EQ((AprsSymbol{c.symbol[0], c.symbol[1]}.glyph()), c.glyph) << c.symbol;
}

} // namespace
} // namespace kepaprs
