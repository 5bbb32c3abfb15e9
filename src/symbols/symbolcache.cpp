#include "symbols/symbolcache.h"

#include "symbols/symbolpainter.h"

#include <QPainter>

namespace kepaprs {

const QImage &SymbolCache::image(AprsSymbol symbol, QRgb disc, int size)
{
    const std::uint64_t key = (static_cast<std::uint64_t>(static_cast<std::uint16_t>(size)) << 48) |
                              (static_cast<std::uint64_t>(symbol.key()) << 32) | disc;
    auto found = m_images.constFind(key);
    if (found != m_images.constEnd())
        return *found;
    if (m_images.size() >= kMostImages)
        m_images.clear();
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    PaintSymbol(painter, QRectF(0, 0, size, size), symbol, QColor::fromRgba(disc));
    painter.end();
    return *m_images.insert(key, image);
}

} // namespace kepaprs
