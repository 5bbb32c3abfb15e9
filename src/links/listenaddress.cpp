#include "links/listenaddress.h"

#include "base/settings.h"

namespace kepaprs {

QHostAddress ReadListenAddress(const Settings &settings, const QString &section, QStringList &refused)
{
    const QString text = settings.read(section, QStringLiteral("address"), QString()).trimmed();
    if (text.isEmpty())
        return QHostAddress::Any;
    if (text.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        return QHostAddress::LocalHost;
    const QHostAddress address(text);
    if (!address.isNull())
        return address;
    // The user meant to narrow the listener: a mistyped address must not open it to everyone.
    refused << QStringLiteral("The address \"%1\" in the section \"%2\" is no address; listening on "
                              "127.0.0.1 only.")
                   .arg(text, section);
    return QHostAddress::LocalHost;
}

} // namespace kepaprs
