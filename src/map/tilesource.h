#pragma once

#include <QObject>
#include <QString>

#include <memory>

#include <chrono>

class QPainter;

namespace kepaprs {

class MapView;

// Map tiles from an XYZ tile server ("https://host/{z}/{x}/{y}.png"), fetched in the background
// and kept in a folder of the user's cache. With no address it does nothing, and the map stays
// the offline one.
class TileSource : public QObject {
    Q_OBJECT
public:
    explicit TileSource(QObject *parent = nullptr);
    ~TileSource() override;

    // An empty template switches tiles off.
    void setUrlTemplate(const QString &urlTemplate);
    QString urlTemplate() const;
    // Where fetched tiles are kept; the user's cache folder unless a test says otherwise. Each
    // server gets a folder of its own below it.
    void setCacheFolder(const QString &folder);
    // Tile servers ask to be told which program is asking: "KepAPRS/<version>".
    void setUserAgent(const QString &userAgent);
    // How long a tile that could not be fetched waits before it is asked for again; the wait
    // doubles with each failure, up to a quarter of an hour.
    void setRetryDelay(std::chrono::milliseconds delay);

    // Draws the tiles it has for the view and asks for the missing ones, without waiting for
    // them. True when every visible tile was drawn.
    bool paint(QPainter &painter, const MapView &view);

signals:
    // A tile arrived: the map should be painted again.
    void tilesArrived();

private:
    struct Data;
    std::unique_ptr<Data> m_data;
};

} // namespace kepaprs
