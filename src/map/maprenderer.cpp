#include "map/maprenderer.h"

#include "base/clock.h"
#include "base/latin1.h"
#include "map/basemap.h"
#include "map/tilesource.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace kepaprs {

namespace {

// Pixels per cell of the label grid: small enough that a name never collides with its own symbol.
constexpr int kLabelCell = 4;
constexpr QRgb kLabelText = qRgb(20, 20, 30);
constexpr QRgb kLabelBox = qRgba(255, 255, 255, 190);
constexpr QRgb kGraticule = qRgba(60, 80, 110, 70);
constexpr QRgb kCursorFill = qRgb(230, 30, 30);
constexpr QRgb kPanelBox = qRgba(255, 255, 255, 210);

// Every graticule spacing in degrees, widest first.
constexpr std::array<double, 13> kGraticuleSteps = {
    30, 10, 5, 2, 1, 0.5, 0.25, 0.1, 0.05, 1.0 / 60 * 2, 1.0 / 60, 0.5 / 60, 0.2 / 60};

QString Hemisphere(double minutesTotal, int degreeDigits, char positive, char negative, double value)
{
    const long long thousandths = std::llround(minutesTotal * 1000);
    const long long degrees = thousandths / 60000;
    const double minutes = static_cast<double>(thousandths % 60000) / 1000;
    return QStringLiteral("%1°%2'%3")
        .arg(degrees, degreeDigits, 10, QLatin1Char('0'))
        .arg(minutes, 6, 'f', 3, QLatin1Char('0'))
        .arg(QLatin1Char(value < 0 ? negative : positive));
}

} // namespace

MapRenderer::MapRenderer(const MapScene &scene, const BaseMap &base, TileSource *tiles)
    : m_scene(scene), m_base(base), m_tiles(tiles), m_labelFont(QStringLiteral("DejaVu Sans"))
{
    m_labelFont.setPixelSize(11);
    const QFontMetrics metrics(m_labelFont);
    m_labelHeight = metrics.height();
    m_labelAscent = metrics.ascent();
}

QString MapRenderer::formatPosition(GeoPoint point)
{
    return Hemisphere(std::abs(point.latitude) * 60, 2, 'N', 'S', point.latitude) + QLatin1Char(' ') +
           Hemisphere(std::abs(point.longitude) * 60, 3, 'E', 'W', point.longitude);
}

std::pair<double, QString> MapRenderer::scaleBarLength(double metresPerPixel, double maxPixels)
{
    const double most = metresPerPixel * maxPixels;
    double metres = 1;
    for (double power = 1; power <= 1e8; power *= 10)
        for (const double step : {1.0, 2.0, 5.0})
            if (step * power <= most)
                metres = step * power;
    const QString caption =
        metres >= 1000 ? QStringLiteral("%1 km").arg(metres / 1000) : QStringLiteral("%1 m").arg(metres);
    return {metres, caption};
}

void MapRenderer::paint(QPainter &painter, const MapView &view, std::optional<QPointF> pointer)
{
    paintBackground(painter, view);
    paintTracks(painter, view);
    paintTrails(painter, view);
    paintCorners(painter, view);
    paintWaypoints(painter, view);
    paintCursor(painter, view);
    paintScaleBar(painter, view);
    if (pointer)
        paintPointer(painter, view, *pointer);
}

