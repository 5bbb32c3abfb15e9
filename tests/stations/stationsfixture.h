#pragma once

#include "base/clock.h"
#include "decode/packetdecoder.h"
#include "fixedclock.h"
#include "memorykepapi.h"
#include "recording/logfile.h"
#include "scriptedprompts.h"
#include "stations/detailwindows.h"
#include "stations/localtime.h"
#include "stations/mapoutput.h"
#include "stations/mappointoutput.h"
#include "stations/packetprocessor.h"
#include "stations/positionrecorder.h"
#include "stations/stationcore.h"
#include "stations/stationrow.h"
#include "stations/stationstore.h"
#include "stations/stationtable.h"
#include "stations/textbox.h"

#include <QAction>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kepaprs::testing {

// Keeps a copy of each row as it was when recorded.
class RecordingPositionRecorder : public PositionRecorder {
public:
    std::vector<StationRow> recorded;
    void RecordPosition(const StationRow &row) override { recorded.push_back(row); }
};

class RecordingPushpins : public MapPointOutput {
public:
    std::vector<std::int32_t> plotted;
    int deletedAll = 0;
    void PlotPushpin(std::int32_t row) override { plotted.push_back(row); }
    void DeleteAllPushpins() override { ++deletedAll; }
};

class RecordingDetailWindows : public DetailWindows {
public:
    std::vector<std::pair<std::int32_t, std::int32_t>> refreshed; // window, row
    std::vector<std::int32_t> displayed;
    std::vector<std::int32_t> released;
    void Refresh(std::int32_t detail, std::int32_t row) override { refreshed.emplace_back(detail, row); }
    void Display(std::int32_t row) override { displayed.push_back(row); }
    void Release(std::int32_t detail) override { released.push_back(detail); }
};

// The station core with the outside world replaced: a fixed clock, scripted prompts, a map
// program that only remembers, and recorders for the database, the pushpins and the details
// windows. The map program starts connected; the log starts closed.
struct Stations {
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    FixedClock clock;
    LogFile log{prompts, '.'};
    QAction mnuDatabaseConnect;
    QAction mnuInterfacesMapPoint;
    QAction mnuInterfacesMappointDelay;
    MemoryKepApi kep;
    RecordingPositionRecorder recorder;
    RecordingPushpins pushpins;
    RecordingDetailWindows details;
    StationCore core{clock, log, prompts,
                     StationSwitches{mnuDatabaseConnect, mnuInterfacesMapPoint, mnuInterfacesMappointDelay},
                     '.'};
    LocalTime &localTime = core.localTime();
    StationTable &table = core.table();
    MapOutput &output = core.output();
    StationStore &store = core.store();
    TextBox &text1 = core.Text1();
    TextBox &text2 = core.Text2();
    PacketDecoder &decoder = core.decoder();
    PacketProcessor &processor = core.processor();

    Stations()
    {
        for (QAction *action : {&mnuDatabaseConnect, &mnuInterfacesMapPoint, &mnuInterfacesMappointDelay})
            action->setCheckable(true);
        core.setKepApi(&kep);
        output.setKepConnected(true);
        core.setMapPointOutput(&pushpins);
        core.setDetailWindows(&details);
        core.setRecorder(&recorder);
        log.setFileName(dir.filePath(QStringLiteral("kepaprs.txt")));
    }

    // The local date-time number and bias of "now" worked out apart from the code under test.
    static double LocalNow()
    {
        return ToDateNumber(QDateTime(QDate(2024, 7, 14), QTime(14, 34, 56), Qt::UTC));
    }
    static constexpr int kUtcBias = -120;

    void openLog() { log.mnuLogOpen()->trigger(); }
    QByteArray logText() const
    {
        QFile file(log.fileName());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    void process(std::string line, std::string_view source = "TNC", double stamp = 0, int zoneMinutes = 0)
    {
        processor.processLine(line, source, stamp, zoneMinutes);
    }
    // A position as the map-click and filter callers store one.
    std::int32_t storeAt(std::string_view name, double latitude, double longitude,
                         std::uint32_t color = RGB(255, 255, 0), std::string_view source = "KepAPRS",
                         std::string_view description = "\r\nA station\r\n")
    {
        return store.storePosition(name, 0, {latitude, longitude, 100, 5, 90, LocalNow(), kUtcBias},
                                   description, source, name, color);
    }
    const StationRow &row(std::string_view name)
    {
        static const StationRow missing;
        const std::int32_t number = table.FindStationRow(name);
        if (number == 0) {
            ADD_FAILURE() << "no row for " << name;
            return missing;
        }
        return table.row(number);
    }
    // The calls of one kind made to the map program, in order.
    std::vector<std::string> calls(std::string_view prefix) const
    {
        std::vector<std::string> found;
        for (const std::string &call : kep.calls())
            if (call.starts_with(prefix))
                found.push_back(call);
        return found;
    }
};

} // namespace kepaprs::testing
