#include "map/tilesource.h"

#include "map/mapview.h"

// Tiles are the squares of the XYZ scheme: at zoom z the Mercator world is cut into 2^z by 2^z
// squares, x counted from the west, y from the north, each 256 pixels wide as served. A tile is
// fetched with a plain GET of the template's address with {z}, {x} and {y} filled in; the answer
// must be an image (PNG or JPEG as a rule). The bytes received are kept unchanged in
// <cache>/<hash of the template>/<z>/<x>/<y>, so two servers' tiles never mix and a tile on disk
// is never asked for again until it is a month old.

#include <QBuffer>
#include <QCache>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace kepaprs {

namespace {

using namespace std::chrono_literals;

constexpr int kMaxTileZoom = 19;
constexpr qsizetype kMaxRequests = 6;
constexpr int kRequestTimeoutMs = 15000;
// Real tiles are tens of kilobytes; anything far beyond is not a tile.
constexpr qint64 kMaxTileBytes = 4 * 1024 * 1024;
constexpr int kMaxTileSide = 1024;
constexpr qsizetype kMemoryBytes = 64 * 1024 * 1024;
constexpr std::chrono::milliseconds kFirstRetry = 30s;
constexpr std::chrono::milliseconds kLastRetry = 15min;
constexpr int kStaleDays = 30;
// Further up, a parent tile holds too few pixels of the missing one to be worth drawing.
constexpr int kFallbackLevels = 6;
constexpr qsizetype kMaxFailures = 4096;

// z, x and y packed into one number: x and y stay below 2^19.
using TileKey = quint64;

TileKey keyOf(int z, int x, int y)
{
    return quint64(z) << 48 | quint64(x) << 24 | quint64(y);
}
int zoomOf(TileKey key)
{
    return int(key >> 48);
}
int xOf(TileKey key)
{
    return int((key >> 24) & 0xffffff);
}
int yOf(TileKey key)
{
    return int(key & 0xffffff);
}

// A decoded tile, or a null image for bytes that are not one (or are too large to be one).
QImage decodeTile(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize announced = reader.size();
    if (announced.width() > kMaxTileSide || announced.height() > kMaxTileSide)
        return {};
    QImage image;
    if (!reader.read(&image) || image.width() > kMaxTileSide || image.height() > kMaxTileSide)
        return {};
    // Palette images would be converted on every paint.
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The tile's square on the screen, with edges on whole pixels so that neighbours meet exactly.
QRect screenRect(const MapView &view, int z, int x, int y)
{
    const double n = std::exp2(z);
    const QPointF a = view.worldToScreen(QPointF(x / n, y / n));
    const QPointF b = view.worldToScreen(QPointF((x + 1) / n, (y + 1) / n));
    const QPoint topLeft(qRound(a.x()), qRound(a.y()));
    return QRect(topLeft, QSize(qRound(b.x()) - topLeft.x(), qRound(b.y()) - topLeft.y()));
}

} // namespace

struct TileSource::Data {
    struct Tile {
        QImage image;
        bool stale = false; // from disk and old enough to be fetched again
    };
    struct Failure {
        qint64 retryAt = 0; // on `clock`
        std::chrono::milliseconds delay{0};
    };

    explicit Data(TileSource *source);
    QString tilePath(TileKey key) const;
    QUrl tileUrl(TileKey key) const;
    const Tile *find(TileKey key);
    bool readDisk(TileKey key);
    void store(TileKey key, const QByteArray &bytes, const QImage &image);
    void drawAncestor(QPainter &painter, const QRect &target, int z, int x, int y);
    void sendRequests();
    void send(TileKey key);
    void finished(TileKey key, QNetworkReply *reply);
    void fail(TileKey key);
    void cancelRequests();
    void updateFolder();

    TileSource *owner;
    QString urlTemplate;
    QString cacheRoot;
    QString folder; // this server's tiles; empty when there is no cache folder
    QString userAgent = QStringLiteral("KepAPRS");
    std::chrono::milliseconds firstRetry = kFirstRetry;
    QNetworkAccessManager *network;
    QCache<TileKey, Tile> memory{kMemoryBytes};
    QHash<TileKey, QNetworkReply *> inFlight;
    // What the last paint lacked, nearest the centre first; nothing else is ever asked for.
    QList<TileKey> wanted;
    QHash<TileKey, Failure> failures;
    QElapsedTimer clock;
    QTimer retryTimer;
};

TileSource::Data::Data(TileSource *source) : owner(source), network(new QNetworkAccessManager(source))
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (!cache.isEmpty())
        cacheRoot = cache + QStringLiteral("/tiles");
    clock.start();
    retryTimer.setSingleShot(true);
    QObject::connect(&retryTimer, &QTimer::timeout, owner, [this] { sendRequests(); });
}

