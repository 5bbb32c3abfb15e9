/*
 * Builds the two GPS-style sentences a moving map reads from a station row: RMC carries time,
 * position, speed, heading and date, GGA carries position and altitude. Both write latitude and
 * longitude through AppendPositionFields as degrees, minutes to the thousandth and a hemisphere
 * letter.
 */
#include "stations/movingmapsentences.h"

#include "base/numbertext.h"
#include "stations/localtime.h"
#include "stations/stationrow.h"

#include <cmath>

namespace kepaprs {

namespace {

// The row's altitude is divided by this to give metres.
constexpr double kFeetPerMetre = 3.28083991666667;

// Degrees with `degreeDigits` digits, then minutes "00.000"; minutes that round up to 60 carry
// into the degrees, so the text never reads "..60.000".
void AppendPosition(std::string &out, double value, int degreeDigits)
{
    const double magnitude = std::fabs(value);
    double degrees = std::floor(magnitude);
    // Worked case: 52.999999 gives 59999.94 thousandths, which round to 60000 and carry, so it is
    // written "53" then "00.000".
    double thousandths = std::round((magnitude - degrees) * 60000.0);
    if (thousandths >= 60000) {
        degrees += 1;
        thousandths -= 60000;
    }
    AppendFixedNumber(out, degrees, degreeDigits, 0);
    AppendFixedNumber(out, thousandths / 1000.0, 2, 3);
}

void AppendPositionFields(std::string &out, const StationRow &row)
{
    AppendPosition(out, row.latitude, 2);
    // The magnitude is written unsigned; the hemisphere letter carries the sign.
    out += row.latitude < 0 ? ",S," : ",N,";
    AppendPosition(out, row.longitude, 3);
    out += row.longitude < 0 ? ",W," : ",E,";
}

void AppendTwoDigits(std::string &out, int value)
{
    // Only the last two decimal digits of the value are written.
    out += static_cast<char>('0' + value / 10 % 10);
    out += static_cast<char>('0' + value % 10);
}

} // namespace

void BuildRmc(const StationRow &row, std::string &sentence)
{
    // Date-time numbers are shown to the nearest second.
    const QDateTime utc = FromDateNumber(row.dateSerial + 0.5 / 86400.0);
    sentence.assign("$GPRMC,");
    AppendTwoDigits(sentence, utc.time().hour());
    AppendTwoDigits(sentence, utc.time().minute());
    AppendTwoDigits(sentence, utc.time().second());
    sentence += ".000,A,";
    AppendPositionFields(sentence, row);
    AppendGeneralNumber(sentence, row.speed);
    sentence += ',';
    AppendGeneralNumber(sentence, row.heading);
    sentence += ',';
    AppendTwoDigits(sentence, utc.date().day());
    AppendTwoDigits(sentence, utc.date().month());
    AppendTwoDigits(sentence, utc.date().year() % 100);
    sentence += ",,\r\n";
}

void BuildGga(const StationRow &row, std::string &sentence)
{
    // GGA carries no time: the time, fix quality, satellite count and dilution are fixed texts.
    sentence.assign("$GPGGA,000000.000,");
    AppendPositionFields(sentence, row);
    sentence += "1,04,24.4,";
    // The altitude is written with five whole digits and two decimals.
    AppendFixedNumber(sentence, row.altitude / kFeetPerMetre, 5, 2);
    // This sentence ends without the CR LF that RMC ends with.
    sentence += ",M,,,,0000";
}

} // namespace kepaprs
