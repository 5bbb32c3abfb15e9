#include "symbols/symbolpainter.h"

#include "symbols/glyphs.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>

namespace kepaprs {

namespace glyphs {

void Outline(QPainter &painter, double width)
{
    painter.setPen(QPen(QColor::fromRgb(kSymbolInk), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
}

void Solid(QPainter &painter)
{
    painter.setPen(QPen(QColor::fromRgb(kSymbolInk), 0.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(QColor::fromRgb(kSymbolInk));
}

void Paper(QPainter &painter)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
}

void Wheel(QPainter &painter, double x, double y, double radius)
{
    painter.setPen(QPen(Qt::white, 0.6));
    painter.setBrush(QColor::fromRgb(kSymbolInk));
    painter.drawEllipse(QPointF(x, y), radius, radius);
}

} // namespace glyphs

namespace {

constexpr double kGlyphScale = 0.84;

// A character in white edged with ink, so it reads over a drawing as well as on the bare disc.
void PaintCharacter(QPainter &painter, char character, double pixelSize, QPointF centre)
{
    QFont font(QStringLiteral("Sans Serif"));
    font.setPixelSize(64); // laid out large, then scaled, so the glyph is not hinted to the grid
    font.setBold(true);
    QPainterPath path;
    path.addText(0, 0, font, QString(QLatin1Char(character)));
    const QRectF bounds = path.boundingRect();
    if (bounds.isEmpty())
        return;
    const double scale = pixelSize / 64;
    painter.save();
    painter.translate(centre);
    painter.scale(scale, scale);
    painter.translate(-bounds.center());
    painter.setPen(
        QPen(QColor::fromRgb(kSymbolInk), 1.6 / scale, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawPath(path);
    painter.restore();
}

} // namespace

void PaintSymbol(QPainter &painter, const QRectF &box, AprsSymbol symbol, const QColor &disc)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.translate(box.topLeft());
    painter.scale(box.width() / 16, box.height() / 16);
    painter.setPen(QPen(QColor::fromRgb(kSymbolInk), 0.8));
    painter.setBrush(disc);
    painter.drawEllipse(QPointF(8, 8), 7.5, 7.5);
    if (symbol.valid()) {
        const Glyph glyph = symbol.glyph();
        const char overlay = symbol.overlay();
        // A ring of the bare colour stays around every drawing: the colour is what fades with age.
        painter.translate(8, 8);
        painter.scale(kGlyphScale, kGlyphScale);
        painter.translate(-8, -8);
        glyphs::Outline(painter);
        if (glyph == Glyph::Neutral) {
            // The symbol's own character; over the alternate table the overlay is what users read.
            PaintCharacter(painter, overlay != 0 ? overlay : symbol.code, 9, QPointF(8, 8));
        } else {
            for (const std::span<const glyphs::Drawing> family : {glyphs::kVehicles, glyphs::kPlaces})
                for (const glyphs::Drawing &drawing : family)
                    if (drawing.glyph == glyph)
                        drawing.draw(painter);
            if (overlay != 0)
                PaintCharacter(painter, overlay, 7.5, QPointF(8, 8.5));
        }
    }
    painter.restore();
}

} // namespace kepaprs
