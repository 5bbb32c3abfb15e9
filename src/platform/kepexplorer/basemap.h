#pragma once

#include <QByteArray>
#include <QString>

class QPainter;

namespace kepaprs {

class MapView;

// The map that works without a network: sea, land with its inland water, and country borders,
// at two levels of detail, read from the compact file built into the program.
class BaseMap {
public:
    // Reads the built-in map.
    BaseMap();
    // Reads a map file's bytes (tests pass damaged ones); a file that cannot be read leaves the
    // map empty, with the reason in errorText().
    explicit BaseMap(const QByteArray &file);
    ~BaseMap();
    BaseMap(const BaseMap &) = delete;
    BaseMap &operator=(const BaseMap &) = delete;

    bool isLoaded() const;
    QString errorText() const;

    // Paints the whole window: the sea, then the land, inland water and borders of the level of
    // detail that suits the view's zoom.
    void paint(QPainter &painter, const MapView &view) const;

private:
    struct Data;
    Data *m_data;
};

} // namespace kepaprs
