#include "app/swatchdelegate.h"

#include <QPixmap>

namespace kepaprs {

namespace {

// Fading colours step one at a time; now and then the swatches start afresh.
constexpr qsizetype kMostSwatches = 1024;

} // namespace

QIcon SwatchDelegate::swatch(const QColor &colour, QSize size) const
{
    if (size != m_size || m_swatches.size() >= kMostSwatches) {
        m_swatches.clear();
        m_size = size;
    }
    const QRgb rgba = colour.rgba();
    auto found = m_swatches.constFind(rgba);
    if (found == m_swatches.constEnd()) {
        QPixmap pixmap(size);
        pixmap.fill(colour);
        found = m_swatches.insert(rgba, QIcon(pixmap));
    }
    return *found;
}

void SwatchDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    const QVariant decoration = index.data(Qt::DecorationRole);
    if (decoration.userType() == QMetaType::QColor)
        option->icon = swatch(decoration.value<QColor>(), option->decorationSize);
}

} // namespace kepaprs
