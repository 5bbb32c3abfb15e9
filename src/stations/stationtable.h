#pragma once

#include "base/units.h"
#include "stations/stationindex.h"
#include "stations/stationrow.h"

#include <QAbstractTableModel>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kepaprs {

class LocalTime;

// The program's memory of every station heard since start, one row per name, shown in the main
// window's grid. Rows are numbered from 1 as everywhere in the program (model row r is station
// row r + 1). Rows are removed only when the table is full (StationStore) or cleared.
class StationTable : public QAbstractTableModel {
    Q_OBJECT
public:
    // Beside the name: the APRS symbol as table character times 256 plus code character, 0 for none.
    static constexpr int SymbolRole = Qt::UserRole + 1;

    // `decimalPoint` is the separator numbers are shown with.
    StationTable(const LocalTime &localTime, char decimalPoint, QObject *parent = nullptr);

    // The units the grid shows altitude and speed in (the cells' texts stay feet and knots).
    void setUnits(std::function<UnitSystem()> units) { m_units = std::move(units); }

    // The user's own station (the login callsign): its name is shown in bold and said to be the
    // user's. Empty: none.
    void setOwnCallsign(std::string callsign);
    bool isOwn(const StationRow &row) const;

    // The number of the last data row.
    std::int32_t count() const { return static_cast<std::int32_t>(m_rows.size()); }
    StationRow &row(std::int32_t row) { return m_rows[static_cast<std::size_t>(row - 1)]; }
    const StationRow &row(std::int32_t row) const { return m_rows[static_cast<std::size_t>(row - 1)]; }

    // The row whose Name equals the callsign ignoring letter case, 0 when there is none.
    std::int32_t FindStationRow(std::string_view callsign) const { return m_index.find(callsign); }
    // See StationIndex: the index entry first, the row and its texts a little later.
    void PrefetchName(std::string_view callsign) const { m_index.prefetchName(callsign); }
    void PrefetchNamedRow(std::string_view callsign) const { m_index.prefetchNamedRow(callsign); }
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
    // Removes the rows whose entry (row number - 1) is true; the others keep their order.
    void RemoveRows(const std::vector<bool> &remove);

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
    bool watched() const { return m_dataChangedReceivers > 0; }
    void connectNotify(const QMetaMethod &signal) override;
    void disconnectNotify(const QMetaMethod &signal) override;

    const LocalTime &m_localTime;
    char m_decimalPoint;
    std::function<UnitSystem()> m_units;
    std::string m_ownCallsign;
    std::vector<StationRow> m_rows;
    StationIndex m_index{m_rows};
    int m_dataChangedReceivers = 0;
    int m_sortColumn = 0;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};

} // namespace kepaprs
