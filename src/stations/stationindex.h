#pragma once

#include "stations/stationrow.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace kepaprs {

// The table's index of names folded to upper case, so that finding a station costs the same
// with a full internet feed as with ten stations: open addressing over row numbers, one probe in
// the usual case and no copy of the name. It reads names from the rows it indexes.
class StationIndex {
public:
    explicit StationIndex(const std::vector<StationRow> &rows) : m_rows(rows) {}

    // The row whose name equals `name` ignoring letter case, 0 when there is none.
    std::int32_t find(std::string_view name) const;
    // The row `number` was added at the end of the rows.
    void added(std::int32_t number);
    // The row's texts moved; later prefetches should fetch them where they are now.
    void textsMoved(std::int32_t number);
    // Rows were reordered or removed.
    void rebuild();

    // Starts fetching the index entry of a name that is about to be looked up, and later, once
    // that entry has had time to arrive, the row and the texts it points to. With a full feed the
    // index and the rows are far larger than the caches; asking early lets the memory work while
    // the caller decodes the line and composes the station's texts.
    void prefetchName(std::string_view name) const;
    void prefetchNamedRow(std::string_view name) const;

private:
    struct Slot {
        std::uint32_t hash = 0;
        std::int32_t row = 0;        // 0: empty
        const char *texts = nullptr; // where the row's texts were last seen, for prefetching
    };
    template <typename Match> const Slot *probe(std::uint32_t hash, Match match) const;
    const StationRow &row(std::int32_t number) const { return m_rows[static_cast<std::size_t>(number - 1)]; }
    void insert(std::int32_t number);

    const std::vector<StationRow> &m_rows;
    std::vector<Slot> m_slots; // a power of two, at most half full
};

} // namespace kepaprs
