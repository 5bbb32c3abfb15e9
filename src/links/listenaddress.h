#pragma once

#include <QHostAddress>
#include <QString>
#include <QStringList>

namespace kepaprs {

class Settings;

// The "address" setting of a listener's section; any address when it is empty. A value that is
// no address is said in `refused`, and only this machine is served.
QHostAddress ReadListenAddress(const Settings &settings, const QString &section, QStringList &refused);

} // namespace kepaprs
