#pragma once

#include "recording/positiondatabase.h"
#include "stations/positionrecorder.h"
#include "stations/stationrow.h"

namespace kepaprs {

// Records what StoreStation stored into the position database: the row's name, position, motion,
// UTC time, data source, the line as received and the symbol, so a replay shows the station as it
// was heard.
class DatabaseRecorder : public PositionRecorder {
public:
    explicit DatabaseRecorder(PositionDatabase &database) : m_database(database) {}
    void RecordPosition(const StationRow &row) override
    {
        m_database.record({row.name, row.latitude, row.longitude, row.altitude, row.speed, row.heading,
                           row.dateSerial, row.dataSource, row.line(), row.symbolTable, row.symbolCode});
    }

private:
    PositionDatabase &m_database;
};

} // namespace kepaprs