void MapRenderer::paintBackground(QPainter &painter, const MapView &view)
{
    const auto offsetIn = [this, &view](const MapView &background) {
        QPointF p = background.worldToScreen(view.screenToWorld(QPointF(0, 0)));
        // The picture repeats as the world does, so a view that went round the world (its centre
        // wrapped) still finds its place in it.
        const double period = background.worldSize();
        p.rx() -= std::round((p.x() - m_backgroundMargin) / period) * period;
        return QPoint(static_cast<int>(std::lround(p.x())), static_cast<int>(std::lround(p.y())));
    };
    QPoint offset = offsetIn(m_backgroundView);
    const bool sameZoom =
        m_backgroundValid && m_backgroundView.zoom() == view.zoom() &&
        m_backgroundView.size() == view.size() + QSize(2 * m_backgroundMargin, 2 * m_backgroundMargin);
    const bool reusable = sameZoom && offset.x() >= 0 && offset.y() >= 0 &&
                          offset.x() <= 2 * m_backgroundMargin && offset.y() <= 2 * m_backgroundMargin;
    if (!reusable) {
        // A new zoom is painted to the window's size, to show it at once; the margin pays off only
        // once the map is being dragged.
        m_backgroundMargin = sameZoom ? kBackgroundMargin : 0;
        const QSize size = view.size() + QSize(2 * m_backgroundMargin, 2 * m_backgroundMargin);
        m_backgroundView = view;
        m_backgroundView.setSize(size);
        if (m_background.size() != size)
            m_background = QImage(size, QImage::Format_RGB32);
        QPainter background(&m_background);
        m_base.paint(background, m_backgroundView);
        if (m_tiles != nullptr)
            m_tiles->paint(background, m_backgroundView);
        paintGraticule(background, m_backgroundView);
        m_backgroundValid = true;
        offset = offsetIn(m_backgroundView);
    }
    painter.drawImage(QPoint(0, 0), m_background, QRect(offset, view.size()));
}

void MapRenderer::paintGraticule(QPainter &painter, const MapView &view) const
{
    const double pixelsPerDegree = view.worldSize() / 360;
    double step = kGraticuleSteps.front();
    for (const double candidate : kGraticuleSteps)
        if (candidate * pixelsPerDegree >= 90)
            step = candidate;
    const QRectF world = view.visibleWorld();
    const GeoPoint northWest = MapView::fromWorld(world.topLeft());
    const GeoPoint southEast = MapView::fromWorld(world.bottomRight());
    painter.setPen(QPen(QColor::fromRgba(kGraticule), 0));
    const double width = view.size().width();
    const double height = view.size().height();
    // Counted along the world's x rather than in longitudes, so every copy of the world in the
    // window gets its meridians.
    const double west = world.left() * 360 - 180;
    const double east = world.right() * 360 - 180;
    for (auto i = static_cast<long long>(std::ceil(west / step)); i * step <= east; ++i) {
        const double x = view.worldToScreen(QPointF((i * step + 180) / 360, 0)).x();
        painter.drawLine(QPointF(x, 0), QPointF(x, height));
    }
    const double top = std::min(MapView::kMaxLatitude, northWest.latitude);
    for (double lat = std::floor(top / step) * step;
         lat >= std::max(-MapView::kMaxLatitude, southEast.latitude); lat -= step) {
        const double y = view.toScreen({lat, 0}).y();
        painter.drawLine(QPointF(0, y), QPointF(width, y));
    }
}

