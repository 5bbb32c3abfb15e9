/*
 * Reads, checks and stores the user's beacon settings, builds the position report from them and
 * sends it over time. setSettings and setIdentity store their input, show the line in the program
 * at once when what it says has changed, and restart the interval. A new verified login starts a
 * one-shot timer that beacons once and then restarts the interval, so later beacons count from
 * that one. Each beacon always goes into the program, but up to the server only while the login
 * may transmit.
 */
#include "stations/ownbeacon.h"

#include "base/settings.h"
#include "stations/messagecenter.h"
#include "wire/uplinkrules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kepaprs {

namespace {

const QString kSection = QStringLiteral("beacon");

bool IsSymbolTable(char c)
{
    // Symbol tables allowed: '/', '\\', a digit or a capital letter.
    return c == '/' || c == '\\' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
}

bool IsSymbolCode(char c)
{
    // Any printable ASCII character except the space.
    return c > ' ' && c < 0x7F;
}

// "DDMM.mmH" or "DDDMM.mmH": whole degrees, minutes to the hundredth.
void AppendCoordinate(std::string &out, double value, int degreeDigits, char positive, char negative)
{
    // Rounding is done on the total hundredths of minutes, so minutes never reach 60: 48.8566
    // gives 293140 hundredths, 48 degrees and 5140, written "4851.40N".
    const long hundredths = std::lround(std::fabs(value) * 6000.0);
    const long degrees = hundredths / 6000;
    const long minutes = hundredths % 6000;
    char text[48];
    std::snprintf(text, sizeof text, "%0*ld%02ld.%02ld%c", degreeDigits, degrees, minutes / 100,
                  minutes % 100, value < 0 ? negative : positive);
    out += text;
}

} // namespace

QString BeaconSettings::problem() const
{
    // Checks run in this order and the first failing one is the answer; NaN and infinity are
    // refused.
    if (latitude && (!std::isfinite(*latitude) || std::fabs(*latitude) > 90))
        return QStringLiteral("The latitude must be between -90 and 90 degrees.");
    if (longitude && (!std::isfinite(*longitude) || std::fabs(*longitude) > 180))
        return QStringLiteral("The longitude must be between -180 and 180 degrees.");
    // A position of exactly 0, 0 is refused as one never typed in.
    if (latitude && longitude && *latitude == 0 && *longitude == 0)
        return QStringLiteral("0, 0 is in the sea off Africa: type your station's position.");
    if (latitude.has_value() != longitude.has_value())
        return QStringLiteral("Give both the latitude and the longitude, or neither.");
    if (!IsSymbolTable(symbolTable) || !IsSymbolCode(symbolCode))
        return QStringLiteral(
            "The symbol is a table (/, \\, a digit or a capital letter) and a code, e.g. /-.");
    if (comment.size() > kCommentLimit)
        return QStringLiteral("The comment may hold at most %1 characters.").arg(kCommentLimit);
    if (!std::all_of(comment.begin(), comment.end(), IsCommentCharacter))
        return QStringLiteral("The comment may hold plain ASCII characters other than | and ~.");
    // 0 means the beacon is off; any other value must lie between kFewestMinutes and kMostMinutes.
    if (minutes != 0 && (minutes < kFewestMinutes || minutes > kMostMinutes))
        return QStringLiteral("The interval is 0 (off) or %1 to %2 minutes.")
            .arg(kFewestMinutes)
            .arg(kMostMinutes);
    return {};
}

bool IsCommentCharacter(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte < 0x7F && c != '|' && c != '~';
}

BeaconSettings ReadBeaconSettings(const Settings &settings, QStringList &refused)
{
    BeaconSettings beacon;
    const auto number = [&](const char *key) -> std::optional<double> {
        // An empty or blank value means no position and brings no complaint.
        const QString text = settings.read(kSection, QString::fromLatin1(key), QString()).trimmed();
        if (text.isEmpty())
            return std::nullopt;
        bool ok = false;
        const double value = text.toDouble(&ok);
        if (!ok) {
            refused << QStringLiteral("The setting \"%1\" of the section \"beacon\" (%2) is no number; your "
                                      "station's position is not used.")
                           .arg(QLatin1String(key), text);
            return std::nullopt;
        }
        return value;
    };
    beacon.latitude = number("latitude");
    beacon.longitude = number("longitude");
    // When only one coordinate was read, both are dropped, so problem never sees half a position
    // from here.
    if (!beacon.hasPosition()) {
        beacon.latitude.reset();
        beacon.longitude.reset();
    }
    const QByteArray symbol =
        settings.read(kSection, QStringLiteral("symbol"), QStringLiteral("/-")).toLatin1();
    // Only a value of exactly two Latin-1 characters is taken; anything else keeps the default
    // "/-".
    if (symbol.size() == 2) {
        beacon.symbolTable = symbol[0];
        beacon.symbolCode = symbol[1];
    }
    beacon.comment = settings.read(kSection, QStringLiteral("comment"), QString()).toLatin1().toStdString();
    beacon.minutes = static_cast<int>(settings.readWhole(kSection, QStringLiteral("minutes"),
                                                         BeaconSettings::kDefaultMinutes, 0,
                                                         BeaconSettings::kMostMinutes, refused));
    // An interval from 1 to 9 minutes is raised to 10, with a sentence for the user.
    if (beacon.minutes > 0 && beacon.minutes < BeaconSettings::kFewestMinutes) {
        refused << QStringLiteral(
                       "Your station's beacon goes out every %1 minutes at most often; the setting "
                       "\"minutes\" of the section \"beacon\" (%2) is not used.")
                       .arg(BeaconSettings::kFewestMinutes)
                       .arg(beacon.minutes);
        beacon.minutes = BeaconSettings::kFewestMinutes;
    }
    // Any remaining problem throws away every setting in favour of the defaults, which carry no
    // position, so no beacon line can be built.
    if (const QString problem = beacon.problem(); !problem.isEmpty()) {
        refused
            << QStringLiteral("Your station's settings (section \"beacon\") are not used: %1").arg(problem);
        return BeaconSettings{};
    }
    return beacon;
}

