#pragma once

#include "recording/positiondatabase.h"
#include "stations/positionrecorder.h"
#include "stations/stationrow.h"

namespace kepaprs {

// Records what StationStore::storePosition stored into the position database: the row's name, its
// fix (position, motion, UTC time and symbol), data source and the line as received, so a replay
// shows the station as it was heard.
class DatabaseRecorder : public PositionRecorder {
public:
    explicit DatabaseRecorder(PositionDatabase &database) : m_database(database) {}
    void RecordPosition(const StationRow &row) override
    {
        m_database.record({row.name, row.fix(), row.dataSource, row.line()});
    }

private:
    PositionDatabase &m_database;
};

} // namespace kepaprs
