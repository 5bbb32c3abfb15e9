#pragma once

#include "wire/uplinkrules.h"

#include <QElapsedTimer>

#include <cstdint>
#include <string>
#include <string_view>

// The road of a line, hop by hop:
//
//   a link: links/serverclient.cpp (the internet server), links/tnclink.cpp (a TNC: serial
//   text, serial KISS, KISS over TCP), links/agwpeclient.cpp (the packet engine),
//   links/hubserver.cpp (hub clients and trackers), links/positionlistener.cpp (HTTP posts),
//   links/uiviewlink.cpp; app/appcore.cpp's own lines (the typed upload, the user's beacon);
//   stations/statefile.cpp and stations/databaseplayback.cpp (saved and recorded lines, which
//   are not passed on)
//   → LinePath::Take (this file): refuses what no packet is, keeps the line as it came
//   → LineSink::processLine (stations/packetprocessor.cpp): cut, shown, decoded, the user's
//     messages found (stations/messagecenter.cpp), the packet kept for the station's window
//     (stations/packethistory.cpp)
//   → StationStore::storePosition (stations/stationstore.cpp), the position as one PositionFix
//     (base/positionfix.h): the row of the table
//     (stations/stationtable.cpp), the map (stations/mapoutput.cpp → KepApi, kml/ behind
//     MapPointOutput), the database (stations/databaserecorder.h → recording/), the log
//     (recording/logfile.cpp)
//   → back in LinePath, the link's PassOn rule and its Sender decide (wire/uplinkrules.h)
//   → LineForwarder::forwardLine (links/hubserver.cpp): the hub's clients, and the internet
//     server when the sender's line may go up (links/serveruplink.h).
//
// Stations the program makes itself skip the decoder and are stored as they are: a Rino radio's
// waypoints (links/rinolink.cpp) and the places set on the map (stations/mapinteraction.cpp) call
// storePosition, then hand the line that announces them to LinePath::Announce, which passes it on
// under the same bounds and rules; the map's GPS position is announced the same way, not stored.

namespace kepaprs {

class LineForwarder;
class LineSink;
class LogFile;

// When a line goes on to the other programs after it was processed.
enum class PassOn {
    Always,     // whatever processLine made of it
    IfPacket,   // only when it is a packet (uplinkrules.h): comments and logins stay here
    IfPosition, // only when it gave a position
    Never,      // processed here, passed on to nobody
};

// The way every link brings a line in: a copy of it goes to processLine, which may rewrite what it
// is given, and the line itself, as it came, goes on to the forwarder where `sender`'s rule sends
// it. Each link states its rule in the call; the copy is kept here, so steady traffic allocates
// nothing.
//
// A line longer than an internet server takes (kMaxLine) or holding a control byte (FaultOf) is
// refused before anything sees it: not shown, not logged as BAD, not passed on. Refusals are
// counted, and told in the log at most once a minute per link, so a stranger's flood of them
// cannot make the log grow faster than the traffic.
class LinePath {
public:
    // How often the log hears of refused lines.
    static constexpr qint64 kRefusalLogMs = 60 * 1000;

    LinePath(LineSink &sink, LogFile &log) : m_sink(sink), m_log(log) {}

    // Where lines go on to (the hub); none by default.
    void setForwarder(LineForwarder *forwarder) { m_forwarder = forwarder; }

    // True when `when` lets the line go on, whether or not there is a forwarder. `skipIndex` names
    // a hub client to leave out.
    bool Take(std::string_view line, std::string_view source, Sender sender, PassOn when, int skipIndex = -1);

    // A line that stands for a station the program has already put into the table itself (a Rino
    // radio's waypoint, a place set on the map) or for no station (the map's GPS position): it is
    // not processed again, only passed on, under the same bounds and the same rules of who may
    // send what up as a line that was heard. True when it went on.
    bool Announce(std::string_view line, std::string_view source, Sender sender);

    // Lines refused since the start, for each reason.
    std::int64_t refusedTooLong() const { return m_tooLong; }
    std::int64_t refusedControlBytes() const { return m_controlBytes; }

private:
    // True when the line is no packet any server takes (kMaxLine, FaultOf): counted, and told in
    // the log at most once a minute.
    bool refused(std::string_view line, std::string_view source);
    // The line as it came, to where `sender` may send it.
    void forward(std::string_view line, Sender sender, int skipIndex);

    LineSink &m_sink;
    LogFile &m_log;
    LineForwarder *m_forwarder = nullptr;
    std::string m_work;
    std::int64_t m_tooLong = 0;
    std::int64_t m_controlBytes = 0;
    // What the log was last told, and when.
    std::int64_t m_toldTooLong = 0;
    std::int64_t m_toldControlBytes = 0;
    QElapsedTimer m_told;
};

} // namespace kepaprs
