#pragma once

#include "stations/framepacer.h"

#include <QAbstractTableModel>
#include <QList>
#include <QPersistentModelIndex>

namespace kepaprs {

// The station table as the grid sees it. A full feed adds a station every few lines, and each
// new row makes the grid lay itself out and repaint its row numbers and scroll bar; here the rows
// added during a frame reach the grid together at its end. Everything else (cells that change, a
// sort, a reset, the check boxes) passes straight through, row for row: the grid's row n is the
// table's row n. The table only ever appends rows or starts afresh.
class StationGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit StationGridModel(QAbstractItemModel &table, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Shows the rows added since the last frame now.
    void takeInNewRows();

private:
    QModelIndex tableIndex(const QModelIndex &index) const;
    void rowsArrived(int first, int last);
    void layoutAboutToChange();
    void layoutChangedInTable();

    QAbstractItemModel &m_table;
    FramePacer m_frame;
    int m_shownRows = 0;
    // While the table reorders its rows: the grid's persistent indexes, and where they were in it.
    QModelIndexList m_before;
    QList<QPersistentModelIndex> m_beforeInTable;
};

} // namespace kepaprs
