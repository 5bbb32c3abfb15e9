#pragma once

#include <QString>

namespace kepaprs {

// Where the internet server link connects: a host name, or a host name, a colon and a port.
struct ServerAddress {
    static constexpr int kDefaultPort = 10151;
    static constexpr const char *kDefaultHost = "rotate.aprs2.net";

    QString host = QString::fromLatin1(kDefaultHost);
    int port = kDefaultPort;
    QString text; // as the user gave it, shown in the connect item's caption
};

// The stored address made usable: a trailing colon is dropped; an empty address (or a lone
// colon) becomes the default host with the default port.
QString NormaliseServerAddress(const QString &address);

// Splits "host" or "host:port"; a port that is not a number between 1 and 65535 is the default.
ServerAddress SetServerAddress(const QString &address);

// The caption of the connect item for an address.
QString ServerConnectCaption(const QString &address);

} // namespace kepaprs
