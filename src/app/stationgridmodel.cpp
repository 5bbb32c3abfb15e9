#include "app/stationgridmodel.h"

namespace kepaprs {

StationGridModel::StationGridModel(QAbstractItemModel &table, QObject *parent)
    : QAbstractTableModel(parent), m_table(table), m_frame([this] { takeInNewRows(); }),
      m_shownRows(table.rowCount())
{
    connect(&table, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) { rowsArrived(first, last); });
    connect(&table, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles) {
                if (topLeft.row() >= m_shownRows)
                    return; // shown with its row
                emit dataChanged(index(topLeft.row(), topLeft.column()),
                                 index(std::min(bottomRight.row(), m_shownRows - 1), bottomRight.column()),
                                 roles);
            });
    connect(&table, &QAbstractItemModel::headerDataChanged, this, &QAbstractItemModel::headerDataChanged);
    connect(&table, &QAbstractItemModel::layoutAboutToBeChanged, this,
            &StationGridModel::layoutAboutToChange);
    connect(&table, &QAbstractItemModel::layoutChanged, this, &StationGridModel::layoutChangedInTable);
    // Rows that go are a fresh start for the grid too.
    const auto begin = [this] { beginResetModel(); };
    const auto end = [this] {
        m_shownRows = m_table.rowCount();
        endResetModel();
    };
    connect(&table, &QAbstractItemModel::modelAboutToBeReset, this, begin);
    connect(&table, &QAbstractItemModel::modelReset, this, end);
    connect(&table, &QAbstractItemModel::rowsAboutToBeRemoved, this, begin);
    connect(&table, &QAbstractItemModel::rowsRemoved, this, end);
}

int StationGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_shownRows;
}

int StationGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_table.columnCount();
}

QModelIndex StationGridModel::tableIndex(const QModelIndex &index) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    return m_table.index(index.row(), index.column());
}

QVariant StationGridModel::data(const QModelIndex &index, int role) const
{
    return m_table.data(tableIndex(index), role);
}

bool StationGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const QModelIndex cell = tableIndex(index);
    return cell.isValid() && m_table.setData(cell, value, role);
}

Qt::ItemFlags StationGridModel::flags(const QModelIndex &index) const
{
    return m_table.flags(tableIndex(index));
}

QVariant StationGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return m_table.headerData(section, orientation, role);
}

void StationGridModel::rowsArrived(int first, int last)
{
    if (first >= m_shownRows) {
        m_frame.request();
        return;
    }
    // Not at the end: the grid's rows must stay the table's rows.
    beginInsertRows({}, first, last);
    m_shownRows += last - first + 1;
    endInsertRows();
}

void StationGridModel::takeInNewRows()
{
    const int rows = m_table.rowCount();
    if (rows <= m_shownRows)
        return;
    beginInsertRows({}, m_shownRows, rows - 1);
    m_shownRows = rows;
    endInsertRows();
}

void StationGridModel::layoutAboutToChange()
{
    // A sort takes every row along, the new ones too.
    takeInNewRows();
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    m_before = persistentIndexList();
    m_beforeInTable.clear();
    for (const QModelIndex &index : m_before)
        m_beforeInTable.append(QPersistentModelIndex(m_table.index(index.row(), index.column())));
}

void StationGridModel::layoutChangedInTable()
{
    QModelIndexList after;
    after.reserve(m_before.size());
    for (const QPersistentModelIndex &moved : m_beforeInTable)
        after.append(moved.isValid() ? index(moved.row(), moved.column()) : QModelIndex());
    changePersistentIndexList(m_before, after);
    m_before.clear();
    m_beforeInTable.clear();
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

} // namespace kepaprs
