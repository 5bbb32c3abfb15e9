#include "app/stationgrid.h"

#include "app/swatchdelegate.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyle>

#include <algorithm>

namespace kepaprs {

namespace {

// More changed rows than this in one frame repaint the whole view.
constexpr std::size_t kMostRowsByRow = 64;

// The row numbers. Qt measures up to two hundred of their labels whenever rows arrive, to size the
// header, which a full feed makes several times a second; the numbers' digits are equally wide, so
// the width changes only with the count of digits and is measured again only then.
class RowNumberHeader : public QHeaderView {
public:
    explicit RowNumberHeader(QWidget *parent) : QHeaderView(Qt::Vertical, parent) {}

    QSize sizeHint() const override
    {
        int digits = 0; // none without rows
        for (int rows = count(); rows > 0; rows /= 10)
            ++digits;
        if (digits != m_measuredDigits) {
            m_measured = QHeaderView::sizeHint();
            m_measuredDigits = digits;
        }
        return m_measured;
    }

protected:
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            m_measuredDigits = -1;
        QHeaderView::changeEvent(event);
    }

private:
    mutable QSize m_measured;
    mutable int m_measuredDigits = -1;
};

} // namespace

StationGrid::StationGrid(QWidget *parent)
    : QTableView(parent), m_frame([this] { showFrame(); }),
      m_geometry([this] { updateGeometries(); }, kGeometryMs)
{
    setVerticalHeader(new RowNumberHeader(this));
    setItemDelegate(new SwatchDelegate(this));
    // A double-click on a check box is two clicks on it, not a wish to open the row.
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (!index.flags().testFlag(Qt::ItemIsUserCheckable))
            emit rowOpened(index.row());
    });
}

// Not through QAbstractItemView::activated: a style may activate on a single click.
void StationGrid::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && currentIndex().isValid()) {
        emit rowOpened(currentIndex().row());
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

int StationGrid::cellWidthFor(const QString &text, bool decorated) const
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.text = text;
    option.features |= QStyleOptionViewItem::HasDisplay;
    if (decorated)
        option.features |= QStyleOptionViewItem::HasDecoration;
    const int gridLine = showGrid() ? 1 : 0;
    return style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).width() + gridLine;
}

std::pair<int, int> StationGrid::rowsInView() const
{
    if (model() == nullptr)
        return {-1, -1};
    const int first = rowAt(0);
    int last = rowAt(viewport()->height() - 1);
    if (last < 0)
        last = model()->rowCount() - 1;
    return {first, last};
}

void StationGrid::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &)
{
    if (!isVisible() || m_changedRows.size() > kMostRowsByRow)
        return;
    const auto [first, last] = rowsInView();
    if (first < 0 || bottomRight.row() < first || topLeft.row() > last)
        return;
    for (int row = std::max(first, topLeft.row()); row <= std::min(last, bottomRight.row()); ++row)
        if (std::find(m_changedRows.begin(), m_changedRows.end(), row) == m_changedRows.end())
            m_changedRows.push_back(row);
    m_frame.request();
}

void StationGrid::rowsInserted(const QModelIndex &parent, int start, int end)
{
    m_firstNewRow = m_firstNewRow < 0 ? start : std::min(m_firstNewRow, start);
    QTableView::rowsInserted(parent, start, end);
}

void StationGrid::setModel(QAbstractItemModel *model)
{
    disconnect(m_layoutChanged);
    QTableView::setModel(model);
    if (model != nullptr)
        m_layoutChanged =
            connect(model, &QAbstractItemModel::layoutChanged, this, [this] { m_wholeLayout = true; });
}

void StationGrid::reset()
{
    m_wholeLayout = true;
    QTableView::reset();
}

void StationGrid::rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end)
{
    m_wholeLayout = true;
    QTableView::rowsAboutToBeRemoved(parent, start, end);
}

void StationGrid::doItemsLayout()
{
    const bool onlyNewRows = m_firstNewRow >= 0 && !m_wholeLayout;
    const int firstNew = m_firstNewRow;
    m_firstNewRow = -1;
    m_wholeLayout = false;
    if (!onlyNewRows) {
        QTableView::doItemsLayout();
        return;
    }
    // Rows added below the view change only the scroll bar and perhaps the row numbers' width, and
    // those catch up once a second: repainting the scroll bar for every frame of new stations cost
    // more than the rows. Rows added in view are shown at once.
    const int last = rowsInView().second;
    if (last >= 0 && firstNew > last) {
        m_geometry.request();
        return;
    }
    updateGeometries();
    viewport()->update();
}

void StationGrid::showFrame()
{
    if (m_changedRows.size() > kMostRowsByRow) {
        viewport()->update();
    } else {
        const int rows = model() != nullptr ? model()->rowCount() : 0;
        for (const int row : m_changedRows)
            if (row < rows && !isRowHidden(row))
                viewport()->update(QRect(0, rowViewportPosition(row), viewport()->width(), rowHeight(row)));
    }
    m_changedRows.clear();
}

} // namespace kepaprs
