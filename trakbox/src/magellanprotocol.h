#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <string_view>

namespace trakbox {

class SerialLine;

// The receiver's text sentences, on a port opened at 4800 baud:
//
//   $<body>*<XX><CR><LF>
//
// XX is the exclusive-or of the body's characters in two upper-case hex digits. Every sentence
// received during a download is answered with "PMGNCSM,XX" naming its checksum. Waypoints travel
// as PMGNWPL,DDMM.mmmm,N,DDDMM.mmmm,W,altitude,F,name,comment,a (or without the altitude and
// unit fields).
class MagellanProtocol {
public:
    static constexpr int kKind = 1000;
    static constexpr int kMaxLine = 511;

    MagellanProtocol(SerialLine &line, std::function<void()> progress)
        : m_line(line), m_progress(std::move(progress))
    {
    }

    static QByteArray Frame(std::string_view body);
    static unsigned char Checksum(std::string_view body);
    void send(std::string_view body);
    // 0, or -1 when a byte did not come in time. Lines longer than kMaxLine are cut.
    int readLine(QByteArray &line);
    // Sends the acknowledgment of a received line; 0 when the line's own checksum matches.
    int acknowledge(const QByteArray &line);

    int detect(int &kind, QString &description);
    int upload(const QList<QByteArray> &texts);
    int download(QList<QByteArray> &records, int maxRecords);

    // The body of the waypoint sentence for a waypoint text.
    static QByteArray WaypointBody(std::string_view text);

private:
    SerialLine &m_line;
    std::function<void()> m_progress;
};

// A received PMGNWPL sentence read.
struct MagellanWaypoint {
    QByteArray name;
    QByteArray comment;
    double latitude = 0;
    double longitude = 0;
    std::optional<double> altitudeMetres; // none in the short form
};
MagellanWaypoint DecodeMagellanWaypoint(const QByteArray &sentence);

} // namespace trakbox
