/*
 * Puts the scene on screen and turns pointer, wheel and key input into changes of the explorer's
 * MapView, reporting each move through viewMoved. Painting is done by MapRenderer. The explorer's
 * changed signal goes through a FramePacer whose callback calls update(), while backgroundChanged
 * drops the renderer's background and repaints at once. A press becomes a drag only after
 * kDragThreshold pixels. A release that was no drag picks a waypoint, shows its description and
 * tells the explorer; while that description is open the widget filters every application event to
 * close it.
 */
#include "map/mapwidget.h"

#include "base/latin1.h"
#include "map/kepexplorer.h"

#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>

namespace kepaprs {

namespace {

constexpr double kPickRadius = 9; // pixels around a symbol that still count as a click on it

// Rich text shared by the hover tool-tip and the click description. Escaping comes before CRLF
// becomes <br>, so markup in a station's own text shows as typed. The altitude is given in whole
// feet unless it is the -777 marker.
QString DescriptionText(const MapScene::Waypoint &waypoint)
{
    QString text = QStringLiteral("<b>%1</b>").arg(Latin1(waypoint.name).toHtmlEscaped());
    if (!waypoint.description.empty())
        text += QStringLiteral("<br>") + Latin1(waypoint.description)
                                             .toHtmlEscaped()
                                             .replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
    text += QStringLiteral("<br>") + MapRenderer::formatPosition(waypoint.position);
    if (waypoint.altitude != -777)
        text += QStringLiteral("<br>%1 ft").arg(waypoint.altitude, 0, 'f', 0);
    return text;
}

} // namespace

MapWidget::MapWidget(KepExplorer &explorer, QWidget *parent)
    : QWidget(parent), m_explorer(explorer),
      m_renderer(explorer.scene(), explorer.baseMap(), &explorer.tiles()),
      m_repaint([this] { update(); }, kRepaintIntervalMs)
{
    setObjectName(QStringLiteral("map"));
    m_renderer.setClock(&explorer.clock());
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Qt erases nothing before painting, so the renderer has to cover every pixel.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(200, 150);
    connect(&explorer, &KepExplorer::changed, &m_repaint, &FramePacer::request);
    connect(&explorer, &KepExplorer::backgroundChanged, this, [this] {
        m_renderer.invalidateBackground();
        update();
    });
}

void MapWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Read at each paint, so toggling the action shows from the next repaint.
    m_renderer.setSymbolsShown(m_explorer.mapSymbols()->isChecked());
    // m_pointer is empty once the pointer has left the widget.
    m_renderer.paint(painter, m_explorer.view(), m_pointer);
}

void MapWidget::resizeEvent(QResizeEvent *event)
{
    // The view's size follows the widget before the next paint, so screen conversions match what
    // is drawn.
    m_explorer.view().setSize(event->size());
    QWidget::resizeEvent(event);
}

void MapWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // m_pressAt being set marks a left press in progress; other buttons never start a drag.
    m_pressAt = event->position();
    m_lastDrag = event->position();
    m_dragging = false;
}

void MapWidget::mouseMoveEvent(QMouseEvent *event)
{
    m_pointer = event->position();
    if (m_pressAt && (event->buttons() & Qt::LeftButton)) {
        const QPointF moved = event->position() - *m_pressAt;
        // Counts moved pixels across both axes: 2 right and 2 down reach the threshold of 4. The
        // first pan measures from m_lastDrag, still the press point, so the pixels crossed before
        // the drag began are not lost.
        if (!m_dragging && std::abs(moved.x()) + std::abs(moved.y()) >= kDragThreshold)
            m_dragging = true;
        if (m_dragging) {
            m_explorer.view().panBy(event->position() - m_lastDrag);
            m_explorer.viewMoved();
            m_lastDrag = event->position();
            setCursor(Qt::ClosedHandCursor);
        }
    }
    // Repaints on every move, so the renderer follows the pointer.
    update();
}

void MapWidget::mouseReleaseEvent(QMouseEvent *event)
{
    // A release whose press was never seen here is ignored.
    if (event->button() != Qt::LeftButton || !m_pressAt)
        return;
    const bool click = !m_dragging;
    m_pressAt.reset();
    m_dragging = false;
    unsetCursor();
    if (!click)
        return;
    const MapScene::Waypoint *waypoint =
        m_explorer.scene().waypointAt(m_explorer.view(), event->position(), kPickRadius);
    if (waypoint == nullptr)
        return;
    const std::string name = waypoint->name; // the program may replace the waypoint while told
    showDescription(*waypoint, event->position().toPoint());
    m_explorer.waypointClicked(name);
}

void MapWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_explorer.mapDoubleClicked(m_explorer.view().toGeo(event->position()));
}

void MapWidget::wheelEvent(QWheelEvent *event)
{
    // 120 units make one notch; a touchpad's 60 gives half a notch, 0.25 levels.
    const double notches = event->angleDelta().y() / 120.0;
    if (notches == 0)
        return;
    m_explorer.view().zoomAround(event->position(), notches * kWheelStep);
    m_explorer.viewMoved();
    update();
}

void MapWidget::keyPressEvent(QKeyEvent *event)
{
    MapView &view = m_explorer.view();
    const QPointF middle(width() / 2.0, height() / 2.0);
    switch (event->key()) {
    case Qt::Key_Left:
        // panBy moves the content the way a drag would, so Left moves the content right and shows
        // more to the west.
        view.panBy(QPointF(kPanStep, 0));
        break;
    case Qt::Key_Right:
        view.panBy(QPointF(-kPanStep, 0));
        break;
    case Qt::Key_Up:
        view.panBy(QPointF(0, kPanStep));
        break;
    case Qt::Key_Down:
        view.panBy(QPointF(0, -kPanStep));
        break;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        view.zoomAround(middle, 1);
        break;
    case Qt::Key_Minus:
        view.zoomAround(middle, -1);
        break;
    case Qt::Key_Home:
        m_explorer.zoomToAllStations();
        break;
    default:
        // Other keys go to QWidget and skip viewMoved and the repaint.
        QWidget::keyPressEvent(event);
        return;
    }
    m_explorer.viewMoved();
    update();
}

void MapWidget::leaveEvent(QEvent *event)
{
    m_pointer.reset();
    update();
    QWidget::leaveEvent(event);
}

bool MapWidget::event(QEvent *event)
{
    // Returns true whether or not a waypoint was found, so QWidget's own tool-tip handling never
    // runs.
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        const MapScene::Waypoint *waypoint =
            m_explorer.scene().waypointAt(m_explorer.view(), help->pos(), kPickRadius);
        if (waypoint != nullptr)
            QToolTip::showText(help->globalPos(), DescriptionText(*waypoint), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

void MapWidget::showDescription(const MapScene::Waypoint &waypoint, QPoint at)
{
    // One description at a time; closing also removes the filter before it is installed again.
    closeDescription();
    // Not a Qt::Popup: the program answers the same click with a pop-up menu, and of two popups
    // the one left when the menu closes takes the pointer and keyboard grab back and keeps it.
    // This window grabs nothing and takes no focus; the map closes it on the next press, key or
    // wheel turn anywhere in the program, and when a pop-up menu closes (see eventFilter).
    auto *popup = new QLabel(DescriptionText(waypoint), this, Qt::ToolTip);
    popup->setObjectName(QStringLiteral("description"));
    // Deleted when closed, and the QPointer in m_popup then turns null.
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setAttribute(Qt::WA_ShowWithoutActivating);
    popup->setTextFormat(Qt::RichText);
    popup->setMargin(8);
    popup->setFrameShape(QFrame::Box);
    popup->setWordWrap(true);
    popup->setMaximumWidth(360);
    // Global coordinates, since a Qt::ToolTip label is a window of its own; 12 pixels below and
    // right of the click.
    popup->move(mapToGlobal(at + QPoint(12, 12)));
    popup->show();
    m_popup = popup;
    // Watched only while the description is up.
    qApp->installEventFilter(this);
}

void MapWidget::closeDescription()
{
    qApp->removeEventFilter(this);
    if (m_popup)
        m_popup->close();
    m_popup.clear();
}

bool MapWidget::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::Wheel:
    case QEvent::ApplicationDeactivate:
        closeDescription();
        break;
    case QEvent::Hide:
        // The station's menu went, however it was left.
        if (watched->isWidgetType() && static_cast<QWidget *>(watched)->windowType() == Qt::Popup)
            closeDescription();
        break;
    default:
        break;
    }
    // Closing swallows nothing: the press that closes the description still reaches its target.
    return QWidget::eventFilter(watched, event);
}

void MapWidget::hideEvent(QHideEvent *event)
{
    // The description goes when the map is hidden.
    closeDescription();
    QWidget::hideEvent(event);
}

} // namespace kepaprs
