// The base map file is what qUncompress reads: a 4-byte big-endian length of the payload, then the
// payload as a zlib stream. The payload:
//
//     "KXBM"              magic
//     u8 version          1
//     two levels, 1:110m then 1:50m, each with three layers in this order:
//         land            outer rings of the land polygons
//         water           their holes: inland water such as the Caspian Sea
//         borders         lines between two countries, coastlines left out
//     a layer:  varint ring count, then each ring (or line): varint point count, then that many
//               points as two zigzag varints, the change in longitude then in latitude from the
//               point before, in thousandths of a degree; each ring starts from (0, 0)
//
// Varints are little-endian base 128 (seven bits a byte, high bit set on all but the last), at
// most five bytes here; zigzag maps 0, -1, 1, -2, ... to 0, 1, 2, 3, ... Rings are open (the first
// point is not repeated) and have at least three points; lines have at least two.
// scripts/make-basemap writes the file from Natural Earth's data.

#include "map/basemap.h"

#include "map/mapview.h"

#include <QFile>
#include <QPainter>
#include <QPolygonF>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <vector>

// Resources of a static library are only linked in when something names them; this does, from
// the global namespace where the macro must be used.
static void initBaseMapResource()
{
    Q_INIT_RESOURCE(basemap);
}

namespace kepaprs {

namespace {

constexpr char kMagic[] = "KXBM";
constexpr int kVersion = 1;
constexpr int kLayersPerLevel = 3;
// The real payload is a few hundred kilobytes; a stated size beyond this is damage, and refusing
// it keeps a damaged file from asking for a huge buffer.
constexpr quint32 kMaxPayload = 16 * 1024 * 1024;
constexpr qint64 kUnitsPerDegree = 1000;
// Points closer than this on screen add nothing but work.
constexpr double kMinStep = 0.7;
// Rings are cut a little outside the window, so their cut edges and antialiased rims never show.
constexpr double kCutMargin = 3;

struct Ring {
    qsizetype first = 0;
    qsizetype count = 0;
    QRectF bounds; // world coordinates; may have no width or height (a straight border)
};

struct Layer {
    std::vector<QPointF> points; // world coordinates, ring after ring
    std::vector<Ring> rings;
};

struct Level {
    std::array<Layer, kLayersPerLevel> layers; // land, water, borders
    // Land rings that may be islands in a lake, to paint again over the water; found by their
    // bounding boxes, so a few that are not are painted twice, which shows no difference.
    std::vector<qsizetype> islands;

    const Layer &land() const { return layers[0]; }
    const Layer &water() const { return layers[1]; }
    const Layer &borders() const { return layers[2]; }
    void findIslands();
};

void Level::findIslands()
{
    for (qsizetype i = 0; i < qsizetype(land().rings.size()); ++i) {
        const QRectF &bounds = land().rings[size_t(i)].bounds;
        const auto holds = [&](const Ring &lake) { return lake.bounds.contains(bounds); };
        if (std::any_of(water().rings.begin(), water().rings.end(), holds))
            islands.push_back(i);
    }
}

class PayloadReader {
public:
    explicit PayloadReader(const QByteArray &bytes)
        : m_pos(reinterpret_cast<const uchar *>(bytes.constData())), m_end(m_pos + bytes.size())
    {
    }

    qsizetype remaining() const { return m_end - m_pos; }

    bool skip(QByteArrayView expected)
    {
        if (remaining() < expected.size() || QByteArrayView(m_pos, expected.size()) != expected)
            return false;
        m_pos += expected.size();
        return true;
    }

    std::optional<quint32> byte()
    {
        if (m_pos == m_end)
            return std::nullopt;
        return *m_pos++;
    }

    // Why the last number could not be read.
    QString fault() const { return m_fault; }

    std::optional<quint32> varint()
    {
        quint64 value = 0;
        for (int shift = 0; shift < 35; shift += 7) {
            if (m_pos == m_end) {
                m_fault = QStringLiteral("the data ends early");
                return std::nullopt;
            }
            const uchar b = *m_pos++;
            value |= quint64(b & 0x7f) << shift;
            if ((b & 0x80) == 0) {
                if (value <= 0xffffffffu)
                    return quint32(value);
                break;
            }
        }
        m_fault = QStringLiteral("a number is longer than 32 bits");
        return std::nullopt;
    }

