#pragma once

#include <QString>

#include <string_view>

namespace kepaprs {

// Wire text shown on screen: one character per byte, so every byte survives the trip.
inline QString Latin1(std::string_view text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace kepaprs