QString TileSource::Data::tilePath(TileKey key) const
{
    return QStringLiteral("%1/%2/%3/%4").arg(folder).arg(zoomOf(key)).arg(xOf(key)).arg(yOf(key));
}

QUrl TileSource::Data::tileUrl(TileKey key) const
{
    QString address = urlTemplate;
    address.replace(QLatin1String("{z}"), QString::number(zoomOf(key)));
    address.replace(QLatin1String("{x}"), QString::number(xOf(key)));
    address.replace(QLatin1String("{y}"), QString::number(yOf(key)));
    return QUrl(address);
}

// The tile from memory, else from disk; null when it has to be fetched.
const TileSource::Data::Tile *TileSource::Data::find(TileKey key)
{
    if (const Tile *tile = memory.object(key))
        return tile;
    if (inFlight.contains(key) || !readDisk(key))
        return nullptr;
    return memory.object(key);
}

bool TileSource::Data::readDisk(TileKey key)
{
    if (folder.isEmpty())
        return false;
    QFile file(tilePath(key));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QImage image = file.size() <= kMaxTileBytes ? decodeTile(file.readAll()) : QImage();
    if (image.isNull()) {
        // Damaged on disk: fetch it again.
        file.remove();
        return false;
    }
    const QDateTime written = file.fileTime(QFileDevice::FileModificationTime);
    auto *tile = new Tile{image, written < QDateTime::currentDateTime().addDays(-kStaleDays)};
    return memory.insert(key, tile, image.sizeInBytes());
}

void TileSource::Data::store(TileKey key, const QByteArray &bytes, const QImage &image)
{
    memory.insert(key, new Tile{image, false}, image.sizeInBytes());
    if (folder.isEmpty())
        return;
    const QString path = tilePath(key);
    // A full disk only costs the cache: the tile is shown from memory all the same.
    if (!QDir().mkpath(QFileInfo(path).path()))
        return;
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size())
        file.commit();
}

// Fills a missing tile with the matching part of a coarser one while it is on its way.
void TileSource::Data::drawAncestor(QPainter &painter, const QRect &target, int z, int x, int y)
{
    for (int up = 1; up <= std::min(z, kFallbackLevels); ++up) {
        const Tile *tile = memory.object(keyOf(z - up, x >> up, y >> up));
        if (!tile)
            continue;
        const int parts = 1 << up;
        const double width = double(tile->image.width()) / parts;
        const double height = double(tile->image.height()) / parts;
        const QRectF source((x & (parts - 1)) * width, (y & (parts - 1)) * height, width, height);
        painter.drawImage(QRectF(target), tile->image, source);
        return;
    }
}

void TileSource::Data::sendRequests()
{
    const qint64 now = clock.elapsed();
    qint64 nextRetry = -1;
    for (TileKey key : std::as_const(wanted)) {
        if (inFlight.contains(key))
            continue;
        const auto failure = failures.constFind(key);
        if (failure != failures.cend() && failure->retryAt > now) {
            nextRetry = nextRetry < 0 ? failure->retryAt : std::min(nextRetry, failure->retryAt);
            continue;
        }
        if (inFlight.size() < kMaxRequests)
            send(key);
    }
    if (nextRetry >= 0)
        retryTimer.start(int(std::min<qint64>(nextRetry - now, kLastRetry.count())));
    else
        retryTimer.stop();
}