void MapRenderer::paintTracks(QPainter &painter, const MapView &view)
{
    constexpr double margin = 8;
    const double scale = view.worldSize();
    const QRectF visible = view.visibleWorld().adjusted(0, -margin / scale, 0, margin / scale);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Each copy is drawn from this, so the shifts leave no rounding behind in the painter.
    const QTransform original = painter.transform();
    for (int number = 1; number <= MapScene::kTracks; ++number) {
        const MapScene::Track &track = m_scene.track(number);
        if (!track.shown || track.points.empty() || track.bounds.top() > visible.bottom() ||
            track.bounds.bottom() < visible.top())
            continue;
        const MapView::Shifts shifts = view.shiftsFor(track.bounds.left(), track.bounds.right(), margin);
        if (shifts.first > shifts.last)
            continue;
        // Points closer than a pixel to the last one kept add nothing to the line.
        m_trackPoints.clear();
        QPointF last(-1e9, -1e9);
        for (const MapScene::TrackPoint &point : track.points) {
            const QPointF p = view.worldToScreen(point.world);
            if (std::abs(p.x() - last.x()) + std::abs(p.y() - last.y()) >= 2.5) {
                m_trackPoints.append(p);
                last = p;
            }
        }
        const QPointF end = view.worldToScreen(track.points.back().world);
        if (m_trackPoints.back() != end)
            m_trackPoints.append(end);
        const QColor colour = QColor::fromRgb(track.colour);
        // A thick pen goes through Qt's general stroker, which costs an arc tangent per joint; two
        // hairlines a pixel apart look the same and take the fast line drawer.
        QPen pen(colour, 1);
        pen.setCosmetic(true);
        for (int shift = shifts.first; shift <= shifts.last; ++shift) {
            const double copy = shift * scale;
            painter.setTransform(QTransform(original).translate(copy, 0));
            painter.setPen(pen);
            painter.drawPolyline(m_trackPoints);
            painter.setTransform(QTransform(original).translate(copy + 0.8, 0.8));
            painter.drawPolyline(m_trackPoints);
            painter.setTransform(QTransform(original).translate(copy, 0));
            painter.setPen(QPen(Qt::white, 1.5));
            painter.setBrush(colour);
            painter.drawEllipse(end, 4, 4);
        }
    }
    painter.setTransform(original);
    painter.setRenderHint(QPainter::Antialiasing, false);
}

void MapRenderer::paintTrails(QPainter &painter, const MapView &view)
{
    if (m_scene.trailMinutes() == 0)
        return;
    const qint64 now = m_clock != nullptr ? m_clock->currentMSecsSinceEpoch() : m_scene.latestTrailTime();
    const MapScene::Waypoint *tracked = m_scene.cursorStation();
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (const MapScene::Waypoint &station : m_scene.waypointSlots()) {
        if (station.number == 0)
            continue;
        if (station.trail.size() >= 2 && &station != tracked)
            paintTrail(painter, view, station.trail, station.colour, now);
        // A replay's trail looks as a live one would have at the moment replayed last.
        if (station.replayTrail.size() >= 2)
            paintTrail(painter, view, station.replayTrail, station.colour, station.replayTrail.back().time);
    }
    // The tracked station's trail is the arrow's: drawn in its colour, over the others.
    if (tracked != nullptr && tracked->trail.size() >= 2)
        paintTrail(painter, view, tracked->trail, kCursorFill, now);
    painter.setRenderHint(QPainter::Antialiasing, false);
}

