#pragma once

#include <cstdint>
#include <string_view>

namespace kepaprs {

// Station names are bytes compared without regard to letter case: ASCII and the Latin-1 letters.
// The table, the map output and the map program all find a station by this one rule.
inline char UpperByte(char c)
{
    const auto u = static_cast<unsigned char>(c);
    if ((u >= 'a' && u <= 'z') || (u >= 0xE0 && u <= 0xFE && u != 0xF7))
        return static_cast<char>(u - 0x20);
    return c;
}

inline bool EqualFolded(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i] && UpperByte(a[i]) != UpperByte(b[i]))
            return false;
    }
    return true;
}

// FNV-1a over the folded name.
inline std::uint32_t FoldedHash(std::string_view name)
{
    std::uint32_t hash = 2166136261u;
    for (const char c : name)
        hash = (hash ^ static_cast<unsigned char>(UpperByte(c))) * 16777619u;
    return hash;
}

} // namespace kepaprs