void WriteBeaconSettings(Settings &settings, const BeaconSettings &beacon)
{
    const auto degrees = [](const std::optional<double> &value) {
        // Six decimals; no value is written as empty, which ReadBeaconSettings reads back as no
        // position.
        return value ? QString::number(*value, 'f', 6) : QString();
    };
    settings.write(kSection, QStringLiteral("latitude"), degrees(beacon.latitude));
    settings.write(kSection, QStringLiteral("longitude"), degrees(beacon.longitude));
    settings.write(kSection, QStringLiteral("symbol"),
                   QString::fromLatin1(QByteArray(1, beacon.symbolTable) + QByteArray(1, beacon.symbolCode)));
    settings.write(kSection, QStringLiteral("comment"), QString::fromLatin1(beacon.comment));
    settings.write(kSection, QStringLiteral("minutes"), QString::number(beacon.minutes));
}

std::string BeaconPayload(const BeaconSettings &beacon)
{
    // "=" marks a position report from a station that takes messages; worked case: 48.8566,
    // -2.3522, "/-" and "hi" give "=4851.40N/00221.13W-hi".
    std::string payload = "=";
    AppendCoordinate(payload, beacon.latitude.value_or(0), 2, 'N', 'S');
    payload += beacon.symbolTable;
    AppendCoordinate(payload, beacon.longitude.value_or(0), 3, 'E', 'W');
    payload += beacon.symbolCode;
    payload += beacon.comment;
    return payload;
}

OwnBeacon::OwnBeacon(QObject *parent) : QObject(parent)
{
    connect(&m_interval, &QTimer::timeout, this, &OwnBeacon::beacon);
    m_afterLogin.setSingleShot(true);
    connect(&m_afterLogin, &QTimer::timeout, this, [this] {
        beacon();
        restartInterval();
    });
}

std::string OwnBeacon::line() const
{
    // Every sender checks for the empty line, so a missing callsign or position silences the
    // beacon.
    if (m_callsign.empty() || !m_beacon.hasPosition())
        return {};
    std::string line = m_callsign;
    // The TCPIP* path marks the line as one put on the internet server directly.
    line.append(">").append(MessageCenter::kDestination).append(",TCPIP*:").append(BeaconPayload(m_beacon));
    return line;
}

void OwnBeacon::setSettings(const BeaconSettings &beacon)
{
    m_beacon = beacon;
    // The station shows where it now is at once; the air hears of it at the next turn.
    if (m_output && !line().empty())
        m_output(line(), false);
    restartInterval();
}

void OwnBeacon::setIdentity(std::string callsign, bool mayTransmit)
{
    // Sending is only allowed when IsCall accepts the callsign.
    mayTransmit = mayTransmit && IsCall(callsign);
    const bool newLogin = mayTransmit && !m_mayTransmit;
    const bool renamed = callsign != m_callsign;
    // A repeated identity returns early, so it restarts neither the interval nor the after-login
    // timer.
    if (!renamed && mayTransmit == m_mayTransmit)
        return;
    m_callsign = std::move(callsign);
    m_mayTransmit = mayTransmit;
    // Only a change from not allowed to allowed starts the after-login beacon; losing the right to
    // send stops a beacon still pending.
    if (newLogin && m_mayTransmit)
        m_afterLogin.start(kAfterLoginMs);
    else if (!m_mayTransmit)
        m_afterLogin.stop();
    if (renamed && m_output && !line().empty())
        m_output(line(), false);
    // Restarting means the next interval beacon is a full interval away from now.
    restartInterval();
}

void OwnBeacon::restartInterval()
{
    if (m_beacon.minutes > 0 && !line().empty())
        m_interval.start(m_beacon.minutes * m_minuteMs);
    else
        m_interval.stop();
}

void OwnBeacon::beacon()
{
    const std::string text = line();
    // The after-login beacon also goes nowhere while the interval is 0.
    if (text.empty() || m_beacon.minutes == 0)
        return;
    if (m_output)
        m_output(text, m_mayTransmit);
    // sent is emitted only when the line actually went up to the server.
    if (m_mayTransmit)
        emit sent(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
}

} // namespace kepaprs
