#pragma once

#include <QHostAddress>
#include <QTcpServer>

namespace kepaprs::testing {

// A TCP port no one listens on now, for a server a test starts (0 when none could be had). Free on
// every address, so it is free on loopback too.
inline quint16 FreeTcpPort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::Any, 0) ? probe.serverPort() : 0;
}

} // namespace kepaprs::testing
