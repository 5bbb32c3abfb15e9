#pragma once

#include "symbols/aprssymbol.h"

#include <QHash>
#include <QIcon>
#include <QStyledItemDelegate>

#include <cstdint>

namespace kepaprs {

// Draws a colour given as a cell's decoration from one icon per colour. Qt's own delegate makes a
// fresh pixmap for every paint of such a cell, and the icon engine keeps a scaled copy of each in
// the pixmap cache: under a full feed the grid's swatches would fill that cache a kilobyte at a
// time, for as long as the program runs. A station with an APRS symbol shows that symbol in a
// disc of its colour, drawn once per colour and symbol as well.
class SwatchDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The icon shown for `colour` (and `symbol`, when it has one) at `size`: the same one every time.
    QIcon swatch(const QColor &colour, QSize size, AprsSymbol symbol = {}) const;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    mutable QHash<std::uint64_t, QIcon> m_swatches; // symbol and colour, at the grid's decoration size
    mutable QSize m_size;
};

} // namespace kepaprs
