#include "app/swatchdelegate.h"

#include "stations/stationtable.h"
#include "symbols/symbolpainter.h"

#include <QPainter>
#include <QPixmap>

#include <algorithm>

namespace kepaprs {

namespace {

// Fading colours step one at a time; now and then the swatches start afresh.
constexpr qsizetype kMostSwatches = 1024;

} // namespace

QIcon SwatchDelegate::swatch(const QColor &colour, QSize size, AprsSymbol symbol) const
{
    if (size != m_size || m_swatches.size() >= kMostSwatches) {
        m_swatches.clear();
        m_size = size;
    }
    const std::uint64_t key = (static_cast<std::uint64_t>(symbol.key()) << 32) | colour.rgba();
    auto found = m_swatches.constFind(key);
    if (found == m_swatches.constEnd()) {
        QPixmap pixmap(size);
        if (symbol.valid()) {
            pixmap.fill(Qt::transparent);
            QPainter painter(&pixmap);
            const int side = std::min(size.width(), size.height());
            PaintSymbol(painter,
                        QRectF((size.width() - side) / 2.0, (size.height() - side) / 2.0, side, side), symbol,
                        colour);
        } else {
            pixmap.fill(colour);
        }
        found = m_swatches.insert(key, QIcon(pixmap));
    }
    return *found;
}

void SwatchDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    const QVariant decoration = index.data(Qt::DecorationRole);
    if (decoration.userType() != QMetaType::QColor)
        return;
    // The name's swatch is the station's symbol in a disc of its colour, when it has one.
    const int packed = index.data(StationTable::SymbolRole).toInt();
    const AprsSymbol symbol{static_cast<char>(packed >> 8), static_cast<char>(packed & 0xff)};
    option->icon = swatch(decoration.value<QColor>(), option->decorationSize, symbol);
}

} // namespace kepaprs