// A trail fades in three steps as it ages, each run of one step one polyline, so a long trail
// costs a few draw calls rather than one per segment.
void MapRenderer::paintTrail(QPainter &painter, const MapView &view,
                             const std::vector<MapScene::TrailPoint> &trail, QRgb colour, qint64 now)
{
    constexpr double margin = 4;
    constexpr std::array<int, 3> kFade = {0, 40, 70}; // per cent of the way to white
    const qint64 keep = qint64{m_scene.trailMinutes()} * 60000;
    auto first = std::find_if(trail.begin(), trail.end(),
                              [now, keep](const MapScene::TrailPoint &p) { return now - p.time <= keep; });
    // The segment that leads into the time window is drawn as far as its newer end.
    if (first != trail.begin())
        --first;
    if (trail.end() - first < 2)
        return;
    double left = first->world.x();
    double right = left;
    double top = first->world.y();
    double bottom = top;
    for (auto p = first; p != trail.end(); ++p) {
        left = std::min(left, p->world.x());
        right = std::max(right, p->world.x());
        top = std::min(top, p->world.y());
        bottom = std::max(bottom, p->world.y());
    }
    const QRectF visible = view.visibleWorld();
    const double scale = view.worldSize();
    if (top > visible.bottom() + margin / scale || bottom < visible.top() - margin / scale)
        return;
    const MapView::Shifts shifts = view.shiftsFor(left, right, margin);
    const auto band = [now, keep](const MapScene::TrailPoint &p) {
        return static_cast<int>(std::clamp<qint64>((now - p.time) * 3 / std::max<qint64>(keep, 1), 0, 2));
    };
    // Points closer than a pixel or two to the last one kept add nothing to the line, unless the
    // fading step changes there.
    m_trailPoints.clear();
    m_trailSteps.clear();
    for (auto p = first; p != trail.end(); ++p) {
        const QPointF screen = view.worldToScreen(p->world);
        const int step = band(*p);
        if (!m_trailPoints.empty() && p + 1 != trail.end() && step == m_trailSteps.back() &&
            std::abs(screen.x() - m_trailPoints.back().x()) +
                    std::abs(screen.y() - m_trailPoints.back().y()) <
                2.5)
            continue;
        m_trailPoints.append(screen);
        m_trailSteps.push_back(step);
    }
    const QTransform original = painter.transform();
    for (int shift = shifts.first; shift <= shifts.last; ++shift) {
        std::size_t at = 0;
        while (at + 1 < m_trailSteps.size()) {
            // Each segment takes the step of its older end; a run of one step is one polyline.
            const int step = m_trailSteps[at];
            std::size_t end = at + 1;
            while (end + 1 < m_trailSteps.size() && m_trailSteps[end] == step)
                ++end;
            // Fading towards white rather than transparent keeps the line opaque, so two hairlines
            // a pixel apart look like one line of two pixels and take Qt's fast line drawer rather
            // than its stroker (as the tracks do).
            const int fade = kFade[static_cast<std::size_t>(step)];
            const QColor pen(qRed(colour) + (255 - qRed(colour)) * fade / 100,
                             qGreen(colour) + (255 - qGreen(colour)) * fade / 100,
                             qBlue(colour) + (255 - qBlue(colour)) * fade / 100);
            const QPointF *points = m_trailPoints.constData() + at;
            const int count = static_cast<int>(end - at + 1);
            painter.setPen(QPen(pen, 1));
            painter.setTransform(QTransform(original).translate(shift * scale, 0));
            painter.drawPolyline(points, count);
            painter.setTransform(QTransform(original).translate(shift * scale + 0.5, 0.5));
            painter.drawPolyline(points, count);
            at = end;
        }
    }
    painter.setTransform(original);
}

void MapRenderer::paintCorners(QPainter &painter, const MapView &view) const
{
    std::vector<const MapScene::Waypoint *> corners;
    for (const MapScene::Waypoint &waypoint : m_scene.waypointSlots())
        if (waypoint.number != 0 && waypoint.corner)
            corners.push_back(&waypoint);
    if (corners.empty())
        return;
    constexpr double arm = 14;
    // The box is the one the filter applies, from the western corner to the eastern one as the
    // longitudes read; it is drawn on every copy of the world in the window.
    double west = corners.front()->world.x();
    double east = west;
    for (const MapScene::Waypoint *corner : corners) {
        west = std::min(west, corner->world.x());
        east = std::max(east, corner->world.x());
    }
    const MapView::Shifts shifts = view.shiftsFor(west, east, arm + 4);
    for (int shift = shifts.first; shift <= shifts.last; ++shift) {
        const QPointF copy(shift * view.worldSize(), 0);
        if (corners.size() == 2) {
            // Two corners make the filter's box: show its outline and point each mark inwards.
            const QPointF a = view.worldToScreen(corners[0]->world) + copy;
            const QPointF b = view.worldToScreen(corners[1]->world) + copy;
            painter.setPen(QPen(QColor::fromRgb(corners[0]->colour), 1, Qt::DashLine));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(QRectF(a, b).normalized());
        }
        for (const MapScene::Waypoint *corner : corners) {
            const QPointF p = view.worldToScreen(corner->world) + copy;
            double dx = 1;
            double dy = 1;
            if (corners.size() == 2) {
                const QPointF other =
                    view.worldToScreen((corner == corners[0] ? corners[1] : corners[0])->world) + copy;
                dx = other.x() >= p.x() ? 1 : -1;
                dy = other.y() >= p.y() ? 1 : -1;
            }
            painter.setPen(QPen(QColor::fromRgb(corner->colour), 4, Qt::SolidLine, Qt::SquareCap));
            painter.drawLine(p, p + QPointF(dx * arm, 0));
            painter.drawLine(p, p + QPointF(0, dy * arm));
        }
    }
}