void TileSource::Data::send(TileKey key)
{
    QNetworkRequest request(tileUrl(key));
    request.setHeader(QNetworkRequest::UserAgentHeader, userAgent);
    request.setTransferTimeout(kRequestTimeoutMs);
    QNetworkReply *reply = network->get(request);
    inFlight.insert(key, reply);
    QObject::connect(reply, &QNetworkReply::downloadProgress, owner, [reply](qint64 received, qint64) {
        if (received > kMaxTileBytes)
            reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, owner, [this, key, reply] { finished(key, reply); });
}

void TileSource::Data::finished(TileKey key, QNetworkReply *reply)
{
    reply->deleteLater();
    inFlight.remove(key);
    const QByteArray bytes = reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
    const QImage image = decodeTile(bytes);
    if (image.isNull()) {
        fail(key);
    } else {
        failures.remove(key);
        wanted.removeOne(key);
        store(key, bytes, image);
        emit owner->tilesArrived();
    }
    sendRequests();
}

// Failures stay quiet: the offline map shows through until the tile comes.
void TileSource::Data::fail(TileKey key)
{
    Failure &failure = failures[key];
    failure.delay = failure.delay.count() == 0
                        ? firstRetry
                        : std::min(failure.delay * 2, std::max(kLastRetry, firstRetry));
    failure.retryAt = clock.elapsed() + failure.delay.count();
    if (failures.size() > kMaxFailures)
        failures.removeIf([this](const auto &entry) { return !wanted.contains(entry.key()); });
}

void TileSource::Data::cancelRequests()
{
    for (QNetworkReply *reply : std::as_const(inFlight)) {
        reply->disconnect(owner);
        reply->abort();
        reply->deleteLater();
    }
    inFlight.clear();
}

void TileSource::Data::updateFolder()
{
    const QByteArray hash = QCryptographicHash::hash(urlTemplate.toUtf8(), QCryptographicHash::Sha1);
    folder = cacheRoot.isEmpty() || urlTemplate.isEmpty()
                 ? QString()
                 : cacheRoot + QLatin1Char('/') + QString::fromLatin1(hash.toHex().left(12));
}

TileSource::TileSource(QObject *parent) : QObject(parent), m_data(new Data(this)) {}

TileSource::~TileSource()
{
    // Replies still running must not report to a source that is gone.
    m_data->cancelRequests();
}

void TileSource::setUrlTemplate(const QString &urlTemplate)
{
    if (urlTemplate == m_data->urlTemplate)
        return;
    m_data->cancelRequests();
    m_data->memory.clear();
    m_data->failures.clear();
    m_data->wanted.clear();
    m_data->retryTimer.stop();
    m_data->urlTemplate = urlTemplate;
    m_data->updateFolder();
}

QString TileSource::urlTemplate() const
{
    return m_data->urlTemplate;
}

void TileSource::setCacheFolder(const QString &folder)
{
    m_data->cacheRoot = folder;
    m_data->updateFolder();
}

void TileSource::setUserAgent(const QString &userAgent)
{
    m_data->userAgent = userAgent;
}

void TileSource::setRetryDelay(std::chrono::milliseconds delay)
{
    // No wait at all would ask an unreachable server again and again without pause.
    m_data->firstRetry = std::max(delay, std::chrono::milliseconds(1));
}

bool TileSource::paint(QPainter &painter, const MapView &view)
{
    Data &d = *m_data;
    if (d.urlTemplate.isEmpty())
        return false;
    const int z = std::clamp(int(std::lround(view.zoom())), 0, kMaxTileZoom);
    const int n = 1 << z;
    const QRectF world = view.visibleWorld();
    // Columns run on past the world's edges: column x shows tile x modulo n, so the map repeats
    // east and west. The view's centre stays on the first copy, so these stay small.
    const int left = int(std::floor(world.left() * n));
    const int right = int(std::ceil(world.right() * n)) - 1;
    const int top = std::clamp(int(std::floor(world.top() * n)), 0, n - 1);
    const int bottom = std::clamp(int(std::ceil(world.bottom() * n)) - 1, 0, n - 1);

    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QList<TileKey> missing;
    QList<TileKey> stale;
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            const int column = ((x % n) + n) % n;
            const TileKey key = keyOf(z, column, y);
            const QRect target = screenRect(view, z, x, y);
            // Zoomed far out, the window shows a tile more than once; it is asked for once.
            const bool first = x - left < n;
            if (const Data::Tile *tile = d.find(key)) {
                painter.drawImage(target, tile->image);
                if (tile->stale && first)
                    stale.append(key);
            } else {
                d.drawAncestor(painter, target, z, column, y);
                if (first)
                    missing.append(key);
            }
        }
    }
    painter.restore();

    const QPointF centre = view.screenToWorld(QPointF(view.size().width(), view.size().height()) / 2) * n;
    const auto distance = [centre, n](TileKey key) {
        const double across = std::abs(xOf(key) + 0.5 - centre.x());
        return std::hypot(std::min(across, n - across), yOf(key) + 0.5 - centre.y());
    };
    std::sort(missing.begin(), missing.end(),
              [&distance](TileKey a, TileKey b) { return distance(a) < distance(b); });
    const bool complete = missing.isEmpty();
    d.wanted = missing + stale;
    d.sendRequests();
    return complete;
}

} // namespace kepaprs
