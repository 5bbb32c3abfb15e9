/*
 * Turns a stored server address into a usable one, splits it into host and port with the struct's
 * defaults kept on bad input, and builds the connect item's caption.
 */
#include "links/serveraddress.h"

namespace kepaprs {

QString NormaliseServerAddress(const QString &address)
{
    // Kept as it is when it is not empty and its first colon is not its last character; with no
    // colon, -1 + 1 = 0, so "host" passes.
    if (address.indexOf(QLatin1Char(':')) + 1 != address.size() && !address.isEmpty())
        return address;
    // The first colon is the last character here: "host:" (colon at 4, size 5) becomes "host".
    if (address.size() >= 2)
        return address.chopped(1);
    // Only an empty address or a lone ":" reaches this.
    return QStringLiteral("%1:%2")
        .arg(QString::fromLatin1(ServerAddress::kDefaultHost))
        .arg(ServerAddress::kDefaultPort);
}

ServerAddress SetServerAddress(const QString &address)
{
    ServerAddress result;
    result.text = address;
    const qsizetype colon = address.indexOf(QLatin1Char(':'));
    if (colon < 0) {
        result.host = address;
        return result;
    }
    result.host = address.left(colon);
    bool ok = false;
    // "host: 80" trims to 80, while "host:x" or "host:70000" leaves the port at kDefaultPort.
    const int port = address.mid(colon + 1).trimmed().toInt(&ok);
    if (ok && port > 0 && port <= 65535)
        result.port = port;
    return result;
}

QString ServerConnectCaption(const QString &address)
{
    // The item keeps its access key whatever server it names; an "&" in the address is shown as one.
    return QStringLiteral("&Connect to server : ") +
           QString(address).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace kepaprs
