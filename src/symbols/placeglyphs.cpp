// Places and fixed stations: buildings, the network's own stations (digipeaters, gateways,
// weather stations), and the marks of events and emergencies.
#include "symbols/glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cmath>
#include <numbers>

namespace kepaprs::glyphs {

namespace {

void Polygon(QPainter &painter, std::initializer_list<QPointF> points)
{
    painter.drawPolygon(QPolygonF(QList<QPointF>(points)));
}

void House(QPainter &painter)
{
    Outline(painter, 1.1);
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(4.2, 7.8, 7.6, 5.2));
    Solid(painter);
    Polygon(painter, {{2.4, 8.4}, {8, 2.8}, {13.6, 8.4}});
    painter.drawRect(QRectF(7, 9.8, 2, 3.2));
}

void School(QPainter &painter)
{
    Outline(painter, 1.1);
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(3, 8, 10, 5));
    Solid(painter);
    Polygon(painter, {{2.4, 8.4}, {8, 5.4}, {13.6, 8.4}});
    painter.drawRect(QRectF(7.1, 10, 1.8, 3));
    painter.drawRect(QRectF(8.2, 2.2, 2.6, 1.6));
    Outline(painter, 0.8);
    painter.drawLine(QPointF(8, 2.2), QPointF(8, 5.4));
}

void Phone(QPainter &painter)
{
    Solid(painter);
    Polygon(painter, {{3.6, 13}, {12.4, 13}, {11.2, 8.4}, {4.8, 8.4}});
    Outline(painter, 2.2);
    QPainterPath handset;
    handset.moveTo(3.8, 7.2);
    handset.cubicTo(4.2, 3.4, 11.8, 3.4, 12.2, 7.2);
    painter.drawPath(handset);
    Paper(painter);
    painter.drawEllipse(QPointF(8, 10.7), 1.2, 1.2);
}

void Hospital(QPainter &painter)
{
    Solid(painter);
    painter.drawRect(QRectF(6.5, 3.2, 3, 9.6));
    painter.drawRect(QRectF(3.2, 6.5, 9.6, 3));
}

void Police(QPainter &painter)
{
    Solid(painter);
    QPainterPath shield;
    shield.moveTo(8, 2.4);
    shield.lineTo(12.8, 4.2);
    shield.cubicTo(12.8, 9, 11, 12, 8, 13.6);
    shield.cubicTo(5, 12, 3.2, 9, 3.2, 4.2);
    shield.closeSubpath();
    painter.drawPath(shield);
    Paper(painter);
    painter.drawEllipse(QPointF(8, 7.4), 1.7, 1.7);
}

void Star(QPainter &painter, double outer, double inner)
{
    QPolygonF star;
    for (int i = 0; i < 10; ++i) {
        const double angle = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
        const double r = i % 2 == 0 ? outer : inner;
        star << QPointF(8 + r * std::cos(angle), 8.4 + r * std::sin(angle));
    }
    painter.drawPolygon(star);
}

void Digipeater(QPainter &painter)
{
    Solid(painter);
    Star(painter, 6, 2.6);
}

// A globe: the gateway between the radio and the internet.
void Gateway(QPainter &painter)
{
    Outline(painter, 1.1);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPointF(8, 8), 5.2, 5.2);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPointF(8, 8), 2.3, 5.2);
    painter.drawLine(QPointF(2.8, 8), QPointF(13.2, 8));
    painter.drawLine(QPointF(3.8, 5.2), QPointF(12.2, 5.2));
    painter.drawLine(QPointF(3.8, 10.8), QPointF(12.2, 10.8));
}

void Weather(QPainter &painter)
{
    Solid(painter);
    QPainterPath cloud;
    cloud.setFillRule(Qt::WindingFill);
    cloud.addEllipse(QPointF(5.4, 8.6), 2.6, 2.6);
    cloud.addEllipse(QPointF(8.4, 6.6), 3.3, 3.3);
    cloud.addEllipse(QPointF(11, 8.8), 2.4, 2.4);
    cloud.addRect(QRectF(5.4, 8.4, 5.6, 2.8));
    painter.drawPath(cloud.simplified());
    Outline(painter, 1);
    painter.drawLine(QPointF(5.6, 12.4), QPointF(5, 13.6));
    painter.drawLine(QPointF(8.2, 12.4), QPointF(7.6, 13.6));
    painter.drawLine(QPointF(10.8, 12.4), QPointF(10.2, 13.6));
}

