#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QSet>
#include <QString>
#include <QtEndian>

#include <algorithm>
#include <unistd.h>

#include <vector>

namespace kepaprs::testing {

// A TCP socket a process listens on, as the system reports it.
struct ListeningSocket {
    QHostAddress address;
    quint16 port = 0;
};

// The TCP sockets process `pid` listens on, read from the system's own tables (/proc), so a test
// sees which address and port a program chose without asking the program.
inline std::vector<ListeningSocket> ListeningSockets(qint64 pid)
{
    // The process's sockets, by inode.
    QSet<QByteArray> inodes;
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString &fd : fds.entryList(QDir::NoDotAndDotDot | QDir::System | QDir::Files)) {
        // Qt resolves a link's target against its folder; the socket's name is wanted as it is.
        char target[64] = {};
        const ssize_t size =
            ::readlink(QFile::encodeName(fds.filePath(fd)).constData(), target, sizeof target - 1);
        const QByteArray name(target, size > 0 ? size : 0);
        if (name.startsWith("socket:[") && name.endsWith(']'))
            inodes.insert(name.mid(8, name.size() - 9));
    }
    std::vector<ListeningSocket> sockets;
    for (const char *table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile file(QString::fromLatin1(table));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        file.readLine(); // the heading
        while (!file.atEnd()) {
            const QList<QByteArray> fields = file.readLine().simplified().split(' ');
            // sl local_address rem_address st tx:rx tr:when retrnsmt uid timeout inode
            if (fields.size() < 10 || fields[3] != "0A" || !inodes.contains(fields[9]))
                continue;
            const QList<QByteArray> local = fields[1].split(':');
            const QByteArray hex = local[0];
            QHostAddress address;
            if (hex.size() == 8) {
                address = QHostAddress(qFromLittleEndian<quint32>(QByteArray::fromHex(hex).constData()));
            } else {
                // Four 32-bit words, each in the machine's order.
                QByteArray bytes = QByteArray::fromHex(hex);
                for (int w = 0; w < 4; ++w)
                    std::reverse(bytes.begin() + 4 * w, bytes.begin() + 4 * w + 4);
                address = QHostAddress(reinterpret_cast<const quint8 *>(bytes.constData()));
            }
            sockets.push_back({address, static_cast<quint16>(local[1].toUInt(nullptr, 16))});
        }
    }
    return sockets;
}

} // namespace kepaprs::testing
