/*
 * Holds every station as a StationRow in `m_rows`, with a StationIndex built over that vector for
 * name lookup. Every change that moves rows (appending, compacting, sorting, clearing) updates or
 * rebuilds the index. The program numbers rows and columns from 1 while Qt counts from 0, so each
 * crossing converts with `- 1` or `+ 1`. Views read through data and headerData, and check boxes
 * are written through setData, which then emits ButtonClicked. dataChanged from RowChanged and
 * CellChanged goes out only while someone is connected, which connectNotify and disconnectNotify
 * count. Sorting reorders the rows themselves and moves persistent indexes with them.
 */
#include "stations/stationtable.h"

#include "base/latin1.h"
#include "base/numbertext.h"
#include "stations/localtime.h"
#include "stations/namefold.h"

#include <QColor>
#include <QFont>
#include <QMetaMethod>

#include <algorithm>
#include <numeric>

namespace kepaprs {

// Indexed by column number from 1; entry 0 is blank so that kColumnCaptions[ColX] is column X's
// caption, and headerData reads section + 1.
const char *const kColumnCaptions[kColumnCount + 1] = {
    "",           "KepExplorer ID", "Monitor", "Track",   "Name",   "Symbol Number", "Latitude",
    "Longitude",  "Altitude",       "Speed",   "Heading", "Status", "Description",   "Last Updated",
    "DateSerial", "Data Source",    "Line",    "Detail",  "Color",  "MapPoint ID",
};

namespace {

// Monitor and Track are not listed: CellText shows them as "1" or "0" itself, and HeaderClicked
// adds them to the numeric sort.
bool IsNumericColumn(int column)
{
    switch (column) {
    case ColKepExplorerId:
    case ColSymbolNumber:
    case ColLatitude:
    case ColLongitude:
    case ColAltitude:
    case ColSpeed:
    case ColHeading:
    case ColLastUpdated:
    case ColDateSerial:
    case ColDetail:
    case ColColor:
        return true;
    default:
        return false;
    }
}

// The check boxes give 0 or 1, a row without a symbol number sorts as 0, and text columns give 0.
double NumberOf(const StationRow &row, int column)
{
    switch (column) {
    case ColKepExplorerId:
        return row.kepExplorerId;
    case ColMonitor:
        return row.monitor;
    case ColTrack:
        return row.track;
    case ColSymbolNumber:
        return row.hasSymbolNumber ? row.symbolNumber : 0;
    case ColLatitude:
        return row.latitude;
    case ColLongitude:
        return row.longitude;
    case ColAltitude:
        return row.altitude;
    case ColSpeed:
        return row.speed;
    case ColHeading:
        return row.heading;
    case ColLastUpdated:
        return row.lastUpdated;
    case ColDateSerial:
        return row.dateSerial;
    case ColDetail:
        return row.detail;
    case ColColor:
        return row.color;
    default:
        return 0;
    }
}

// MapPoint ID is never written by the program: it reads as empty.
std::string_view TextOf(const StationRow &row, int column)
{
    switch (column) {
    case ColName:
        return row.name;
    case ColStatus:
        return row.status;
    case ColDescription:
        return row.description();
    case ColDataSource:
        return row.dataSource;
    case ColLine:
        return row.line();
    default:
        return {};
    }
}

// Extra characters reserved when setTexts allocates a new text block.
constexpr std::size_t kTextsSlack = 24;

// Compares byte by byte after UpperByte, using unsigned byte values; a shorter prefix sorts first.
// Example: "abc" equals "ABC", and "ab" sorts before "ABC".
int CompareText(std::string_view a, std::string_view b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(UpperByte(a[i]));
        const auto y = static_cast<unsigned char>(UpperByte(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

} // namespace

// The description and the line sit back to back in one string, and `m_descriptionSize` marks where
// the line starts.
void StationRow::setTexts(std::string_view description, std::string_view line)
{
    const std::size_t size = description.size() + line.size();
    // Views that point into `m_texts` itself would be overwritten by assign. They force a fresh
    // block, and the old block stays alive until the swap.
    const auto inside = [this](std::string_view text) {
        return !text.empty() && text.data() >= m_texts.data() &&
               text.data() < m_texts.data() + m_texts.size();
    };
    if (size > m_texts.capacity() || inside(description) || inside(line)) {
        // A fresh block with a little room: the next report of a station is often a few
        // characters longer, and growing in place would double the block.
        std::string fresh;
        // Example: 40 characters into a 30-character capacity reserves 64.
        fresh.reserve(size + kTextsSlack);
        fresh.append(description).append(line);
        m_texts.swap(fresh);
    } else {
        // Fits and is not self-referencing: the existing allocation is reused.
        m_texts.assign(description).append(line);
    }
    m_descriptionSize = description.size();
}

StationTable::StationTable(const LocalTime &localTime, char decimalPoint, QObject *parent)
    : QAbstractTableModel(parent), m_localTime(localTime), m_decimalPoint(decimalPoint)
{
}

// The model row is number - 1. The index learns of the row before endInsertRows, so views reacting
// to the insert can already find it.
std::int32_t StationTable::AddRow(std::string_view name)
{
    const auto number = count() + 1;
    beginInsertRows({}, number - 1, number - 1);
    StationRow &added = m_rows.emplace_back();
    added.name.assign(name);
    m_index.added(number);
    endInsertRows();
    return number;
}

// No view or index is told here; storePosition follows with RowChanged.
void StationTable::SetName(std::int32_t number, std::string_view name)
{
    row(number).name.assign(name);
}

// Without a view, a full feed would spend a good part of its time announcing changes to no one.
void StationTable::connectNotify(const QMetaMethod &signal)
{
    // Counts connections to dataChanged only; other signals are ignored.
    if (signal == QMetaMethod::fromSignal(&QAbstractItemModel::dataChanged))
        ++m_dataChangedReceivers;
}

void StationTable::disconnectNotify(const QMetaMethod &signal)
{
    // An invalid method stands for a disconnection of everything.
    if (!signal.isValid())
        m_dataChangedReceivers = 0;
    else if (signal == QMetaMethod::fromSignal(&QAbstractItemModel::dataChanged) &&
             m_dataChangedReceivers > 0)
        --m_dataChangedReceivers;
}

// The index hears of every changed row even when no view listens, since setTexts may have moved
// the row's text block; only the signal is skipped. The range spans model columns 0 to
// kColumnCount - 1.
void StationTable::RowChanged(std::int32_t number)
{
    m_index.textsMoved(number);
    if (watched())
        emit dataChanged(index(number - 1, 0), index(number - 1, kColumnCount - 1));
}

void StationTable::CellChanged(std::int32_t number, int column)
{
    if (!watched())
        return;
    // Column numbers from 1 become model columns from 0.
    const QModelIndex cell = index(number - 1, column - 1);
    emit dataChanged(cell, cell);
    // The colour shows beside the name too.
    if (column == ColColor) {
        const QModelIndex name = index(number - 1, ColName - 1);
        // Only the decoration role is named, so views refresh just the swatch beside the name.
        emit dataChanged(name, name, {Qt::DecorationRole});
    }
}

void StationTable::Clear()
{
    beginResetModel();
    m_rows.clear();
    // The index is rebuilt over the now empty vector between the reset's begin and end.
    m_index.rebuild();
    endResetModel();
}

void StationTable::RemoveRows(const std::vector<bool> &remove)
{
    // The removed rows lie anywhere: one pass that closes the gaps costs less than a model
    // change for each of them.
    beginResetModel();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        // Entries past the end of `remove` count as false, so those rows are kept.
        if (i < remove.size() && remove[i])
            continue;
        // Example: remove {false, true, false} moves row 3 into slot 2 and leaves 2 rows.
        if (kept != i)
            m_rows[kept] = std::move(m_rows[i]);
        ++kept;
    }
    m_rows.resize(kept);
    // Row numbers changed, so the index is rebuilt before views reload.
    m_index.rebuild();
    endResetModel();
}

void StationTable::HeaderClicked(int column)
{
    if (column < 1 || column > kColumnCount)
        return;
    // The same column flips the direction; a new column keeps the current one.
    if (column == m_sortColumn)
        m_sortOrder = m_sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    m_sortColumn = column;

    std::vector<std::size_t> order(m_rows.size());
    std::iota(order.begin(), order.end(), 0);
    // The check-box columns sort as 0 and 1.
    const bool numeric = IsNumericColumn(column) || column == ColMonitor || column == ColTrack;
    const bool descending = m_sortOrder == Qt::DescendingOrder;
    // Descending swaps the operands rather than inverting the result, so rows with equal keys keep
    // their current order in both directions.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const StationRow &x = m_rows[descending ? b : a];
        const StationRow &y = m_rows[descending ? a : b];
        if (numeric)
            return NumberOf(x, column) < NumberOf(y, column);
        return CompareText(TextOf(x, column), TextOf(y, column)) < 0;
    });

