// KML 2.2 as a viewer reads it:
//   <kml xmlns="http://www.opengis.net/kml/2.2"><Document><name/>
//     [<LookAt> longitude, latitude, range in metres </LookAt>]
//     <Placemark><name/><description/><Point><coordinates>lon,lat,alt</coordinates></Point></Placemark>...
//   </Document></kml>
// Coordinates are decimal degrees with a point whatever the locale, altitude in metres.
// Viewers render a placemark's name and description as HTML in its balloon, so both carry their
// text HTML-escaped, and that escaped text is what the XML then escapes once more.
#include "kml/kmldocument.h"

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

// What XML text content cannot hold as it is.
QString XmlEscaped(const QString &text)
{
    QString escaped = text;
    escaped.replace(u'&', QStringLiteral("&amp;"));
    escaped.replace(u'<', QStringLiteral("&lt;"));
    escaped.replace(u'>', QStringLiteral("&gt;"));
    return escaped;
}

void AppendElement(QByteArray &out, const char *indent, const char *name, const QString &text)
{
    out.append(indent).append('<').append(name).append('>');
    out.append(XmlEscaped(text).toUtf8());
    out.append("</").append(name).append(">\n");
}

QByteArray LookAt(const Pushpin &pin)
{
    QByteArray out("  <LookAt>\n");
    AppendElement(out, "   ", "longitude", Number(pin.longitude, 6));
    AppendElement(out, "   ", "latitude", Number(pin.latitude, 6));
    AppendElement(out, "   ", "altitude", QStringLiteral("0"));
    AppendElement(out, "   ", "range", Number(kLookAtRangeMetres, 0));
    out.append("  </LookAt>\n");
    return out;
}

QByteArray Placemark(const Pushpin &pin)
{
    QByteArray out("  <Placemark>\n");
    AppendElement(out, "   ", "name", BalloonText(pin.name));
    AppendElement(out, "   ", "description", BalloonText(pin.note));
    out.append("   <Point>\n");
    AppendElement(out, "    ", "coordinates", Coordinates(pin));
    out.append("   </Point>\n  </Placemark>\n");
    return out;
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
    // Written by hand rather than by an XML writer: the placemarks of pins that did not change are
    // copied as they were, and they are nearly all of a document.
    qsizetype size = 256;
    for (const Pushpin *pin : pins) {
        if (pin->placemark.isEmpty())
            pin->placemark = Placemark(*pin);
        size += pin->placemark.size();
    }
    QByteArray out;
    out.reserve(size);
    out.append("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml xmlns=\"")
        .append(kNamespace.toLatin1())
        .append("\">\n <Document>\n  <name>KepAPRS stations</name>\n");
    if (lookAt != nullptr)
        out.append(LookAt(*lookAt));
    for (const Pushpin *pin : pins)
        out.append(pin->placemark);
    out.append(" </Document>\n</kml>\n");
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
