#include "symbols/symbolnames.h"

#include <array>
#include <string_view>

namespace kepaprs {

namespace {

// The primary table, '!' to '~'; empty where the table has no symbol.
constexpr std::array<std::string_view, 94> kPrimaryNames = {
    "Police station",
    "",
    "Digipeater",
    "Phone",
    "DX cluster",
    "HF gateway",
    "Small aircraft",
    "Mobile satellite station",
    "Wheelchair",
    "Snowmobile",
    "Red Cross",
    "Scouts",
    "House",
    "X",
    "Dot",
    "Circle 0",
    "Circle 1",
    "Circle 2",
    "Circle 3",
    "Circle 4",
    "Circle 5",
    "Circle 6",
    "Circle 7",
    "Circle 8",
    "Circle 9",
    "Fire",
    "Campground",
    "Motorcycle",
    "Railway engine",
    "Car",
    "File server",
    "Hurricane forecast",
    "Aid station",
    "Bulletin board",
    "Canoe",
    "",
    "Eyeball",
    "Farm vehicle",
    "Grid square",
    "Hotel",
    "Internet station",
    "",
    "School",
    "PC user",
    "Mac user",
    "Message station",
    "Balloon",
    "Police",
    "",
    "Recreational vehicle",
    "Space shuttle",
    "Slow-scan TV",
    "Bus",
    "Amateur TV",
    "Weather service site",
    "Helicopter",
    "Sailing yacht",
    "Windows user",
    "Person",
    "Direction finder",
    "Mailbox",
    "Large aircraft",
    "Weather station",
    "Dish antenna",
    "Ambulance",
    "Bicycle",
    "Incident command post",
    "Fire department",
    "Horse",
    "Fire truck",
    "Glider",
    "Hospital",
    "Island",
    "Jeep",
    "Truck",
    "Laptop",
    "Mic-E repeater",
    "Node",
    "Emergency operations centre",
    "Dog",
    "Grid square",
    "Repeater",
    "Ship",
    "Truck stop",
    "Semi-trailer truck",
    "Van",
    "Water station",
    "Unix user",
    "House with yagi",
    "",
    "",
    "",
    "",
    "",
};

// The alternate table's symbols seen most; the others are named after their drawing.
std::string_view AlternateName(char code)
{
    switch (code) {
    case '!':
        return "Emergency";
    case '#':
        return "Digipeater";
    case '&':
        return "Gateway";
    case '-':
        return "House (HF)";
    case '>':
        return "Car";
    case '_':
        return "Weather station";
    case 'a':
        return "ARES or RACES";
    case 'k':
        return "Sport utility vehicle";
    case 'n':
        return "Triangle";
    case 's':
        return "Ship";
    case 'u':
        return "Truck";
    case 'v':
        return "Van";
    case 'z':
        return "Shelter";
    default:
        return {};
    }
}

} // namespace

std::string SymbolName(AprsSymbol symbol)
{
    if (!symbol.valid())
        return "No symbol";
    std::string name;
    if (!symbol.alternate())
        name = kPrimaryNames[static_cast<std::size_t>(symbol.code - '!')];
    else
        name = AlternateName(symbol.code);
    if (name.empty())
        name = std::string("Symbol ") + symbol.table + symbol.code;
    if (const char overlay = symbol.overlay(); overlay != 0)
        name += std::string(" (overlay ") + overlay + ")";
    return name;
}

} // namespace kepaprs
