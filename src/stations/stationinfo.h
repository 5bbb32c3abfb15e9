#pragma once

#include "base/units.h"
#include "decode/stationreport.h"
#include "stations/packethistory.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace kepaprs {

class LocalTime;
struct StationRow;

// One labelled value of the station information window. `key` names its field for the window
// (and a screen reader's object tree); `label` is what a person reads before the value.
struct StationInfoField {
    QString key;
    QString label;
    QString value;
};

// Everything the station information window shows of one station, ready for display. Only
// what the station sent is in `fields`, in reading order.
struct StationInfo {
    QString title; // the callsign first
    char symbolTable = 0;
    char symbolCode = 0;
    std::vector<StationInfoField> fields;
    QStringList recentPackets; // newest first, each with the time it was heard

    // The field's value, empty when it is not shown.
    QString value(const QString &key) const;
};

// Where distances are measured from, and what that place is.
struct ReferencePlace {
    double latitude = 0;
    double longitude = 0;
    QString name; // "the centre of the geographic filter", say
};

// What the window needs besides the row: the station's recent packets, the place distances are
// measured from (none when nothing is set), the units, and now (a local date-time number).
struct StationInfoContext {
    const LocalTime &localTime;
    Units units;
    double now = 0;
    std::optional<ReferencePlace> reference;
    std::vector<PacketHistory::Packet> packets;
    bool own = false; // the user's own station
};

StationInfo DescribeStation(const StationRow &row, const StationInfoContext &context);

// A weather report's values as a person reads them, in the units chosen; empty where the station
// sent nothing. The window shows them one by one, the descriptions a few to a line.
struct WeatherTexts {
    QString temperature;
    QString wind; // speed and where it comes from
    QString gust;
    QString rainLastHour;
    QString rainLast24Hours;
    QString rainSinceMidnight;
    QString humidity;
    QString pressure;
    QString luminosity;
};
WeatherTexts DescribeWeather(const WeatherReport &weather, const Units &units);

// Every field the window can show, in reading order, with its label and no value.
const std::vector<StationInfoField> &StationInfoLayout();

// "49° 03.50′ N" / "072° 01.75′ W".
QString DegreesAndMinutes(double value, bool latitude);
// The six-character Maidenhead locator ("FN29xb").
QString MaidenheadLocator(double latitude, double longitude);
// Great-circle distance in miles and the initial bearing in degrees from one place to another.
double DistanceMiles(double fromLatitude, double fromLongitude, double toLatitude, double toLongitude);
double BearingDegrees(double fromLatitude, double fromLongitude, double toLatitude, double toLongitude);
// "just now", "7 min ago", "3 h ago", "2 days ago".
QString HeardAgo(double heard, double now);

} // namespace kepaprs
