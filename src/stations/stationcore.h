#pragma once

#include "decode/packetdecoder.h"
#include "stations/localtime.h"
#include "stations/mapinteraction.h"
#include "stations/mapoutput.h"
#include "stations/packethistory.h"
#include "stations/packetprocessor.h"
#include "stations/stationstore.h"
#include "stations/stationtable.h"
#include "stations/textbox.h"

#include <QAction>
#include <QActionGroup>

#include <string>
#include <string_view>

namespace kepaprs {

class Clock;
class DetailWindows;
class KepApi;
class LogFile;
class MapPointOutput;
class PositionRecorder;
class Prompts;
class Settings;

// The switches of the outputs the station core feeds; their units own them.
struct StationSwitches {
    const QAction &mnuDatabaseConnect;
    const QAction &mnuInterfacesMapPoint;
    const QAction &mnuInterfacesMappointDelay;
};

// The station objects wired together: the decoder and processLine in front of the table, the
// store that writes rows, the map output that shows them, the map interaction and the two text
// boxes. What they feed further (the map program, the position recorder, the pushpins) is set
// from outside; the map interaction keeps the details windows until others are set.
class StationCore {
public:
    // `decimalPoint` is the separator of the numbers in descriptions and details (the locale's).
    StationCore(const Clock &clock, LogFile &log, Prompts &prompts, const StationSwitches &switches,
                char decimalPoint);
    StationCore(const StationCore &) = delete;
    StationCore &operator=(const StationCore &) = delete;

    void setKepApi(KepApi *api) { m_output.setKepApi(api); }
    void setRecorder(PositionRecorder *recorder) { m_store.setRecorder(recorder); }
    void setMapPointOutput(MapPointOutput *output) { m_output.setMapPointOutput(output); }
    void setDetailWindows(DetailWindows *windows);

    void processLine(std::string &line, std::string_view source, double stamp = 0, int zoneMinutes = 0)
    {
        m_processor.processLine(line, source, stamp, zoneMinutes);
    }

    // The filter box as it was saved (section "Filter") and whether compressed positions are
    // decoded (section "decode"), and saving each as it is now.
    void readSettings(const Settings &settings);
    void saveFilter(Settings &settings);
    void saveDecodeCompressed(Settings &settings) const;

    // Its check mark is the decoder's switch for compressed positions and items.
    QAction *mnuDecodeCompressed() { return &m_decodeCompressed; }
    // Options -> Units: one of the two is checked (section "units", key "system"; the locale's
    // system until the user chooses).
    QAction *mnuUnitsMetric() { return &m_unitsMetric; }
    QAction *mnuUnitsImperial() { return &m_unitsImperial; }
    Units units() const
    {
        return Units(m_unitsMetric.isChecked() ? UnitSystem::Metric : UnitSystem::Imperial);
    }
    void saveUnits(Settings &settings) const;
    PacketHistory &history() { return m_history; }

    LocalTime &localTime() { return m_localTime; }
    PacketDecoder &decoder() { return m_decoder; }
    StationTable &table() { return m_table; }
    MapOutput &output() { return m_output; }
    StationStore &store() { return m_store; }
    TextBox &Text1() { return m_text1; }
    TextBox &Text2() { return m_text2; }
    PacketProcessor &processor() { return m_processor; }
    MapInteraction &interaction() { return m_interaction; }

private:
    LocalTime m_localTime;
    PacketDecoder m_decoder;
    QAction m_decodeCompressed;
    QAction m_unitsMetric;
    QAction m_unitsImperial;
    QActionGroup m_units{nullptr};
    PacketHistory m_history;
    StationTable m_table;
    MapOutput m_output;
    StationStore m_store;
    TextBox m_text1;
    TextBox m_text2;
    PacketProcessor m_processor;
    MapInteraction m_interaction;
};

} // namespace kepaprs
