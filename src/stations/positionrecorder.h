#pragma once

#include <cstdint>

namespace kepaprs {

struct StationRow;

// Where StationStore::storePosition records a new position while database recording is on.
class PositionRecorder {
public:
    virtual ~PositionRecorder() = default;
    // `row` has just been filled with the new position. Failures are the recorder's own business.
    virtual void RecordPosition(const StationRow &row) = 0;
};

} // namespace kepaprs