    std::optional<qint64> zigzag()
    {
        const std::optional<quint32> v = varint();
        if (!v)
            return std::nullopt;
        return qint64(*v >> 1) ^ -qint64(*v & 1);
    }

private:
    const uchar *m_pos;
    const uchar *m_end;
    QString m_fault;
};

// Reads one ring's points into the layer; an empty text when all was well.
QString readPoints(PayloadReader &in, quint32 count, Layer &layer)
{
    qint64 x = 0;
    qint64 y = 0;
    double left = 1, top = 1, right = 0, bottom = 0;
    for (quint32 i = 0; i < count; ++i) {
        const std::optional<qint64> dx = in.zigzag();
        const std::optional<qint64> dy = in.zigzag();
        if (!dx || !dy)
            return in.fault();
        x += *dx;
        y += *dy;
        if (std::abs(x) > 180 * kUnitsPerDegree || std::abs(y) > 90 * kUnitsPerDegree)
            return QStringLiteral("a point lies outside the earth");
        const QPointF world = MapView::toWorld({double(y) / kUnitsPerDegree, double(x) / kUnitsPerDegree});
        left = std::min(left, world.x());
        right = std::max(right, world.x());
        top = std::min(top, world.y());
        bottom = std::max(bottom, world.y());
        layer.points.push_back(world);
    }
    const qsizetype first = qsizetype(layer.points.size()) - count;
    layer.rings.push_back({first, count, QRectF(QPointF(left, top), QPointF(right, bottom))});
    return {};
}

QString readLayer(PayloadReader &in, quint32 minPoints, Layer &layer)
{
    const std::optional<quint32> rings = in.varint();
    if (!rings)
        return in.fault();
    // Every ring takes a byte at least and every point two, so counts beyond what is left are
    // damage; checking them first also means nothing is sized from a count that was not read.
    if (*rings > in.remaining())
        return QStringLiteral("a ring count (%1) is larger than the data").arg(*rings);
    for (quint32 r = 0; r < *rings; ++r) {
        const std::optional<quint32> points = in.varint();
        if (!points)
            return in.fault();
        if (*points < minPoints)
            return QStringLiteral("a ring has only %1 points").arg(*points);
        if (*points > in.remaining() / 2)
            return QStringLiteral("a point count (%1) is larger than the data").arg(*points);
        if (QString error = readPoints(in, *points, layer); !error.isEmpty())
            return error;
    }
    return {};
}

// Cuts a closed ring to the rectangle, one side at a time. What is left is still a closed ring,
// running along the rectangle where the original ran outside it, so fills inside stay right.
void cutRing(QPolygonF &ring, QPolygonF &scratch, const QRectF &clip)
{
    struct Side {
        bool horizontal; // compares x when false, y when true
        double value;
        bool keepAbove;
    };
    const std::array<Side, 4> sides{{{false, clip.left(), true},
                                     {false, clip.right(), false},
                                     {true, clip.top(), true},
                                     {true, clip.bottom(), false}}};
    for (const Side &side : sides) {
        const auto along = [&](QPointF p) { return side.horizontal ? p.y() : p.x(); };
        const auto inside = [&](QPointF p) {
            return side.keepAbove ? along(p) >= side.value : along(p) <= side.value;
        };
        const auto cross = [&](QPointF a, QPointF b) {
            const QPointF p = a + (b - a) * ((side.value - along(a)) / (along(b) - along(a)));
            return side.horizontal ? QPointF(p.x(), side.value) : QPointF(side.value, p.y());
        };
        scratch.clear();
        QPointF previous = ring.isEmpty() ? QPointF() : ring.back();
        for (const QPointF &p : std::as_const(ring)) {
            if (inside(p) != inside(previous))
                scratch.push_back(cross(previous, p));
            if (inside(p))
                scratch.push_back(p);
            previous = p;
        }
        ring.swap(scratch);
    }
}

// Cuts a segment to the rectangle (Liang-Barsky); false when none of it is inside.
bool cutSegment(QPointF &a, QPointF &b, const QRectF &clip)
{
    const QPointF d = b - a;
    const std::array<double, 4> p{-d.x(), d.x(), -d.y(), d.y()};
    const std::array<double, 4> q{a.x() - clip.left(), clip.right() - a.x(), a.y() - clip.top(),
                                  clip.bottom() - a.y()};
    double enter = 0;
    double leave = 1;
    for (size_t i = 0; i < p.size(); ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            enter = std::max(enter, t);
        else
            leave = std::min(leave, t);
        if (enter > leave)
            return false;
    }
    b = a + d * leave;
    a = a + d * enter;
    return true;
}

// The work of painting one copy of the world: the view's scale and the copy's offset, the
// rectangle rings are cut to, and buffers kept from ring to ring.
class RingPainter {
public:
    // `shift`: which copy, in whole worlds east of the first.
    RingPainter(const MapView &view, int shift)
        : m_scale(view.worldSize()), m_offset(view.worldToScreen(QPointF(shift, 0))),
          m_clip(
              QRectF(QPointF(0, 0), view.size()).adjusted(-kCutMargin, -kCutMargin, kCutMargin, kCutMargin)),
          m_visible(view.screenToWorld(m_clip.topLeft()) - QPointF(shift, 0),
                    view.screenToWorld(m_clip.bottomRight()) - QPointF(shift, 0))
    {
    }

