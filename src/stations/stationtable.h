#pragma once

#include "stations/stationrow.h"

#include <QAbstractTableModel>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kepaprs {

class LocalTime;

// The program's memory of every station heard since start, one row per name, shown in the main
// window's grid. Rows are numbered from 1 as everywhere in the program (model row r is station
// row r + 1). Single rows are never deleted; only Clear empties the table.
//
// Lookups go through an index of names folded to upper case, so finding a station costs the
// same with a full internet feed as with ten stations.
class StationTable : public QAbstractTableModel {
    Q_OBJECT
public:
    // `decimalPoint` is the separator numbers are shown with.
    StationTable(const LocalTime &localTime, char decimalPoint, QObject *parent = nullptr);

    // The number of the last data row.
    std::int32_t count() const { return static_cast<std::int32_t>(m_rows.size()); }
    StationRow &row(std::int32_t row) { return m_rows[static_cast<std::size_t>(row - 1)]; }
    const StationRow &row(std::int32_t row) const { return m_rows[static_cast<std::size_t>(row - 1)]; }

    // The row whose Name equals the callsign ignoring letter case, 0 when there is none.
    std::int32_t FindStationRow(std::string_view callsign) const;
    // Starts fetching the index entry of a name that is about to be looked up, and later, once
    // that entry has had time to arrive, the row and the texts it points to. With a full feed the
    // index and the rows are far larger than the caches; asking early lets the memory work while
    // the caller decodes the line and composes the station's texts.
    void PrefetchName(std::string_view callsign) const;
    void PrefetchNamedRow(std::string_view callsign) const;
    // Adds a row at the end with this name (KepExplorer ID 0, everything else empty) and returns
    // its number. The caller makes sure no row has the name yet.
    std::int32_t AddRow(std::string_view name);
    // Gives an existing row the letter case of the latest report.
    void SetName(std::int32_t row, std::string_view name);
    // Tells the views that cells of a row changed.
    void RowChanged(std::int32_t row);
    void CellChanged(std::int32_t row, int column);
    // Empties the table.
    void Clear();

    // A click on a column header: sorts the rows themselves by that column. Clicking the column of
    // the previous sort again reverses the order; another column keeps the direction.
    void HeaderClicked(int column);
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Ticking or clearing a Monitor or Track box; anything else is read-only.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // The text a cell shows, for columns 1 to 19.
    QString CellText(std::int32_t row, int column) const;

signals:
    // A check-box cell was clicked (column 2 or 3, row from 1); its value is already changed.
    void ButtonClicked(int column, std::int32_t row);

private:
    // The name index: open addressing over row numbers, so a lookup costs one probe in the usual
    // case and no copy of the name.
    struct Slot {
        std::uint32_t hash = 0;
        std::int32_t row = 0;        // 0: empty
        const char *texts = nullptr; // where the row's texts were last seen, for prefetching
    };
    void indexRow(std::int32_t row);
    template <typename Match> const Slot *probe(std::uint32_t hash, Match match) const;
    Slot *slotOf(std::int32_t row);
    bool watched() const { return m_dataChangedReceivers > 0; }
    void connectNotify(const QMetaMethod &signal) override;
    void disconnectNotify(const QMetaMethod &signal) override;
    void rebuildIndex();

    const LocalTime &m_localTime;
    char m_decimalPoint;
    std::vector<StationRow> m_rows;
    std::vector<Slot> m_slots; // a power of two, at most half full
    int m_dataChangedReceivers = 0;
    int m_sortColumn = 0;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};

} // namespace kepaprs
