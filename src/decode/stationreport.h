#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kepaprs {

// What a station's weather report says, in the units APRS sends: wind in miles per hour,
// temperature in degrees Fahrenheit, rain in hundredths of an inch, pressure in tenths of a
// hectopascal, luminosity in watts per square metre. A field the station did not send (or sent as
// dots or blanks) is empty.
struct WeatherReport {
    std::optional<int> windDirection; // degrees
    std::optional<int> windSpeed;
    std::optional<int> windGust;
    std::optional<int> temperature;
    std::optional<int> rainLastHour;
    std::optional<int> rainLast24Hours;
    std::optional<int> rainSinceMidnight;
    std::optional<int> humidity; // percent; "h00" is 100
    std::optional<int> pressure;
    std::optional<int> luminosity;

    bool empty() const
    {
        return !windDirection && !windSpeed && !windGust && !temperature && !rainLastHour &&
               !rainLast24Hours && !rainSinceMidnight && !humidity && !pressure && !luminosity;
    }
};

// A station's power, antenna height above average terrain, antenna gain and directivity, as its
// PHG extension gives them.
struct PowerHeightGain {
    int watts = 0;
    int feet = 0;
    int gainDb = 0;
    int directivity = 0; // degrees the antenna favours; 0 for omnidirectional
    // The usual estimate of the distance at which the station is heard, in miles.
    double rangeMiles() const;
};

// What one monitor line ("SOURCE>DEST,PATH:payload") says about the station that sent it, beyond
// what the position decoder reads: the path it came by, its comment, status, weather and the
// rest a person reads in the station's information window. Texts are bytes of the line.
struct StationReport {
    std::string destination;
    // The digipeaters of the path before any q-construct, each as sent ("WIDE1-1*").
    std::vector<std::string> digipeaters;
    std::string qConstruct; // "qAR", say; empty when the line has none
    std::string igate;      // the station named after the q-construct
    std::string comment;    // what is left of the free text once the fields read above are taken out
    std::string status;     // the text of a status report (a time stamp before it taken off)
    WeatherReport weather;
    std::optional<PowerHeightGain> phg;
    std::optional<int> radioRangeMiles; // an "RNGrrrr" extension
    std::string micEMessage;            // "En Route", "Emergency", ... for a Mic-E position
};

// Reads the line; the inner packet of third-party traffic ("...:}INNER") is what is read. A line
// that is no packet gives an empty report.
StationReport ReadStationReport(std::string_view line);

} // namespace kepaprs