    bool isVisible(const Ring &ring) const
    {
        // Not QRectF::intersects, which misses a border that runs straight along a parallel.
        const QRectF &b = ring.bounds;
        return b.left() <= m_visible.right() && b.right() >= m_visible.left() &&
               b.top() <= m_visible.bottom() && b.bottom() >= m_visible.top();
    }

    void fillRing(const Layer &layer, const Ring &ring, QPainter &painter)
    {
        project(layer, ring);
        if (!m_visible.contains(ring.bounds))
            cutRing(m_screen, m_scratch, m_clip);
        if (m_screen.size() >= 3)
            painter.drawPolygon(m_screen);
    }

    void drawLine(const Layer &layer, const Ring &ring, QPainter &painter)
    {
        project(layer, ring);
        if (m_visible.contains(ring.bounds)) {
            painter.drawPolyline(m_screen);
            return;
        }
        m_scratch.clear();
        for (qsizetype i = 1; i < m_screen.size(); ++i) {
            QPointF a = m_screen[i - 1];
            QPointF b = m_screen[i];
            if (!cutSegment(a, b, m_clip))
                continue;
            if (!m_scratch.isEmpty() && m_scratch.back() != a)
                flush(painter);
            if (m_scratch.isEmpty())
                m_scratch.push_back(a);
            m_scratch.push_back(b);
        }
        flush(painter);
    }

private:
    void project(const Layer &layer, const Ring &ring)
    {
        m_screen.clear();
        const auto begin = layer.points.begin() + ring.first;
        for (auto it = begin; it != begin + ring.count; ++it) {
            const QPointF p = *it * m_scale + m_offset;
            if (m_screen.isEmpty() || (p - m_screen.back()).manhattanLength() >= kMinStep)
                m_screen.push_back(p);
        }
        // A line keeps its true end, where it meets the next border; a ring closes where it began.
        const QPointF end = layer.points[ring.first + ring.count - 1] * m_scale + m_offset;
        if (m_screen.back() != end)
            m_screen.push_back(end);
    }

    void flush(QPainter &painter)
    {
        if (m_scratch.size() >= 2)
            painter.drawPolyline(m_scratch);
        m_scratch.clear();
    }

    double m_scale;
    QPointF m_offset;
    QRectF m_clip;    // screen
    QRectF m_visible; // world, the same rectangle
    QPolygonF m_screen;
    QPolygonF m_scratch;
};

} // namespace

struct BaseMap::Data {
    // Reads the file, or empties the map and says why.
    void read(const QByteArray &file);
    QString load(const QByteArray &file);

