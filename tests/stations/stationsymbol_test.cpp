#include "stationsfixture.h"

#include <gtest/gtest.h>

#include <string>

namespace kepaprs::testing {
namespace {

// Mic-E information field: longitude 72 degrees, speed and course, then the symbol's code and
// table characters.
std::string MicE(char code, char table)
{
    std::string info = "`dYgoXt";
    info += code;
    info += table;
    return "K1MIC-9>S32U6T:" + info + "comment";
}

TEST(StationSymbol, EveryPositionFormKeepsItsSymbolWithTheStationAndGivesItToTheMap)
{
    struct Case {
        std::string line;
        const char *name;
        char table;
        char code;
    };
    const Case cases[] = {
        {"K1CAR>APRS:!4903.50N/07201.75W>", "K1CAR", '/', '>'},
        {"K1HOME>APRS:=4903.50N/07201.75W-Home", "K1HOME", '/', '-'},
        {"K1WX>APRS:@092345z4903.50N/07201.75W_180/010g015t068", "K1WX", '/', '_'},
        {"K1DIG>APRS:!4903.50NS07201.75W#", "K1DIG", 'S', '#'},
        {"K1OBJ>APRS:;BALLOON  *092345z4903.50N\\07201.75WO", "BALLOON", '\\', 'O'},
        {MicE('j', '/'), "K1MIC-9", '/', 'j'},
        {MicE('k', '\\'), "K1MIC-9", '\\', 'k'},
        {"K1GATE>APRS,TCPIP*:}K1INNER>APRS,TCPIP:!4903.50N/07201.75Wk", "K1INNER", '/', 'k'},
    };
    for (const Case &c : cases) {
        Stations s;
        s.process(c.line);
        const StationRow &row = s.row(c.name);
        EXPECT_EQ(row.symbolTable, c.table) << c.line;
        EXPECT_EQ(row.symbolCode, c.code) << c.line;
        // Right after the waypoint is made, with its number.
        const std::vector<std::string> &calls = s.kep.calls();
        ASSERT_GE(calls.size(), 2u) << c.line;
        EXPECT_TRUE(calls[calls.size() - 2].starts_with("kepCreateWP(" + std::string(c.name) + ",-1,"))
            << c.line;
        EXPECT_EQ(calls.back(),
                  "kepSetWPSymbol(" + std::to_string(row.mapWaypoint) + "," + c.table + c.code + ")")
            << c.line;
        EXPECT_EQ(s.kep.waypoints().at(c.name).symbol, (std::string{c.table, c.code})) << c.line;
    }
}

TEST(StationSymbol, StationsWithoutASymbolStayDots)
{
    Stations s;
    // A GPS sentence carries no symbol; a station placed by hand has none either.
    s.process("K1GPS>GPSLK:$GPRMC,101500.000,A,4903.500,N,07201.750,W,32,45,140724,,");
    s.storeAt("K1HAND", -33, 151);
    ASSERT_EQ(s.calls("kepCreateWP").size(), 2u);
    EXPECT_TRUE(s.calls("kepSetWPSymbol").empty());
    EXPECT_EQ(s.row("K1GPS").symbolTable, 0);
    EXPECT_EQ(s.row("K1HAND").symbolTable, 0);

    // A station heard with a symbol and then moved by hand loses it, as the map shows a dot for it.
    s.process("K1HAND>APRS:!4903.50N/07201.75W>");
    EXPECT_EQ(s.calls("kepSetWPSymbol").size(), 1u);
    s.storeAt("K1HAND", -34, 150);
    EXPECT_EQ(s.row("K1HAND").symbolTable, 0);
    EXPECT_EQ(s.calls("kepSetWPSymbol").size(), 1u);
    EXPECT_EQ(s.kep.waypoints().at("K1HAND").symbol, "");
}

TEST(StationSymbol, TheTableGivesTheSymbolBesideTheNameOnly)
{
    Stations s;
    s.process("K1CAR>APRS:!4903.50N/07201.75W>");
    s.storeAt("K1HAND", -33, 151);
    const QModelIndex name = s.table.index(0, ColName - 1);
    EXPECT_EQ(name.data(StationTable::SymbolRole).toInt(), '/' * 256 + '>');
    EXPECT_FALSE(s.table.index(0, ColColor - 1).data(StationTable::SymbolRole).isValid());
    EXPECT_FALSE(s.table.index(1, ColName - 1).data(StationTable::SymbolRole).isValid());
}

} // namespace
} // namespace kepaprs::testing
