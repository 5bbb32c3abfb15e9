#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <string_view>

namespace trakbox {

// The fields of a waypoint text or of a received sentence: cut at every separator, at most 10;
// missing fields are empty.
struct Fields {
    std::array<std::string_view, 10> field{};
    std::string_view operator[](std::size_t index) const
    {
        return index < field.size() ? field[index] : std::string_view();
    }
};
Fields SplitFields(std::string_view text);

// A waypoint text, "latitude,longitude,altitude,name,comment", read.
struct WaypointText {
    double latitude = 0;
    double longitude = 0;
    double altitudeFeet = 0;
    QByteArray name;
    QByteArray comment;
};
WaypointText ReadWaypointText(std::string_view text);

// The leading decimal number of a text, 0 when there is none (blanks and a sign may lead).
double DecimalValue(std::string_view text);

// Metres to whole feet, rounded half up as the receivers' own displays do.
int FeetFromMetres(double metres);
// Feet to whole feet, truncated toward zero. Both hold what is beyond an int at its ends.
int WholeFeet(double feet);

// Letters a to z raised; every other byte kept.
QString UpperAscii(const QByteArray &text);

// Without the blanks and tabs around it.
std::string_view Trimmed(std::string_view text);

inline std::string_view View(const QByteArray &bytes)
{
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

} // namespace trakbox
