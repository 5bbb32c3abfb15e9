#pragma once

#include <cstdint>

namespace kepaprs {

// The drawings we have. Everything else is shown as a neutral mark bearing the symbol's
// character, so a station never loses its symbol, only its picture.
enum class Glyph : std::uint8_t {
    Neutral,
    // Vehicles and people (vehicleglyphs.cpp).
    Car,
    Jeep,
    Van,
    Truck,
    Bus,
    Rv,
    Motorcycle,
    Bicycle,
    Ambulance,
    FireTruck,
    Aircraft,
    Helicopter,
    Balloon,
    Boat,
    Yacht,
    Train,
    Person,
    // Places and stations (placeglyphs.cpp).
    House,
    School,
    Phone,
    Hospital,
    Digipeater,
    Gateway,
    Weather,
    Event,
    Tower,
    Shelter,
    Police,
    Fire,
    Tent,
    Dish,
    Triangle,
    Dot,
};

// A station's symbol as the packet gave it: the table character and the code character. A digit
// or capital letter in the table's place means the alternate table with that character drawn over
// the symbol; compressed positions send the digits as the letters "a" to "j".
struct AprsSymbol {
    char table = 0; // 0: the station has no symbol
    char code = 0;

    // A table and code a packet may carry; anything else is shown as no symbol.
    bool valid() const;
    bool alternate() const { return table != '/'; }
    // The character drawn over the symbol, or 0.
    char overlay() const;
    Glyph glyph() const;
    // One number per symbol, 0 for none: a key for caches.
    std::uint16_t key() const
    {
        return valid() ? static_cast<std::uint16_t>((static_cast<unsigned char>(table) << 8) |
                                                    static_cast<unsigned char>(code))
                       : 0;
    }
};

} // namespace kepaprs
