#pragma once

#include <QHostAddress>
#include <QRandomGenerator>
#include <QTcpServer>

namespace kepaprs::testing {

// A TCP port no one listens on now, for a server a test starts (0 when none could be had). Free on
// every address, so it is free on loopback too. Taken below the system's range of ephemeral ports
// (32768 and up): a port the system hands out there could go to another test's connection, or its
// own probe, before the server a test starts takes it. A random start keeps tests that run at the
// same time apart.
inline quint16 FreeTcpPort()
{
    constexpr quint32 kFirst = 20000;
    constexpr quint32 kCount = 12000;
    const quint32 start = QRandomGenerator::global()->bounded(kCount);
    for (quint32 i = 0; i < kCount; ++i) {
        const auto port = static_cast<quint16>(kFirst + (start + i) % kCount);
        QTcpServer probe;
        if (probe.listen(QHostAddress::Any, port))
            return port;
    }
    return 0;
}

} // namespace kepaprs::testing
