#pragma once

#include <QByteArray>
#include <QString>

#include <string>
#include <vector>

namespace kepaprs {

// One station as a pushpin: texts are bytes as received, shown as Latin-1 and written as text
// for the HTML of the viewer's balloon, never as markup.
struct Pushpin {
    std::string name;
    double latitude = 0;     // signed decimal degrees
    double longitude = 0;    // signed decimal degrees
    double altitudeFeet = 0; // as the station row holds it
    std::string note;        // the station's description, lines separated by CR LF
    // The pin's placemark as the document writes it, made when first needed; whoever changes a
    // field above empties it. A full document of ten thousand pins is then mostly copying.
    mutable QByteArray placemark;
};

// The pushpins as a KML 2.2 document: one placemark each, in the order given. `lookAt`, when not
// null, is the pin a viewer flies to (the tracked station). Fills each pin's placemark text that is
// empty.
QByteArray KmlDocument(const std::vector<const Pushpin *> &pins, const Pushpin *lookAt);

// A small KML that makes a viewer load `documentUrl` and reload it every `refreshSeconds`,
// flying to the view the document names.
QByteArray KmlNetworkLink(const QString &documentUrl, int refreshSeconds);

} // namespace kepaprs
