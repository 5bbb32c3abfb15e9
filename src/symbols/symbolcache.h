#pragma once

#include "symbols/aprssymbol.h"

#include <QHash>
#include <QImage>
#include <QRgb>

#include <cstdint>

namespace kepaprs {

// Symbols painted once per symbol, colour and size, and then only copied: drawing the paths
// anew for every station in every frame would cost more than the rest of the map. Colours fade
// one step at a time, so the cache starts afresh when it reaches its bound.
class SymbolCache {
public:
    static constexpr qsizetype kMostImages = 4096;

    // A square image of `size` pixels, transparent around the disc.
    const QImage &image(AprsSymbol symbol, QRgb disc, int size);
    qsizetype size() const { return m_images.size(); }

private:
    QHash<std::uint64_t, QImage> m_images;
};

} // namespace kepaprs
