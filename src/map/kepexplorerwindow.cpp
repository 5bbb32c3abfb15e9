/*
 * Lays out the explorer's window: a row of buttons above the MapWidget, which takes the stretch,
 * and a red status label below it that shows only while the explorer has a message. Zoom to all
 * calls the explorer directly. The plus and minus buttons zoom the view about the map's middle,
 * mark it moved so it is remembered, and repaint the map. The Symbols button shares the explorer's
 * QAction, so its checked state and the saved setting stay one.
 */
#include "map/kepexplorerwindow.h"

#include "map/kepexplorer.h"
#include "map/mapwidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace kepaprs {

KepExplorerWindow::KepExplorerWindow(KepExplorer &explorer, QWidget *parent)
    : QMainWindow(parent), m_explorer(explorer), m_map(new MapWidget(explorer)), m_status(new QLabel)
{
    setObjectName(QStringLiteral("KepExplorer"));
    setWindowTitle(QStringLiteral("KepExplorer"));

    auto *buttons = new QHBoxLayout;
    const auto button = [buttons](const QString &name, const QString &caption, const QString &tip,
                                  const QString &spoken) {
        auto *b = new QPushButton(caption);
        b->setObjectName(name);
        b->setToolTip(tip);
        // A screen reader says what the button does, not its sign.
        b->setAccessibleName(spoken);
        // Clicks take no focus from the map, which keeps the keys the accessible description
        // names.
        b->setFocusPolicy(Qt::NoFocus);
        buttons->addWidget(b);
        return b;
    };
    QPushButton *all = button(QStringLiteral("zoomAll"), QStringLiteral("Zoom to all stations"),
                              QStringLiteral("Frame the stations heard in the last hour (Home)"),
                              QStringLiteral("Zoom to all stations"));
    QPushButton *in = button(QStringLiteral("zoomIn"), QStringLiteral("+"), QStringLiteral("Zoom in (+)"),
                             QStringLiteral("Zoom in"));
    QPushButton *out = button(QStringLiteral("zoomOut"), QStringLiteral("-"), QStringLiteral("Zoom out (-)"),
                              QStringLiteral("Zoom out"));
    auto *symbols = new QToolButton;
    symbols->setObjectName(QStringLiteral("symbols"));
    symbols->setDefaultAction(explorer.mapSymbols());
    symbols->setFocusPolicy(Qt::NoFocus);
    buttons->addWidget(symbols);
    buttons->addStretch();
    connect(all, &QPushButton::clicked, &explorer, &KepExplorer::zoomToAllStations);
    // One level per click, around the widget's centre so the middle of the map stays put.
    const auto zoomBy = [this](double levels) {
        const QPointF middle(m_map->width() / 2.0, m_map->height() / 2.0);
        m_explorer.view().zoomAround(middle, levels);
        m_explorer.viewMoved();
        // The view is changed directly, not through the explorer, so no changed signal follows and
        // the map must be asked to paint again here.
        m_map->update();
    };
    connect(in, &QPushButton::clicked, this, [zoomBy] { zoomBy(1); });
    connect(out, &QPushButton::clicked, this, [zoomBy] { zoomBy(-1); });

    m_map->setAccessibleName(QStringLiteral("Map"));
    m_map->setAccessibleDescription(QStringLiteral(
        "The stations on the map: arrow keys move it, + and - zoom, Home frames the stations"));
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setStyleSheet(QStringLiteral("color: #b00000;"));
    m_status->setWordWrap(true);
    m_status->setText(explorer.statusText());
    // Set from the current text too, since a message may have been set before this window existed.
    m_status->setVisible(!explorer.statusText().isEmpty());
    connect(&explorer, &KepExplorer::statusChanged, this, [this](const QString &text) {
        m_status->setText(text);
        m_status->setVisible(!text.isEmpty());
    });

    auto *content = new QWidget;
    setCentralWidget(content);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(buttons);
    layout->addWidget(m_map, 1);
    layout->addWidget(m_status);
    // Example: the 900 by 650 start view gives a 908 by 690 window: 8 for the two 4-pixel margins
    // and 40 more in height for the rows around the map.
    resize(explorer.view().size() + QSize(8, 40));
    m_map->setFocus();
}

} // namespace kepaprs
