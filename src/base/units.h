#pragma once

#include <QString>

#include <string>

namespace kepaprs {

// The units a person reads values in. APRS sends knots, feet, miles per hour, degrees Fahrenheit
// and hundredths of an inch; each value is converted once here, where it is shown.
enum class UnitSystem { Metric, Imperial };

// The system the computer's locale uses, for a first start.
UnitSystem LocaleUnitSystem();

// Texts with their unit, rounded as a person reads them ("12.3 km", "36 km/h", "25.6 °C").
class Units {
public:
    explicit Units(UnitSystem system) : m_system(system) {}
    UnitSystem system() const { return m_system; }

    QString distanceFromMiles(double miles) const;
    QString speedFromKnots(double knots) const;
    QString windFromMph(double mph) const;
    QString altitudeFromFeet(double feet) const;
    // The same two texts as bytes, appended to `out`: the processor writes them into the line of
    // every moving station it is given, where building a QString each time would allocate.
    void appendSpeedFromKnots(std::string &out, double knots) const;
    void appendAltitudeFromFeet(std::string &out, double feet) const;
    QString temperatureFromFahrenheit(double fahrenheit) const;
    QString rainFromHundredthsOfInch(double hundredths) const;

private:
    UnitSystem m_system;
};

} // namespace kepaprs
