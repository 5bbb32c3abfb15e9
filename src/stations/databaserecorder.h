#pragma once

#include "recording/positiondatabase.h"
#include "stations/positionrecorder.h"
#include "stations/stationrow.h"

namespace kepaprs {

// Records what StoreStation stored into the position database: the row's name, position, motion,
// UTC time, data source and the line as received.
class DatabaseRecorder : public PositionRecorder {
public:
    explicit DatabaseRecorder(PositionDatabase &database) : m_database(database) {}
    void RecordPosition(const StationRow &row) override
    {
        m_database.record(row.name, row.latitude, row.longitude, row.altitude, row.speed, row.heading,
                          row.dateSerial, row.dataSource, row.line());
    }

private:
    PositionDatabase &m_database;
};

} // namespace kepaprs
