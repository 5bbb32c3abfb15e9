#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <optional>
#include <string>

namespace kepaprs {

class Settings;

// Where the user's own station is and what it says of itself (settings section "beacon").
struct BeaconSettings {
    static constexpr int kDefaultMinutes = 30;
    // A fixed station says where it is no more often than this.
    static constexpr int kFewestMinutes = 10;
    static constexpr int kMostMinutes = 24 * 60;
    static constexpr std::size_t kCommentLimit = 43;

    std::optional<double> latitude;  // signed decimal degrees; none: no position set
    std::optional<double> longitude; // signed decimal degrees
    char symbolTable = '/';
    char symbolCode = '-';
    std::string comment;
    int minutes = kDefaultMinutes; // 0: the beacon is off

    bool hasPosition() const { return latitude.has_value() && longitude.has_value(); }
    // Why these cannot be used (a sentence for the user), or empty.
    QString problem() const;
};

// The settings as stored; a value that cannot be used is left out with a sentence in `refused`.
BeaconSettings ReadBeaconSettings(const Settings &settings, QStringList &refused);
void WriteBeaconSettings(Settings &settings, const BeaconSettings &beacon);
// Whether a character may stand in a beacon's comment.
bool IsCommentCharacter(char c);
// The position report "=DDMM.mmN/DDDMM.mmW-comment" (a station that takes messages).
std::string BeaconPayload(const BeaconSettings &beacon);

// The user's own station on the air: once soon after each verified login and then at the
// interval, its position goes up through the internet server in the user's name, and the same
// line is shown in the program like any station heard.
class OwnBeacon : public QObject {
    Q_OBJECT
public:
    static constexpr int kAfterLoginMs = 2000;

    explicit OwnBeacon(QObject *parent = nullptr);

    void setSettings(const BeaconSettings &beacon);
    const BeaconSettings &settings() const { return m_beacon; }
    // The login callsign and whether the login may send in that name.
    void setIdentity(std::string callsign, bool mayTransmit);
    const std::string &callsign() const { return m_callsign; }
    // Where the line goes: always into the program, and up to the server when `up`.
    void setOutput(std::function<void(const std::string &, bool up)> output) { m_output = std::move(output); }
    // How long a minute of the interval lasts; tests shorten it.
    void setMinuteMs(int ms) { m_minuteMs = ms; }

    // The whole line, "CALL>APZKEP,TCPIP*:=…"; empty without a callsign or a position.
    std::string line() const;

signals:
    void sent(const QString &line);

private:
    void beacon();
    void restartInterval();

    BeaconSettings m_beacon;
    std::string m_callsign;
    bool m_mayTransmit = false;
    int m_minuteMs = 60000;
    std::function<void(const std::string &, bool)> m_output;
    QTimer m_interval;
    QTimer m_afterLogin;
};

} // namespace kepaprs
