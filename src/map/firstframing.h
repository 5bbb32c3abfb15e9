#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstddef>

namespace kepaprs {

// When a map that starts on the whole world first puts itself on the stations: once a handful are
// on it, or a few seconds after the first arrived, whichever comes first; once only. Waiting a
// little lets the first burst after connecting arrive, so the frame holds more than one station.
// Whether the view may still be moved then is its owner's to decide.
class FirstFraming : public QObject {
    Q_OBJECT
public:
    static constexpr std::size_t kStations = 5;
    static constexpr std::chrono::milliseconds kDelay{5000};

    explicit FirstFraming(std::chrono::milliseconds delay = kDelay, QObject *parent = nullptr);

    // Waits for stations from now on.
    void arm() { m_armed = true; }
    bool armed() const { return m_armed; }
    // A station was put on the map, which now holds `stations`; nothing once disarmed.
    void stationPlaced(std::size_t stations);

signals:
    // Time to frame the stations; said once, and the framing is disarmed before it is.
    void due();

private:
    void fire();

    QTimer m_wait;
    bool m_armed = false;
};

} // namespace kepaprs