const QImage &MapRenderer::symbol(QRgb colour)
{
    auto it = m_symbols.constFind(colour);
    if (it != m_symbols.constEnd())
        return *it;
    if (m_symbols.size() >= 4096) // colours fade one step at a time; forget them now and then
        m_symbols.clear();
    const int size = static_cast<int>(2 * kSymbolRadius) + 3;
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(QColor(30, 30, 40), 1.4));
    painter.setBrush(QColor::fromRgb(colour));
    painter.drawEllipse(QPointF(size / 2.0, size / 2.0), kSymbolRadius, kSymbolRadius);
    painter.end();
    return *m_symbols.insert(colour, image);
}

bool MapRenderer::claimLabel(const QRect &rect)
{
    const int left = std::max(0, rect.left() / kLabelCell);
    const int right = std::min(m_cellColumns - 1, rect.right() / kLabelCell);
    const int top = std::max(0, rect.top() / kLabelCell);
    const int bottom = std::min(m_cellRows - 1, rect.bottom() / kLabelCell);
    if (rect.left() < 0 || rect.top() < 0 || left > right || top > bottom)
        return false;
    for (int row = top; row <= bottom; ++row)
        for (int column = left; column <= right; ++column)
            if (m_labelCells[static_cast<std::size_t>(row * m_cellColumns + column)] != 0)
                return false;
    for (int row = top; row <= bottom; ++row)
        std::fill_n(m_labelCells.begin() + row * m_cellColumns + left, right - left + 1, std::uint8_t{1});
    return true;
}

void MapRenderer::paintWaypoints(QPainter &painter, const MapView &view)
{
    const QSize size = view.size();
    m_cellColumns = size.width() / kLabelCell + 1;
    m_cellRows = size.height() / kLabelCell + 1;
    m_labelCells.assign(static_cast<std::size_t>(m_cellColumns * m_cellRows), 0);
    constexpr double margin = kAprsSymbolSize;
    const double scale = view.worldSize();
    const int dotHalf = static_cast<int>(kSymbolRadius) + 1;
    const int symbolHalf = kAprsSymbolSize / 2;
    const QFontMetrics metrics(m_labelFont);
    painter.setFont(m_labelFont);

    // Symbols first, then the names that fit, newest first, so no name hides a station.
    std::vector<std::pair<QPoint, const MapScene::Waypoint *>> shown;
    for (const MapScene::Waypoint &waypoint : m_scene.waypointSlots()) {
        if (waypoint.number == 0 || waypoint.corner)
            continue;
        const QPointF p = view.worldToScreen(waypoint.world);
        if (p.y() < -margin || p.y() > size.height() + margin)
            continue;
        // Usually one copy of the world holds the station; zoomed far out, several do.
        const MapView::Shifts shifts = view.shiftsFor(waypoint.world.x(), waypoint.world.x(), margin);
        const bool aprs = m_symbolsShown && waypoint.symbol.valid();
        const int half = aprs ? symbolHalf : dotHalf;
        const QImage &image = aprs ? m_aprsSymbols.image(waypoint.symbol, waypoint.colour, kAprsSymbolSize)
                                   : symbol(waypoint.colour);
        for (int shift = shifts.first; shift <= shifts.last; ++shift) {
            const QPoint at(static_cast<int>(std::lround(p.x() + shift * scale)),
                            static_cast<int>(std::lround(p.y())));
            painter.drawImage(at - QPoint(half, half), image);
            shown.emplace_back(at, &waypoint);
            claimLabel(QRect(at - QPoint(2, 2), QSize(4, 4)));
        }
    }
    for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
        const MapScene::Waypoint &waypoint = *it->second;
        if (waypoint.labelWidth < 0)
            waypoint.labelWidth = metrics.horizontalAdvance(Latin1(waypoint.name));
        const int half = m_symbolsShown && waypoint.symbol.valid() ? symbolHalf : dotHalf;
        const QRect box(it->first + QPoint(half + 2, -m_labelHeight / 2),
                        QSize(waypoint.labelWidth + 4, m_labelHeight));
        if (!claimLabel(box))
            continue;
        painter.fillRect(box, QColor::fromRgba(kLabelBox));
        painter.setPen(QColor::fromRgb(kLabelText));
        painter.drawText(box.topLeft() + QPoint(2, m_labelAscent), Latin1(waypoint.name));
    }
}