    // Views are warned before any row moves, and persistent indexes are read while they still
    // point at the old positions.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<std::size_t> newPosition(m_rows.size());
    std::vector<StationRow> sorted;
    sorted.reserve(m_rows.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        // `newPosition` maps each old vector slot to its slot after sorting.
        newPosition[order[i]] = i;
        sorted.push_back(std::move(m_rows[order[i]]));
    }
    m_rows = std::move(sorted);
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex &old : before)
        after.append(index(static_cast<int>(newPosition[static_cast<std::size_t>(old.row())]), old.column()));
    changePersistentIndexList(before, after);
    // The index is rebuilt before layoutChanged, so lookups made while views react already find
    // the new positions.
    m_index.rebuild();
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int StationTable::rowCount(const QModelIndex &parent) const
{
    // A flat table: any valid parent has no children.
    return parent.isValid() ? 0 : count();
}

int StationTable::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QString StationTable::CellText(std::int32_t number, int column) const
{
    const StationRow &r = row(number);
    std::string text;
    switch (column) {
    case ColMonitor:
        // Check boxes read as "1" or "0" in text.
        return r.monitor ? QStringLiteral("1") : QStringLiteral("0");
    case ColTrack:
        return r.track ? QStringLiteral("1") : QStringLiteral("0");
    case ColSymbolNumber:
        // A row never given a symbol number shows an empty cell, not 0.
        if (!r.hasSymbolNumber)
            return {};
        break;
    case ColDetail:
        // A detail of 0 stands for no window and shows empty.
        if (r.detail == 0)
            return {};
        break;
    case ColLastUpdated:
        return m_localTime.GeneralDate(r.lastUpdated) + QStringLiteral(" Local");
    default:
        // Text columns return their text. MapPoint ID is neither numeric nor known to TextOf, so
        // it reads as empty. Numeric columns fall through to the formatting below.
        if (!IsNumericColumn(column))
            return Latin1(TextOf(r, column));
    }
    // Formatted with the separator given to the constructor.
    AppendGeneralNumber(text, NumberOf(r, column), m_decimalPoint);
    return Latin1(text);
}

void StationTable::setOwnCallsign(std::string callsign)
{
    // A change of letter case alone redraws nothing and keeps the stored spelling.
    if (EqualFolded(callsign, m_ownCallsign))
        return;
    // Both the row that was the user's and the one that is now are drawn again.
    const auto redraw = [this](std::string_view name) {
        // Emitted whether or not a view listens; a callsign with no row is skipped.
        if (const std::int32_t number = FindStationRow(name); number > 0)
            emit dataChanged(index(number - 1, ColName - 1), index(number - 1, ColName - 1));
    };
    // The old row is redrawn before the name changes and the new row after, so both lose or gain
    // the bold.
    redraw(m_ownCallsign);
    m_ownCallsign = std::move(callsign);
    redraw(m_ownCallsign);
}

bool StationTable::isOwn(const StationRow &row) const
{
    // An empty own callsign matches no row.
    return !m_ownCallsign.empty() && EqualFolded(row.name, m_ownCallsign);
}

QVariant StationTable::data(const QModelIndex &index, int role) const
{
    // Invalid indexes or child indexes get nothing back.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const std::int32_t number = index.row() + 1;
    const int column = index.column() + 1;
    const StationRow &r = row(number);
    const bool checkBox = column == ColMonitor || column == ColTrack;
    switch (role) {
    case Qt::DisplayRole:
        // Check-box cells show only their state, not "1" or "0".
        if (checkBox)
            return {};
        // A grid cell shows one line; the description's line breaks become blanks there.
        if (column == ColDescription)
            return CellText(number, column).simplified();
        // Without a units callback, altitude and speed show the cell text in feet and knots.
        if (m_units && (column == ColAltitude || column == ColSpeed)) {
            const Units units(m_units());
            return column == ColAltitude ? units.altitudeFromFeet(r.altitude) : units.speedFromKnots(r.speed);
        }
        return CellText(number, column);
    case Qt::CheckStateRole:
        if (!checkBox)
            return {};
        return (column == ColMonitor ? r.monitor : r.track) ? Qt::Checked : Qt::Unchecked;
    case Qt::BackgroundRole:
    case Qt::DecorationRole:
        // The colour swatch in the Color column, and beside the name so the grid shows it at once.
        if ((role == Qt::BackgroundRole && column != ColColor) ||
            (role == Qt::DecorationRole && column != ColName))
            return {};
        // The low byte is red, then green, then blue. Example: 0x00FAAA0A gives red 10, green 170,
        // blue 250.
        return QColor(static_cast<int>(r.color & 0xFF), static_cast<int>((r.color >> 8) & 0xFF),
                      static_cast<int>((r.color >> 16) & 0xFF));
    case SymbolRole:
        if (column != ColName || r.symbolTable == 0)
            return {};
        // Example: table character '/' (47) and code '>' (62) give 47 * 256 + 62 = 12094.
        return static_cast<int>(static_cast<unsigned char>(r.symbolTable)) * 256 +
               static_cast<unsigned char>(r.symbolCode);
    case Qt::ToolTipRole:
        if (column == ColName && isOwn(r))
            return QStringLiteral("Your station");
        // The tooltip carries the full text, because the grid shows a description with its line
        // breaks turned into blanks.
        return column == ColDescription || column == ColLine ? QVariant(CellText(number, column))
                                                             : QVariant();
    case Qt::FontRole:
        if (column != ColName || !isOwn(r))
            return {};
        {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
    case Qt::AccessibleDescriptionRole:
        return column == ColName && isOwn(r) ? QVariant(QStringLiteral("your station")) : QVariant();
    default:
        return {};
    }
}

QVariant StationTable::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    if (section < 0 || section >= kColumnCount)
        return {};
    return QString::fromLatin1(kColumnCaptions[section + 1]);
}

Qt::ItemFlags StationTable::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const int column = index.column() + 1;
    // Only the two check-box columns can be ticked, and no cell is editable.
    if (column == ColMonitor || column == ColTrack)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

bool StationTable::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole ||
        !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    const int column = index.column() + 1;
    if (column != ColMonitor && column != ColTrack)
        return false;
    const std::int32_t number = index.row() + 1;
    // Only Qt::Checked ticks; a partially checked state counts as cleared.
    const bool ticked = value.toInt() == Qt::Checked;
    (column == ColMonitor ? row(number).monitor : row(number).track) = ticked;
    emit dataChanged(index, index, {Qt::CheckStateRole});
    // Emitted after the value is stored, which boxClicked relies on.
    emit ButtonClicked(column, number);
    return true;
}

} // namespace kepaprs
