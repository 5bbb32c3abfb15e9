/*
 * Turns one station row, plus context from the caller, into the labelled texts the station
 * information window shows. It also supplies the helpers that window uses: degrees and minutes,
 * the Maidenhead locator, haversine distance, initial bearing and how long ago a station was
 * heard. DescribeStation parses the row's last raw line again for the path, comment, weather and
 * range, and takes position, motion and status from the row itself. Every value passes through
 * Fields, which takes its label from kLayout, the same table StationInfoLayout lists.
 */
#include "stations/stationinfo.h"

#include "base/latin1.h"
#include "decode/stationreport.h"
#include "stations/localtime.h"
#include "stations/stationrow.h"
#include "symbols/symbolnames.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string_view>

namespace kepaprs {

namespace {

// Distances come out in miles, and Units converts them for display.
constexpr double kEarthRadiusMiles = 3958.8;

double Radians(double degrees)
{
    return degrees * std::numbers::pi / 180;
}

// Each entry is a field key and its label, in the order the window reads them. Fields::add appends
// in call order, not layout order, so DescribeStation must add fields in this order to keep the
// reading order.
constexpr const char *kLayout[][2] = {
    {"Symbol", "Symbol"},
    {"Updated", "Last heard"},
    {"HeardOn", "Heard on"},
    {"Path", "Path"},
    {"IGate", "IGate"},
    {"Position", "Position"},
    {"Locator", "Locator"},
    {"Alt", "Altitude"},
    {"Speed", "Speed"},
    {"Course", "Course"},
    {"Distance", "Distance"},
    {"Comment", "Comment"},
    {"Status", "Status"},
    {"MicEMessage", "Mic-E message"},
    {"Temperature", "Temperature"},
    {"Wind", "Wind"},
    {"Gust", "Gust"},
    {"Rain1h", "Rain last hour"},
    {"Rain24h", "Rain last 24 hours"},
    {"RainMidnight", "Rain since midnight"},
    {"Humidity", "Humidity"},
    {"Pressure", "Pressure"},
    {"Luminosity", "Luminosity"},
    {"Range", "Range"},
    {"Packet", "Packet"},
};

// Fields are added in reading order, labelled as the layout has them; an empty value is left out.
class Fields {
public:
    explicit Fields(std::vector<StationInfoField> &fields) : m_fields(fields) {}
    void add(const char *key, const QString &value)
    {
        if (value.isEmpty())
            return;
        // A key not found in kLayout adds nothing, so a misspelt key silently drops its field.
        for (const auto &[layoutKey, label] : kLayout) {
            if (std::string_view(layoutKey) == key)
                m_fields.push_back({QString::fromLatin1(key), QString::fromLatin1(label), value});
        }
    }

private:
    std::vector<StationInfoField> &m_fields;
};

QString PathText(const StationReport &report)
{
    // An empty destination yields an empty text, which Fields drops. A destination with no
    // digipeaters reads "direct".
    if (report.destination.empty())
        return {};
    if (report.digipeaters.empty())
        return QStringLiteral("direct");
    QStringList hops;
    for (const std::string &hop : report.digipeaters)
        hops << Latin1(hop);
    return hops.join(QStringLiteral(", "));
}

QString RangeText(const StationReport &report, const Units &units)
{
    // PHG data wins over a bare radio range. A directivity of 0 reads as omnidirectional; any
    // other value is shown as a bearing in degrees.
    if (report.phg) {
        const PowerHeightGain &phg = *report.phg;
        const QString aim = phg.directivity == 0 ? QStringLiteral("omnidirectional")
                                                 : QStringLiteral("aimed at %1°").arg(phg.directivity);
        return QStringLiteral("%1 (%2 W, antenna %3 up, %4 dB, %5)")
            .arg(units.distanceFromMiles(phg.rangeMiles()), QString::number(phg.watts),
                 units.altitudeFromFeet(phg.feet), QString::number(phg.gainDb), aim);
    }
    if (report.radioRangeMiles)
        return units.distanceFromMiles(*report.radioRangeMiles);
    return {};
}

void AddWeather(Fields &fields, const WeatherReport &weather, const Units &units)
{
    const WeatherTexts texts = DescribeWeather(weather, units);
    fields.add("Temperature", texts.temperature);
    fields.add("Wind", texts.wind);
    fields.add("Gust", texts.gust);
    fields.add("Rain1h", texts.rainLastHour);
    fields.add("Rain24h", texts.rainLast24Hours);
    fields.add("RainMidnight", texts.rainSinceMidnight);
    fields.add("Humidity", texts.humidity);
    fields.add("Pressure", texts.pressure);
    fields.add("Luminosity", texts.luminosity);
}

} // namespace

const std::vector<StationInfoField> &StationInfoLayout()
{
    static const std::vector<StationInfoField> layout = [] {
        std::vector<StationInfoField> fields;
        for (const auto &[key, label] : kLayout)
            fields.push_back({QString::fromLatin1(key), QString::fromLatin1(label), {}});
        return fields;
    }();
    return layout;
}

WeatherTexts DescribeWeather(const WeatherReport &weather, const Units &units)
{
    // Each text stays empty when its value is absent, so Fields later leaves that field out.
    const auto text = [](const std::optional<int> &value, auto format) {
        return value ? format(*value) : QString();
    };
    const auto wind = [&units](int mph) { return units.windFromMph(mph); };
    const auto rain = [&units](int hundredths) { return units.rainFromHundredthsOfInch(hundredths); };
    WeatherTexts texts;
    texts.temperature =
        text(weather.temperature, [&units](int f) { return units.temperatureFromFahrenheit(f); });
    texts.wind = text(weather.windSpeed, wind);
    // The direction follows the speed after a space, or stands alone when no speed came: direction
    // 270 with no speed gives "from 270°".
    if (weather.windDirection)
        texts.wind += (texts.wind.isEmpty() ? QString() : QStringLiteral(" ")) +
                      QStringLiteral("from %1°").arg(*weather.windDirection);
    texts.gust = text(weather.windGust, wind);
    texts.rainLastHour = text(weather.rainLastHour, rain);
    texts.rainLast24Hours = text(weather.rainLast24Hours, rain);
    texts.rainSinceMidnight = text(weather.rainSinceMidnight, rain);
    texts.humidity = text(weather.humidity, [](int percent) { return QStringLiteral("%1 %").arg(percent); });
    // Pressure arrives in tenths of a hectopascal: 10132 becomes "1013.2 hPa".
    texts.pressure = text(weather.pressure, [](int tenths) {
        return QString::number(tenths / 10.0, 'f', 1) + QStringLiteral(" hPa");
    });
    texts.luminosity =
        text(weather.luminosity, [](int watts) { return QStringLiteral("%1 W/m²").arg(watts); });
    return texts;
}

QString StationInfo::value(const QString &key) const
{
    // The first field with the key wins. A field left out for an empty value gives an empty text,
    // the same as an unknown key.
    for (const StationInfoField &field : fields) {
        if (field.key == key)
            return field.value;
    }
    return {};
}

QString DegreesAndMinutes(double value, bool latitude)
{
    // Works on the magnitude and adds the hemisphere letter afterwards. Minutes are rounded to
    // hundredths, which can reach 60: 49.99999 gives 49° and 60.00′, carried to 50° 00.00′.
    // Degrees are padded to two digits for latitude and three for longitude.
    const double magnitude = std::fabs(value);
    int degrees = static_cast<int>(magnitude);
    double minutes = std::round((magnitude - degrees) * 60 * 100) / 100;
    if (minutes >= 60) {
        ++degrees;
        minutes -= 60;
    }
    // Zero counts as north or east.
    const QChar hemisphere = latitude ? (value < 0 ? u'S' : u'N') : (value < 0 ? u'W' : u'E');
    return QStringLiteral("%1° %2′ %3")
        .arg(degrees, latitude ? 2 : 3, 10, QLatin1Char('0'))
        .arg(minutes, 5, 'f', 2, QLatin1Char('0'))
        .arg(hemisphere);
}

QString MaidenheadLocator(double latitude, double longitude)
{
    // Clamping just below 180 and 90 keeps the field letters within A to R. Example: 49.0583,
    // -72.029 shift to 139.0583 and 107.971. Then 107.971/20 gives F and 139.0583/10 gives N; the
    // remainders 7.971/2 and 9.0583 give 3 and 9; and 1.971*12 and 0.0583*24 give x and b, so the
    // locator is "FN39xb".
    double lon = std::clamp(longitude, -180.0, 179.999999) + 180;
    double lat = std::clamp(latitude, -90.0, 89.999999) + 90;
    QString locator;
    locator += QChar(u'A' + static_cast<int>(lon / 20));
    locator += QChar(u'A' + static_cast<int>(lat / 10));
    lon = std::fmod(lon, 20);
    lat = std::fmod(lat, 10);
    locator += QChar(u'0' + static_cast<int>(lon / 2));
    locator += QChar(u'0' + static_cast<int>(lat));
    lon = std::fmod(lon, 2);
    lat = std::fmod(lat, 1);
    locator += QChar(u'a' + static_cast<int>(lon * 12));
    locator += QChar(u'a' + static_cast<int>(lat * 24));
    return locator;
}

double DistanceMiles(double fromLatitude, double fromLongitude, double toLatitude, double toLongitude)
{
    const double dLat = Radians(toLatitude - fromLatitude);
    const double dLon = Radians(toLongitude - fromLongitude);
    const double a = std::sin(dLat / 2) * std::sin(dLat / 2) + std::cos(Radians(fromLatitude)) *
                                                                   std::cos(Radians(toLatitude)) *
                                                                   std::sin(dLon / 2) * std::sin(dLon / 2);
    // This is the haversine formula. The min stops rounding from pushing the value above 1 for
    // nearly antipodal points, where asin would return NaN.
    return 2 * kEarthRadiusMiles * std::asin(std::min(1.0, std::sqrt(a)));
}

double BearingDegrees(double fromLatitude, double fromLongitude, double toLatitude, double toLongitude)
{
    const double dLon = Radians(toLongitude - fromLongitude);
    const double y = std::sin(dLon) * std::cos(Radians(toLatitude));
    const double x = std::cos(Radians(fromLatitude)) * std::sin(Radians(toLatitude)) -
                     std::sin(Radians(fromLatitude)) * std::cos(Radians(toLatitude)) * std::cos(dLon);
    const double degrees = std::atan2(y, x) * 180 / std::numbers::pi;
    // atan2 gives -180 to 180; adding 360 before fmod maps west bearings into 0 to 360, so -90
    // becomes 270.
    return std::fmod(degrees + 360, 360);
}

QString HeardAgo(double heard, double now)
{
    // Date-time numbers count days, so multiplying by 1440 gives minutes. For example, 0.1 day is
    // 144 minutes and shows as "2 h ago". Counts under 120 minutes stay in minutes, and under 48
    // hours in hours. A heard time in the future gives a negative count and reads "just now".
    const double minutes = (now - heard) * 1440;
    if (minutes < 1)
        return QStringLiteral("just now");
    if (minutes < 120)
        return QStringLiteral("%1 min ago").arg(static_cast<int>(minutes));
    if (minutes < 48 * 60)
        return QStringLiteral("%1 h ago").arg(static_cast<int>(minutes / 60));
    return QStringLiteral("%1 days ago").arg(static_cast<int>(minutes / 1440));
}

StationInfo DescribeStation(const StationRow &row, const StationInfoContext &context)
{
    const Units &units = context.units;
    // The row keeps only its last line, so the path, IGate, comment, weather and range are parsed
    // from it again on every call.
    const StationReport report = ReadStationReport(row.line());
    StationInfo info;
    info.symbolTable = row.symbolTable;
    info.symbolCode = row.symbolCode;
    const AprsSymbol symbol{row.symbolTable, row.symbolCode};
    info.title = Latin1(row.name) + QStringLiteral(" — ") + QString::fromStdString(SymbolName(symbol));
    if (context.own)
        info.title += QStringLiteral(" (your station)");

    Fields fields(info.fields);
    fields.add("Symbol", QString::fromStdString(SymbolName(symbol)));
    fields.add("Updated", context.localTime.GeneralDate(row.lastUpdated) + QStringLiteral(" (") +
                              HeardAgo(row.lastUpdated, context.now) + QStringLiteral(")"));
    fields.add("HeardOn", Latin1(row.dataSource));
    fields.add("Path", PathText(report));
    if (!report.igate.empty())
        fields.add("IGate", Latin1(report.igate) + QStringLiteral(" (") + Latin1(report.qConstruct) +
                                QStringLiteral(")"));
    fields.add("Position", DegreesAndMinutes(row.latitude, true) + QStringLiteral(", ") +
                               DegreesAndMinutes(row.longitude, false));
    fields.add("Locator", MaidenheadLocator(row.latitude, row.longitude));
    // An altitude of exactly 0 is treated as not sent. Speed and course are shown only when one of
    // them is positive.
    if (row.altitude != 0)
        fields.add("Alt", units.altitudeFromFeet(row.altitude));
    if (row.speed > 0 || row.heading > 0) {
        fields.add("Speed", units.speedFromKnots(row.speed));
        fields.add("Course", QStringLiteral("%1°").arg(qRound(row.heading)));
    }
    // Distance and bearing run from the reference place to the station. qRound(bearing) % 360
    // turns a bearing of 359.6 into 0 rather than 360.
    if (const auto &place = context.reference) {
        const double miles = DistanceMiles(place->latitude, place->longitude, row.latitude, row.longitude);
        const double bearing = BearingDegrees(place->latitude, place->longitude, row.latitude, row.longitude);
        fields.add("Distance", QStringLiteral("%1 at %2° from %3")
                                   .arg(units.distanceFromMiles(miles),
                                        QString::number(qRound(bearing) % 360), place->name));
    }
    fields.add("Comment", Latin1(report.comment));
    // A status report kept on the row wins over a status in the last line.
    fields.add("Status", Latin1(row.status.empty() ? report.status : row.status));
    fields.add("MicEMessage", Latin1(report.micEMessage));
    AddWeather(fields, report.weather, units);
    fields.add("Range", RangeText(report, units));
    fields.add("Packet", Latin1(row.line()));

    // Packets are listed in the order the context gives them, each prefixed with its heard time.
    for (const PacketHistory::Packet &packet : context.packets)
        info.recentPackets << context.localTime.GeneralDate(packet.heard) + QStringLiteral("  ") +
                                  Latin1(packet.line);
    return info;
}

} // namespace kepaprs
