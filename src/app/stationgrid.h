#pragma once

#include "stations/framepacer.h"

#include <QTableView>

#include <vector>

namespace kepaprs {

// The station grid. A full feed changes some row of the table hundreds of times a second, while
// the grid shows a few dozen rows: it repaints a changed row once a frame and only while it is in
// view. New rows (which its model hands over once a frame) are repainted only when they are in
// view too; below the view they move the scroll bar once a second.
//
// A click selects a row (a check box only ticks); a double-click on a row or Enter on the current
// one opens it.
class StationGrid : public QTableView {
    Q_OBJECT
public:
    explicit StationGrid(QWidget *parent = nullptr);

    void setModel(QAbstractItemModel *model) override;
    void doItemsLayout() override;
    void reset() override;

    // Whether a frame is waiting to be shown (changed rows, new rows in view).
    bool framePending() const { return m_frame.pending(); }

    // The width a cell needs to show `text` whole, with a decoration before it when `decorated`.
    int cellWidthFor(const QString &text, bool decorated) const;

signals:
    // 0-based, as the model counts rows.
    void rowOpened(int row);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QList<int> &roles = QList<int>()) override;
    void rowsInserted(const QModelIndex &parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end) override;

private:
    // The rows in view, first and last; first is -1 when none is.
    std::pair<int, int> rowsInView() const;
    void showFrame();

    FramePacer m_frame;
    // The scroll bar and row numbers for rows that arrived below the view.
    static constexpr int kGeometryMs = 1000;
    FramePacer m_geometry;
    int m_firstNewRow = -1; // -1: no rows arrived since the last layout
    // Rows went, moved or were replaced: the next layout is not only for new rows.
    bool m_wholeLayout = false;
    QMetaObject::Connection m_layoutChanged;
    std::vector<int> m_changedRows; // in view when they changed; at most a screenful
};

} // namespace kepaprs