// An eye: something is happening here.
void Event(QPainter &painter)
{
    Outline(painter, 1.1);
    painter.setBrush(Qt::white);
    QPainterPath lens;
    lens.moveTo(2.4, 8);
    lens.quadTo(8, 2, 13.6, 8);
    lens.quadTo(8, 14, 2.4, 8);
    painter.drawPath(lens);
    Solid(painter);
    painter.drawEllipse(QPointF(8, 8), 2.4, 2.4);
}

void Tower(QPainter &painter)
{
    Outline(painter, 1.1);
    painter.drawPolyline(QPolygonF({{5, 13.6}, {8, 5}, {11, 13.6}}));
    painter.drawLine(QPointF(6.3, 10.2), QPointF(9.7, 10.2));
    painter.drawLine(QPointF(6.3, 10.2), QPointF(10.4, 12.4));
    painter.drawLine(QPointF(7.1, 7.6), QPointF(8.9, 7.6));
    Outline(painter, 0.9);
    painter.drawArc(QRectF(5.6, 2.6, 4.8, 4.8), 35 * 16, 110 * 16);
    painter.drawArc(QRectF(4.4, 1.8, 7.2, 7.2), 45 * 16, 90 * 16);
    Solid(painter);
    painter.drawEllipse(QPointF(8, 5), 1, 1);
}

// A roof over a person: somewhere to go.
void Shelter(QPainter &painter)
{
    Outline(painter, 1.8);
    painter.drawPolyline(QPolygonF({{2.6, 8.4}, {8, 3.2}, {13.4, 8.4}}));
    Solid(painter);
    painter.drawEllipse(QPointF(8, 7.8), 1.3, 1.3);
    Outline(painter, 1.4);
    painter.drawLine(QPointF(8, 9.4), QPointF(8, 11.2));
    painter.drawLine(QPointF(6.3, 10), QPointF(9.7, 10));
    painter.drawLine(QPointF(8, 11.2), QPointF(6.6, 13.4));
    painter.drawLine(QPointF(8, 11.2), QPointF(9.4, 13.4));
}

void Fire(QPainter &painter)
{
    Solid(painter);
    QPainterPath flame;
    flame.moveTo(8, 2.2);
    flame.cubicTo(12.6, 5.6, 13.4, 10.4, 8, 13.6);
    flame.cubicTo(3, 11, 3.6, 7.4, 5.8, 5.2);
    flame.cubicTo(6, 7, 7, 7.6, 8, 2.2);
    painter.drawPath(flame);
    Paper(painter);
    QPainterPath core;
    core.moveTo(8, 8);
    core.cubicTo(10, 9.6, 10.2, 11.6, 8, 12.6);
    core.cubicTo(6, 11.6, 6.2, 9.6, 8, 8);
    painter.drawPath(core);
}

void Tent(QPainter &painter)
{
    Solid(painter);
    Polygon(painter, {{2.4, 13}, {8, 3.2}, {13.6, 13}});
    Paper(painter);
    Polygon(painter, {{8, 7.4}, {6.2, 13}, {9.8, 13}});
}

void Dish(QPainter &painter)
{
    Outline(painter, 1.2);
    painter.drawLine(QPointF(7.4, 9.6), QPointF(5.4, 13.4));
    painter.drawLine(QPointF(7.4, 9.6), QPointF(9.8, 13.4));
    painter.save();
    painter.translate(7.4, 8);
    painter.rotate(-35);
    Solid(painter);
    painter.drawChord(QRectF(-5.2, -3.4, 10.4, 6.8), 180 * 16, 180 * 16);
    Outline(painter, 1);
    painter.drawLine(QPointF(0, 0), QPointF(0, -4.6));
    painter.drawEllipse(QPointF(0, -4.6), 0.6, 0.6);
    painter.restore();
}

void Triangle(QPainter &painter)
{
    Outline(painter, 1.6);
    Polygon(painter, {{8, 3}, {13.2, 12.4}, {2.8, 12.4}});
}

void Dot(QPainter &painter)
{
    Solid(painter);
    painter.drawEllipse(QPointF(8, 8), 2.6, 2.6);
}

const Drawing kPlacesTable[] = {
    {Glyph::House, House},       {Glyph::School, School},   {Glyph::Phone, Phone},
    {Glyph::Hospital, Hospital}, {Glyph::Police, Police},   {Glyph::Digipeater, Digipeater},
    {Glyph::Gateway, Gateway},   {Glyph::Weather, Weather}, {Glyph::Event, Event},
    {Glyph::Tower, Tower},       {Glyph::Shelter, Shelter}, {Glyph::Fire, Fire},
    {Glyph::Tent, Tent},         {Glyph::Dish, Dish},       {Glyph::Triangle, Triangle},
    {Glyph::Dot, Dot},
};

} // namespace

const std::span<const Drawing> kPlaces(kPlacesTable);

} // namespace kepaprs::glyphs
