#pragma once

#include "map/maprenderer.h"
#include "stations/framepacer.h"

#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace kepaprs {

class KepExplorer;

// The map itself on screen: drag to pan, the wheel zooms around the pointer, arrow keys pan,
// "+" and "-" zoom, Home frames every station. A click on a station shows its description and
// tells the program; a double-click tells the program where.
class MapWidget : public QWidget {
    Q_OBJECT
public:
    explicit MapWidget(KepExplorer &explorer, QWidget *parent = nullptr);

    // The description of the last station clicked, while it is open: a window that grabs
    // nothing and goes at the next press or key anywhere in the program, or with a pop-up menu.
    QWidget *descriptionPopup() const { return m_popup; }
    MapRenderer &renderer() { return m_renderer; }

    static constexpr int kPanStep = 120;      // pixels per arrow key
    static constexpr double kWheelStep = 0.5; // zoom levels per wheel notch
    static constexpr int kDragThreshold = 4;  // pixels before a press becomes a drag
    // Changes from the program are shown at most this often, however fast reports arrive.
    static constexpr int kRepaintIntervalMs = FramePacer::kFrameMs;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void showDescription(const MapScene::Waypoint &waypoint, QPoint at);
    void closeDescription();

    KepExplorer &m_explorer;
    MapRenderer m_renderer;
    std::optional<QPointF> m_pointer;
    std::optional<QPointF> m_pressAt;
    QPointF m_lastDrag;
    bool m_dragging = false;
    QPointer<QLabel> m_popup;
    FramePacer m_repaint;
};

} // namespace kepaprs
