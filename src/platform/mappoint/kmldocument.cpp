// KML 2.2 as a viewer reads it:
//   <kml xmlns="http://www.opengis.net/kml/2.2"><Document><name/>
//     [<LookAt> longitude, latitude, range in metres </LookAt>]
//     <Placemark><name/><description/><Point><coordinates>lon,lat,alt</coordinates></Point></Placemark>...
//   </Document></kml>
// Coordinates are decimal degrees with a point whatever the locale, altitude in metres.
// Viewers render a placemark's name and description as HTML in its balloon, so both carry their
// text HTML-escaped, and that escaped text is what the XML then escapes once more.
#include "platform/mappoint/kmldocument.h"

#include <QXmlStreamWriter>

namespace kepaprs {

namespace {

constexpr double kFeetPerMetre = 3.28083991666667;
constexpr double kLookAtRangeMetres = 5000;
const QString kNamespace = QStringLiteral("http://www.opengis.net/kml/2.2");

// Network texts may hold control bytes, which XML 1.0 cannot carry at all: they become blanks so
// the document stays readable to every consumer.
QString XmlText(const std::string &bytes)
{
    QString text = QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (QChar &c : text) {
        if (c.unicode() < 0x20 && c != u'\n' && c != u'\t')
            c = u' ';
    }
    return text;
}

// Texts from the network are data, never markup: a comment holding "<img src=...>" or "<!--" must
// show as those characters in the balloon, not load a picture or swallow what follows. The name
// goes the same way, since balloon templates put it into the same HTML.
QString BalloonText(const std::string &bytes)
{
    return XmlText(bytes).toHtmlEscaped().replace(u'\'', QStringLiteral("&#39;"));
}

QString Number(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

QString Coordinates(const Pushpin &pin)
{
    return Number(pin.longitude, 6) + u',' + Number(pin.latitude, 6) + u',' +
           Number(pin.altitudeFeet / kFeetPerMetre, 1);
}

void WriteLookAt(QXmlStreamWriter &xml, const Pushpin &pin)
{
    xml.writeStartElement(QStringLiteral("LookAt"));
    xml.writeTextElement(QStringLiteral("longitude"), Number(pin.longitude, 6));
    xml.writeTextElement(QStringLiteral("latitude"), Number(pin.latitude, 6));
    xml.writeTextElement(QStringLiteral("altitude"), QStringLiteral("0"));
    xml.writeTextElement(QStringLiteral("range"), Number(kLookAtRangeMetres, 0));
    xml.writeEndElement();
}

void WritePlacemark(QXmlStreamWriter &xml, const Pushpin &pin)
{
    xml.writeStartElement(QStringLiteral("Placemark"));
    xml.writeTextElement(QStringLiteral("name"), BalloonText(pin.name));
    xml.writeTextElement(QStringLiteral("description"), BalloonText(pin.note));
    xml.writeStartElement(QStringLiteral("Point"));
    xml.writeTextElement(QStringLiteral("coordinates"), Coordinates(pin));
    xml.writeEndElement();
    xml.writeEndElement();
}

// The KML element and its one feature, opened.
void StartKml(QXmlStreamWriter &xml, const QString &feature)
{
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(1);
    xml.writeStartDocument();
    xml.writeDefaultNamespace(kNamespace);
    xml.writeStartElement(kNamespace, QStringLiteral("kml"));
    xml.writeStartElement(feature);
}

} // namespace

QByteArray KmlDocument(const std::vector<const Pushpin *> &pins, const Pushpin *lookAt)
{
    QByteArray out;
    out.reserve(static_cast<qsizetype>(256 + pins.size() * 256));
    QXmlStreamWriter xml(&out);
    StartKml(xml, QStringLiteral("Document"));
    xml.writeTextElement(QStringLiteral("name"), QStringLiteral("KepAPRS stations"));
    if (lookAt != nullptr)
        WriteLookAt(xml, *lookAt);
    for (const Pushpin *pin : pins)
        WritePlacemark(xml, *pin);
    xml.writeEndDocument();
    return out;
}

QByteArray KmlNetworkLink(const QString &documentUrl, int refreshSeconds)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    StartKml(xml, QStringLiteral("NetworkLink"));
    xml.writeTextElement(QStringLiteral("name"), QStringLiteral("KepAPRS stations (live)"));
    // The tracked station is followed: its view is taken up again on every reload.
    xml.writeTextElement(QStringLiteral("flyToView"), QStringLiteral("1"));
    xml.writeStartElement(QStringLiteral("Link"));
    xml.writeTextElement(QStringLiteral("href"), documentUrl);
    xml.writeTextElement(QStringLiteral("refreshMode"), QStringLiteral("onInterval"));
    xml.writeTextElement(QStringLiteral("refreshInterval"), QString::number(refreshSeconds));
    xml.writeEndDocument();
    return out;
}

} // namespace kepaprs
