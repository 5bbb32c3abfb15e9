/*
 * Turns values in the units APRS sends into display texts in the chosen system. Each method
 * converts only when the system is metric, then rounds: distances, temperatures and metric rain to
 * one decimal without a trailing ".0"; speeds, wind and altitude to whole numbers through qRound64
 * and std::to_chars. The QString speed and altitude methods wrap their byte-appending twins, so
 * both give the same text.
 */
#include "base/units.h"

#include <QLocale>

#include <charconv>

namespace kepaprs {

namespace {

constexpr double kKilometresPerMile = 1.609344;
constexpr double kKilometresPerNauticalMile = 1.852;
constexpr double kMetresPerFoot = 0.3048;
constexpr double kMillimetresPerInch = 25.4;

// One decimal, without a trailing ".0": "25.6", "12".
QString OneDecimal(double value)
{
    QString text = QString::number(value, 'f', 1);
    // "12.0" becomes "12"; "12.5" is kept.
    if (text.endsWith(QStringLiteral(".0")))
        text.chop(2);
    // A small negative value such as -0.04 prints as "-0.0", which the chop leaves as "-0".
    return text == QStringLiteral("-0") ? QStringLiteral("0") : text;
}

void AppendWhole(std::string &out, double value, const char *unit)
{
    char digits[24];
    // Rounded to the nearest whole number before printing, so 18.52 prints as 19.
    const char *end = std::to_chars(digits, digits + sizeof digits, qRound64(value)).ptr;
    out.append(digits, static_cast<std::size_t>(end - digits));
    out += unit;
}

QString Text(const std::string &text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

QString WholeText(double value, const char *unit)
{
    std::string text;
    AppendWhole(text, value, unit);
    return Text(text);
}

} // namespace

UnitSystem LocaleUnitSystem()
{
    return QLocale::system().measurementSystem() == QLocale::MetricSystem ? UnitSystem::Metric
                                                                          : UnitSystem::Imperial;
}

QString Units::distanceFromMiles(double miles) const
{
    if (m_system == UnitSystem::Metric)
        return OneDecimal(miles * kKilometresPerMile) + QStringLiteral(" km");
    return OneDecimal(miles) + QStringLiteral(" mi");
}

QString Units::speedFromKnots(double knots) const
{
    std::string text;
    appendSpeedFromKnots(text, knots);
    return Text(text);
}

void Units::appendSpeedFromKnots(std::string &out, double knots) const
{
    if (m_system == UnitSystem::Metric)
        AppendWhole(out, knots * kKilometresPerNauticalMile, " km/h");
    else
        AppendWhole(out, knots * kKilometresPerNauticalMile / kKilometresPerMile, " mph");
}

QString Units::windFromMph(double mph) const
{
    if (m_system == UnitSystem::Metric)
        return WholeText(mph * kKilometresPerMile, " km/h");
    return WholeText(mph, " mph");
}

QString Units::altitudeFromFeet(double feet) const
{
    std::string text;
    appendAltitudeFromFeet(text, feet);
    return Text(text);
}

void Units::appendAltitudeFromFeet(std::string &out, double feet) const
{
    if (m_system == UnitSystem::Metric)
        AppendWhole(out, feet * kMetresPerFoot, " m");
    else
        AppendWhole(out, feet, " ft");
}

QString Units::temperatureFromFahrenheit(double fahrenheit) const
{
    if (m_system == UnitSystem::Metric)
        return OneDecimal((fahrenheit - 32) * 5 / 9) + QStringLiteral(" °C");
    return OneDecimal(fahrenheit) + QStringLiteral(" °F");
}

QString Units::rainFromHundredthsOfInch(double hundredths) const
{
    if (m_system == UnitSystem::Metric)
        return OneDecimal(hundredths / 100 * kMillimetresPerInch) + QStringLiteral(" mm");
    // Imperial keeps two decimals: 125 hundredths print "1.25 in"; metric 100 hundredths give
    // "25.4 mm".
    return QString::number(hundredths / 100, 'f', 2) + QStringLiteral(" in");
}

} // namespace kepaprs
