#include "app/gridcolumns.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QSettings>
#include <QTableView>

namespace kepaprs {

namespace {

// The hidden columns' numbers separated by blanks ("" when every column shows), and
// QHeaderView::saveState.
const QString kHiddenKey = QStringLiteral("grid/hidden");
const QString kLayoutKey = QStringLiteral("grid/header");

QString ColumnList(const std::set<int> &columns)
{
    QStringList numbers;
    for (const int column : columns)
        numbers << QString::number(column);
    return numbers.join(QLatin1Char(' '));
}

} // namespace

GridColumns::GridColumns(QTableView &view, QSettings &store, const std::set<int> &hiddenByDefault)
    : QObject(&view), m_view(view), m_store(store), m_menu(new QMenu(QStringLiteral("Columns"), &view))
{
    m_menu->setObjectName(QStringLiteral("gridColumns"));
    m_menu->setAccessibleName(QStringLiteral("Columns shown"));
    const QAbstractItemModel *model = view.model();
    for (int section = 0; model != nullptr && section < model->columnCount(); ++section) {
        const QString caption = model->headerData(section, Qt::Horizontal).toString();
        auto *action = new QAction(caption, this);
        action->setCheckable(true);
        m_actions.push_back(action);
        connect(action, &QAction::triggered, this,
                [this, section](bool shown) { toggle(section + 1, shown); });
    }
    connect(m_menu, &QMenu::aboutToShow, this, &GridColumns::showMarks);

    QHeaderView *header = view.horizontalHeader();
    header->setSectionsMovable(true);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QWidget::customContextMenuRequested, this,
            [this, header](const QPoint &at) { m_menu->popup(header->viewport()->mapToGlobal(at)); });
    view.installEventFilter(this);
    restore(hiddenByDefault);
    showMarks();
}

void GridColumns::restore(const std::set<int> &hiddenByDefault)
{
    QHeaderView *header = m_view.horizontalHeader();
    const QByteArray layout = m_store.value(kLayoutKey).toByteArray();
    if (!layout.isEmpty())
        header->restoreState(layout);
    m_hidden = hiddenByDefault;
    if (m_store.contains(kHiddenKey)) {
        m_hidden.clear();
        const QStringList numbers =
            m_store.value(kHiddenKey).toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (const QString &number : numbers) {
            bool ok = false;
            const int column = number.toInt(&ok);
            if (ok && column >= 1 && column <= header->count())
                m_hidden.insert(column);
        }
    }
    for (int column = 1; column <= header->count(); ++column)
        m_view.setColumnHidden(column - 1, m_hidden.count(column) > 0);
}

void GridColumns::showMarks()
{
    // In the order the columns are shown; the last column shown cannot go, or the header that
    // brings it back would go with it.
    const QHeaderView *header = m_view.horizontalHeader();
    const int shown = header->count() - header->hiddenSectionCount();
    m_menu->clear();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int section = header->logicalIndex(visual);
        QAction *action = m_actions.at(static_cast<std::size_t>(section));
        const bool visible = !header->isSectionHidden(section);
        action->setChecked(visible);
        action->setEnabled(!(visible && shown == 1));
        m_menu->addAction(action);
    }
}

void GridColumns::toggle(int column, bool shown)
{
    m_view.setColumnHidden(column - 1, !shown);
    if (shown)
        m_hidden.erase(column);
    else
        m_hidden.insert(column);
    m_store.setValue(kHiddenKey, ColumnList(m_hidden));
}

void GridColumns::saveLayout()
{
    m_store.setValue(kLayoutKey, m_view.horizontalHeader()->saveState());
}

bool GridColumns::eventFilter(QObject *watched, QEvent *event)
{
    // The menu key brings the same menu, for a person without a mouse; a right-click on a row
    // reaches the viewport, not here.
    if (watched == &m_view && event->type() == QEvent::ContextMenu &&
        static_cast<QContextMenuEvent *>(event)->reason() == QContextMenuEvent::Keyboard) {
        const QRect current = m_view.visualRect(m_view.currentIndex());
        const QPoint at = current.isValid() ? current.bottomLeft() : QPoint(0, 0);
        m_menu->popup(m_view.viewport()->mapToGlobal(at));
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace kepaprs
