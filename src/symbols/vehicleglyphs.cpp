// Vehicles, craft and people, seen from the side and facing left, except the aircraft, which is
// seen from above as pilots know it. All in ink on the station's disc, with white windows.
#include "symbols/glyphs.h"
#include "symbols/symbolpainter.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace kepaprs::glyphs {

namespace {

void Polygon(QPainter &painter, std::initializer_list<QPointF> points)
{
    painter.drawPolygon(QPolygonF(QList<QPointF>(points)));
}

void Car(QPainter &painter)
{
    Solid(painter);
    Polygon(painter,
            {{2.5, 10.8}, {2.7, 8.6}, {5, 8}, {6.5, 5.4}, {10.2, 5.4}, {11.8, 8}, {13.4, 8.5}, {13.5, 10.8}});
    Paper(painter);
    Polygon(painter, {{6.1, 8}, {7.1, 6.3}, {9.6, 6.3}, {10.6, 8}});
    Wheel(painter, 5, 11);
    Wheel(painter, 11, 11);
}

void Jeep(QPainter &painter)
{
    Solid(painter);
    Polygon(painter, {{2.6, 10.8}, {2.6, 8.2}, {4.6, 7.8}, {5.6, 5}, {11.8, 5}, {11.8, 10.8}});
    painter.drawEllipse(QPointF(12.6, 8.4), 1.2, 1.6);
    Paper(painter);
    Polygon(painter, {{6.2, 7.8}, {6.8, 5.9}, {8.6, 5.9}, {8.6, 7.8}});
    painter.drawRect(QRectF(9.3, 5.9, 1.7, 1.9));
    Wheel(painter, 5, 11);
    Wheel(painter, 10.4, 11);
}

void Van(QPainter &painter)
{
    Solid(painter);
    Polygon(painter, {{2.5, 10.8}, {2.6, 7.6}, {4.8, 4.8}, {13.4, 4.8}, {13.4, 10.8}});
    Paper(painter);
    Polygon(painter, {{3.5, 7.6}, {5.2, 5.7}, {6.8, 5.7}, {6.8, 7.6}});
    painter.drawRect(QRectF(7.6, 5.7, 4.8, 1.9));
    Wheel(painter, 5, 11);
    Wheel(painter, 11, 11);
}

void Truck(QPainter &painter)
{
    Solid(painter);
    Polygon(painter, {{2.5, 11}, {2.5, 7.8}, {3.6, 5.8}, {6, 5.8}, {6, 11}});
    painter.drawRect(QRectF(6.6, 3.8, 6.9, 7.2));
    Paper(painter);
    Polygon(painter, {{3.2, 7.8}, {4, 6.5}, {5.2, 6.5}, {5.2, 7.8}});
    Wheel(painter, 4.3, 11.4, 1.5);
    Wheel(painter, 9.3, 11.4, 1.5);
    Wheel(painter, 12.2, 11.4, 1.5);
}

void Bus(QPainter &painter)
{
    Solid(painter);
    painter.drawRoundedRect(QRectF(2.5, 4.6, 11, 6.2), 1, 1);
    Paper(painter);
    for (double x = 3.4; x < 12.5; x += 2.4)
        painter.drawRect(QRectF(x, 5.6, 1.7, 2));
    Wheel(painter, 4.8, 11);
    Wheel(painter, 11.2, 11);
}

void Rv(QPainter &painter)
{
    Solid(painter);
    Polygon(painter, {{2.5, 10.8}, {2.5, 8.4}, {3.8, 6.8}, {4.6, 6.8}, {4.6, 4}, {13.4, 4}, {13.4, 10.8}});
    Paper(painter);
    painter.drawRect(QRectF(6, 5, 3, 1.8));
    painter.drawRect(QRectF(10.1, 5, 2.2, 4.6));
    Polygon(painter, {{3.3, 8.4}, {4.1, 7.5}, {5, 7.5}, {5, 8.4}});
    Wheel(painter, 5, 11);
    Wheel(painter, 11, 11);
}

void Motorcycle(QPainter &painter)
{
    Outline(painter, 1.2);
    painter.drawEllipse(QPointF(4.2, 10.8), 2.1, 2.1);
    painter.drawEllipse(QPointF(11.8, 10.8), 2.1, 2.1);
    painter.drawPolyline(QPolygonF({{4.2, 10.8}, {5.6, 6.2}, {4.3, 5.2}}));
    Solid(painter);
    Polygon(painter, {{6.2, 8}, {10.6, 8}, {11.8, 10.8}, {7.6, 10.8}});
    Outline(painter, 1.4);
    painter.drawLine(QPointF(7.5, 7.2), QPointF(11, 7.2));
}

void Bicycle(QPainter &painter)
{
    Outline(painter, 1.1);
    painter.drawEllipse(QPointF(4.5, 10.5), 2.3, 2.3);
    painter.drawEllipse(QPointF(11.5, 10.5), 2.3, 2.3);
    painter.drawPolyline(QPolygonF({{4.5, 10.5}, {6.8, 6.8}, {10.6, 6.8}, {8, 10.5}, {4.5, 10.5}}));
    painter.drawLine(QPointF(10.6, 6.8), QPointF(11.5, 10.5));
    painter.drawLine(QPointF(6.8, 6.8), QPointF(6.3, 5.3));
    painter.drawLine(QPointF(5.4, 5.3), QPointF(7.2, 5.3));
    painter.drawLine(QPointF(10.6, 6.8), QPointF(10.1, 4.8));
}

// White body with an ink cross: the one vehicle that stands out by being light.
void Ambulance(QPainter &painter)
{
    painter.setPen(QPen(QColor::fromRgb(kSymbolInk), 1));
    painter.setBrush(Qt::white);
    Polygon(painter, {{2.6, 10.6}, {2.6, 7.8}, {4.6, 5}, {13.2, 5}, {13.2, 10.6}});
    Solid(painter);
    painter.drawRect(QRectF(8.4, 5.6, 1.2, 4.4));
    painter.drawRect(QRectF(6.8, 7.2, 4.4, 1.2));
    Wheel(painter, 5, 11);
    Wheel(painter, 11, 11);
}

void FireTruck(QPainter &painter)
{
    Solid(painter);
    Polygon(painter, {{2.5, 11}, {2.5, 8.2}, {3.8, 6.4}, {5.6, 6.4}, {5.6, 7.6}, {13.5, 7.6}, {13.5, 11}});
    Outline(painter, 0.9);
    painter.drawLine(QPointF(6, 6.4), QPointF(13, 4.4));
    painter.drawLine(QPointF(6, 7.4), QPointF(13, 5.4));
    for (double x = 7.2; x < 13; x += 1.5)
        painter.drawLine(QPointF(x, 6.1 - (x - 6) * 0.29), QPointF(x, 7.1 - (x - 6) * 0.29));
    Wheel(painter, 4.6, 11.2);
    Wheel(painter, 11.2, 11.2);
}

void Aircraft(QPainter &painter)
{
    Solid(painter);
    painter.drawRoundedRect(QRectF(7.1, 2.4, 1.8, 11), 0.9, 0.9);
    Polygon(painter, {{2.4, 9}, {8, 6}, {13.6, 9}, {13.6, 10}, {8, 8.6}, {2.4, 10}});
    Polygon(painter, {{5.2, 13.4}, {8, 11.6}, {10.8, 13.4}, {10.8, 13.9}, {5.2, 13.9}});
}

void Helicopter(QPainter &painter)
{
    Solid(painter);
    painter.drawEllipse(QRectF(3.4, 6.4, 6.6, 4.6));
    Polygon(painter, {{9.6, 7.8}, {13.4, 7.2}, {13.4, 8.4}, {9.6, 9.4}});
    Outline(painter, 1.2);
    painter.drawLine(QPointF(2.6, 4.6), QPointF(12.4, 4.6));
    painter.drawLine(QPointF(6.7, 4.6), QPointF(6.7, 6.4));
    painter.drawLine(QPointF(4, 12.6), QPointF(10, 12.6));
    painter.drawLine(QPointF(5.2, 11), QPointF(5.2, 12.6));
    painter.drawLine(QPointF(8.4, 11), QPointF(8.4, 12.6));
    Paper(painter);
    painter.drawChord(QRectF(4.1, 7, 3.4, 3.2), 90 * 16, 90 * 16);
}

void Balloon(QPainter &painter)
{
    Solid(painter);
    QPainterPath envelope;
    envelope.moveTo(8, 10);
    envelope.cubicTo(3.5, 7.5, 3.6, 2.3, 8, 2.3);
    envelope.cubicTo(12.4, 2.3, 12.5, 7.5, 8, 10);
    painter.drawPath(envelope);
    painter.drawRect(QRectF(6.9, 11.4, 2.2, 1.8));
    Outline(painter, 0.8);
    painter.drawLine(QPointF(6.4, 8.6), QPointF(7, 11.4));
    painter.drawLine(QPointF(9.6, 8.6), QPointF(9, 11.4));
}

void Boat(QPainter &painter)
{
    Solid(painter);
    Polygon(painter, {{2.4, 9}, {13.6, 9}, {12, 12}, {4.2, 12}});
    painter.drawRect(QRectF(5.4, 6, 4.8, 3));
    painter.drawRect(QRectF(7, 4, 1.4, 2));
    Paper(painter);
    painter.drawRect(QRectF(6.2, 6.8, 1.3, 1.2));
    painter.drawRect(QRectF(8.2, 6.8, 1.3, 1.2));
}

void Yacht(QPainter &painter)
{
    Solid(painter);
    Polygon(painter, {{8.4, 2.4}, {8.4, 10}, {13, 10}});
    Polygon(painter, {{7.4, 3.6}, {7.4, 10}, {3.6, 10}});
    Polygon(painter, {{2.8, 10.8}, {13.2, 10.8}, {11.6, 13}, {4.4, 13}});
}

void Train(QPainter &painter)
{
    Solid(painter);
    painter.drawRect(QRectF(2.5, 7, 8, 4));
    painter.drawRect(QRectF(9.8, 4, 3.7, 7));
    painter.drawRect(QRectF(4, 4.6, 1.6, 2.4));
    Paper(painter);
    painter.drawRect(QRectF(10.6, 5, 2, 1.8));
    Wheel(painter, 4.4, 11.6, 1.4);
    Wheel(painter, 7.6, 11.6, 1.4);
    Wheel(painter, 11.4, 11.6, 1.4);
}

void Person(QPainter &painter)
{
    Solid(painter);
    painter.drawEllipse(QPointF(8, 4.2), 1.8, 1.8);
    Outline(painter, 1.7);
    painter.drawLine(QPointF(8, 6.6), QPointF(8, 9.8));
    painter.drawLine(QPointF(5, 7.6), QPointF(11, 7.6));
    painter.drawLine(QPointF(8, 9.8), QPointF(5.8, 13.2));
    painter.drawLine(QPointF(8, 9.8), QPointF(10.2, 13.2));
}

const Drawing kVehiclesTable[] = {
    {Glyph::Car, Car},
    {Glyph::Jeep, Jeep},
    {Glyph::Van, Van},
    {Glyph::Truck, Truck},
    {Glyph::Bus, Bus},
    {Glyph::Rv, Rv},
    {Glyph::Motorcycle, Motorcycle},
    {Glyph::Bicycle, Bicycle},
    {Glyph::Ambulance, Ambulance},
    {Glyph::FireTruck, FireTruck},
    {Glyph::Aircraft, Aircraft},
    {Glyph::Helicopter, Helicopter},
    {Glyph::Balloon, Balloon},
    {Glyph::Boat, Boat},
    {Glyph::Yacht, Yacht},
    {Glyph::Train, Train},
    {Glyph::Person, Person},
};

} // namespace

const std::span<const Drawing> kVehicles(kVehiclesTable);

} // namespace kepaprs::glyphs
