#include "symbols/aprssymbol.h"

#include <array>

namespace kepaprs {

namespace {

struct Entry {
    char code;
    Glyph glyph;
};

// Which drawing each symbol gets. Chosen from what real traffic carries most (cars, houses,
// digipeaters, weather stations, Mic-E radios' defaults) and what a user looks for on a map
// (emergency vehicles, aircraft, shelters); similar symbols share a drawing rather than go without.
constexpr Entry kPrimary[] = {
    {'!', Glyph::Police},    {'#', Glyph::Digipeater}, {'$', Glyph::Phone},      {'&', Glyph::Gateway},
    {'\'', Glyph::Aircraft}, {'+', Glyph::Hospital},   {'-', Glyph::House},      {'/', Glyph::Dot},
    {':', Glyph::Fire},      {';', Glyph::Tent},       {'<', Glyph::Motorcycle}, {'=', Glyph::Train},
    {'>', Glyph::Car},       {'E', Glyph::Event},      {'I', Glyph::Gateway},    {'K', Glyph::School},
    {'O', Glyph::Balloon},   {'P', Glyph::Police},     {'R', Glyph::Rv},         {'U', Glyph::Bus},
    {'W', Glyph::Weather},   {'X', Glyph::Helicopter}, {'Y', Glyph::Yacht},      {'[', Glyph::Person},
    {'\\', Glyph::Triangle}, {'^', Glyph::Aircraft},   {'_', Glyph::Weather},    {'`', Glyph::Dish},
    {'a', Glyph::Ambulance}, {'b', Glyph::Bicycle},    {'d', Glyph::Fire},       {'f', Glyph::FireTruck},
    {'h', Glyph::Hospital},  {'j', Glyph::Jeep},       {'k', Glyph::Truck},      {'m', Glyph::Tower},
    {'r', Glyph::Tower},     {'s', Glyph::Boat},       {'u', Glyph::Truck},      {'v', Glyph::Van},
    {'y', Glyph::Tower},
};

constexpr Entry kAlternate[] = {
    {'#', Glyph::Digipeater}, {'&', Glyph::Gateway}, {'-', Glyph::House},    {'>', Glyph::Car},
    {'O', Glyph::Balloon},    {'W', Glyph::Weather}, {'^', Glyph::Aircraft}, {'_', Glyph::Weather},
    {'`', Glyph::Dish},       {'k', Glyph::Jeep},    {'n', Glyph::Triangle}, {'s', Glyph::Boat},
    {'u', Glyph::Truck},      {'v', Glyph::Van},     {'z', Glyph::Shelter},
};

using Lookup = std::array<Glyph, 128>;

template <std::size_t N> constexpr Lookup MakeLookup(const Entry (&entries)[N])
{
    Lookup lookup{};
    lookup.fill(Glyph::Neutral);
    for (const Entry &entry : entries)
        lookup[static_cast<unsigned char>(entry.code)] = entry.glyph;
    return lookup;
}

constexpr Lookup kPrimaryLookup = MakeLookup(kPrimary);
constexpr Lookup kAlternateLookup = MakeLookup(kAlternate);

bool IsOverlay(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'j');
}

} // namespace

bool AprsSymbol::valid() const
{
    return (table == '/' || table == '\\' || IsOverlay(table)) && code >= '!' && code <= '~';
}

char AprsSymbol::overlay() const
{
    if (!valid() || table == '/' || table == '\\')
        return 0;
    return table >= 'a' && table <= 'j' ? static_cast<char>('0' + (table - 'a')) : table;
}

Glyph AprsSymbol::glyph() const
{
    if (!valid())
        return Glyph::Neutral;
    const auto index = static_cast<unsigned char>(code);
    return alternate() ? kAlternateLookup[index] : kPrimaryLookup[index];
}

} // namespace kepaprs
