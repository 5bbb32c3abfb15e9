#pragma once

#include <QByteArray>
#include <QRgb>
#include <QString>

#include <memory>

class QPainter;

namespace kepaprs {

class MapView;

// The map that works without a network: sea, land with its inland water, and country borders,
// at two levels of detail, read from the compact file built into the program.
class BaseMap {
public:
    // Calm colours, so that the coloured station symbols on top stand out.
    static constexpr QRgb kSeaColour = 0xffc8d7e1;    // light blue-grey, inland water too
    static constexpr QRgb kLandColour = 0xfff2eee3;   // pale sand
    static constexpr QRgb kBorderColour = 0xffa597b8; // grey-purple
    // From this zoom on the 1:50m detail is painted; below it the 1:110m outline, which looks
    // coarse once a pixel is finer than the scale it was drawn for.
    static constexpr double kDetailZoom = 3;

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
    std::unique_ptr<Data> m_data;
};

} // namespace kepaprs