void MapRenderer::paintCursor(QPainter &painter, const MapView &view) const
{
    const auto &cursor = m_scene.cursor();
    if (!cursor)
        return;
    const QPointF p = view.worldToScreen(cursor->world);
    const MapView::Shifts shifts = view.shiftsFor(cursor->world.x(), cursor->world.x(), 20);
    for (int shift = shifts.first; shift <= shifts.last; ++shift) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.translate(p + QPointF(shift * view.worldSize(), 0));
        painter.setPen(QPen(Qt::white, 2));
        painter.setBrush(QColor::fromRgb(kCursorFill));
        if (cursor->course) {
            painter.rotate(*cursor->course);
            const QPointF arrow[] = {{0, -16}, {10, 11}, {0, 5}, {-10, 11}};
            painter.drawPolygon(arrow, 4);
        } else {
            painter.drawEllipse(QPointF(0, 0), 9, 9);
        }
        painter.restore();
    }
}

void MapRenderer::paintScaleBar(QPainter &painter, const MapView &view) const
{
    const double metresPerPixel = view.metresPerPixel();
    if (!(metresPerPixel > 0))
        return;
    const auto [metres, caption] = scaleBarLength(metresPerPixel, 120);
    const double pixels = metres / metresPerPixel;
    const QFontMetrics metrics(m_labelFont);
    const QPointF origin(10, view.size().height() - 12);
    painter.fillRect(QRectF(origin.x() - 4, origin.y() - m_labelHeight - 6,
                            std::max(pixels, 1.0 * metrics.horizontalAdvance(caption)) + 8,
                            m_labelHeight + 12),
                     QColor::fromRgba(kPanelBox));
    painter.setPen(QPen(QColor::fromRgb(kLabelText), 2));
    painter.drawLine(origin, origin + QPointF(pixels, 0));
    painter.drawLine(origin, origin - QPointF(0, 5));
    painter.drawLine(origin + QPointF(pixels, 0), origin + QPointF(pixels, -5));
    painter.setFont(m_labelFont);
    painter.drawText(origin + QPointF(0, -7), caption);
}

void MapRenderer::paintPointer(QPainter &painter, const MapView &view, QPointF pointer) const
{
    const QString text = formatPosition(view.toGeo(pointer));
    const QFontMetrics metrics(m_labelFont);
    const int width = metrics.horizontalAdvance(text) + 10;
    const QRect box(view.size().width() - width - 8, view.size().height() - m_labelHeight - 14, width,
                    m_labelHeight + 6);
    painter.fillRect(box, QColor::fromRgba(kPanelBox));
    painter.setPen(QColor::fromRgb(kLabelText));
    painter.setFont(m_labelFont);
    painter.drawText(box.topLeft() + QPoint(5, 3 + m_labelAscent), text);
}

} // namespace kepaprs