    std::array<Level, 2> levels; // 1:110m, 1:50m
    QString error;
};

void BaseMap::Data::read(const QByteArray &file)
{
    if (const QString reason = load(file); !reason.isEmpty()) {
        levels = {};
        error = QStringLiteral("The base map cannot be read: %1.").arg(reason);
    }
}

QString BaseMap::Data::load(const QByteArray &file)
{
    if (file.size() < 4)
        return QStringLiteral("the file is too short");
    const quint32 stated = qFromBigEndian<quint32>(file.constData());
    if (stated == 0 || stated > kMaxPayload)
        return QStringLiteral("it states an impossible size (%1 bytes)").arg(stated);
    const QByteArray payload = qUncompress(file);
    if (payload.size() != qsizetype(stated))
        return QStringLiteral("its compressed data is damaged");
    PayloadReader in(payload);
    if (!in.skip(kMagic))
        return QStringLiteral("it is not a base map file");
    const std::optional<quint32> version = in.byte();
    if (!version)
        return QStringLiteral("the data ends early");
    if (*version != quint32(kVersion))
        return QStringLiteral("it has version %1, not %2").arg(*version).arg(kVersion);
    for (Level &level : levels) {
        for (size_t i = 0; i < level.layers.size(); ++i) {
            const quint32 minPoints = &level.layers[i] == &level.borders() ? 2 : 3;
            if (QString fault = readLayer(in, minPoints, level.layers[i]); !fault.isEmpty())
                return fault;
        }
    }
    if (in.remaining() != 0)
        return QStringLiteral("it has %1 bytes after its last layer").arg(in.remaining());
    for (Level &level : levels)
        level.findIslands();
    return {};
}

BaseMap::BaseMap() : m_data(std::make_unique<Data>())
{
    initBaseMapResource();
    QFile file(QStringLiteral(":/kepexplorer/world.bin"));
    if (file.open(QIODevice::ReadOnly))
        m_data->read(file.readAll());
    else
        m_data->error = QStringLiteral("The built-in base map is missing.");
}

BaseMap::BaseMap(const QByteArray &file) : m_data(std::make_unique<Data>())
{
    m_data->read(file);
}

BaseMap::~BaseMap() = default;

bool BaseMap::isLoaded() const
{
    return m_data->error.isEmpty();
}

QString BaseMap::errorText() const
{
    return m_data->error;
}

void BaseMap::paint(QPainter &painter, const MapView &view) const
{
    painter.fillRect(QRect(QPoint(0, 0), view.size()), QColor(kSeaColour));
    if (!isLoaded())
        return;
    const Level &level = m_data->levels[view.zoom() < kDetailZoom ? 0 : 1];
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen border{QColor(kBorderColour), 1};
    border.setCosmetic(true);
    // The rings end at the date line; each copy of the world that meets the window is painted,
    // and within it only the rings that do.
    const MapView::Shifts shifts = view.shiftsFor(0, 1, kCutMargin);
    for (int shift = shifts.first; shift <= shifts.last; ++shift) {
        RingPainter rings(view, shift);
        const auto fill = [&](const Layer &layer, const Ring &ring) {
            if (rings.isVisible(ring))
                rings.fillRing(layer, ring, painter);
        };
        painter.setPen(Qt::NoPen);
        // Ring by ring rather than as one path with holes: the antialiased rasterizer is several
        // times faster on many small shapes than on one that covers the window.
        painter.setBrush(QColor(kLandColour));
        for (const Ring &ring : level.land().rings)
            fill(level.land(), ring);
        painter.setBrush(QColor(kSeaColour));
        for (const Ring &ring : level.water().rings)
            fill(level.water(), ring);
        painter.setBrush(QColor(kLandColour));
        for (const qsizetype island : level.islands)
            fill(level.land(), level.land().rings[size_t(island)]);
        painter.setPen(border);
        painter.setBrush(Qt::NoBrush);
        for (const Ring &ring : level.borders().rings) {
            if (rings.isVisible(ring))
                rings.drawLine(level.borders(), ring, painter);
        }
    }
    painter.restore();
}

} // namespace kepaprs
