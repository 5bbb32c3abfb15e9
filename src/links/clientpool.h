#pragma once

#include "wire/linebuffer.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

class QTcpSocket;

namespace kepaprs {

class LogFile;
class StationTable;

// The accepted connections of the hub and tracker listeners, addressed by index from 0. An
// element is created the first time its index is needed and kept for reuse; a closed element
// holds nothing of its last connection.
//
// Nothing a peer does can make the program hold without limit: what it sends is cut in a
// LineBuffer, one piece per turn of the event loop, so what it sends goes out to the others before
// more of it is read; what is queued for a client is capped. A client at the cap misses the lines
// that would pass it, and one that has taken nothing for the stall timeout while at the cap is
// closed as not reading. The history dump is written row by row as the client takes it, so a table
// of any size costs no more than one chunk per client; lines that arrive meanwhile wait (capped
// too) and follow the dump. The dump holds only the newest packet lines that fit its byte budget.
//
// Places cannot be held by strangers: a connection that has not logged in (setLoggedIn) within the
// login timeout is closed, one address holds at most the per-address limit, and when every place
// is taken a newcomer gets the place of the oldest connection that has not logged in, or else of
// the oldest one that is not trusted (setVerified): a verified client or a listed tracker gets in
// whoever holds the rest, and is never pushed out itself.
class ClientPool : public QObject {
    Q_OBJECT
public:
    // The receive buffers of the hub serve indices 0 to 100.
    static constexpr int kMaxClients = 101;
    // What may wait in the program for one client before it counts as not reading.
    static constexpr qint64 kSendCap = 1024 * 1024;
    // The dump is topped up to this much queued data as the client reads.
    static constexpr qint64 kDumpChunk = 64 * 1024;
    // How long a client at the cap may go without taking anything before it counts as not reading.
    static constexpr qint64 kDefaultStallMs = 10000;
    static constexpr qint64 kDefaultLoginTimeoutMs = 30000;
    static constexpr int kDefaultPerAddress = 8;
    static constexpr qint64 kDefaultDumpBytes = 1024 * 1024;

    // Called for every complete non-empty line a client sends, with the client's index.
    using LineHandler = std::function<void(int index, QByteArray &line)>;

    ClientPool(LogFile &log, LineHandler onLine, QObject *parent = nullptr);
    ~ClientPool() override;

    // The lowest index whose element is closed, or a new element after the highest; -1 when all
    // kMaxClients are in use.
    int freeSlot();
    // Takes over an accepted connection: the index it got, or -1 when the pool is full, in which
    // case the connection is closed at once (and logged).
    int accept(QTcpSocket *socket);

    bool isConnected(int index) const;
    const QByteArray &tag(int index) const { return m_elements[static_cast<std::size_t>(index)].tag; }
    void setTag(int index, const QByteArray &tag) { m_elements[static_cast<std::size_t>(index)].tag = tag; }
    // A hub client that logged in with the passcode of its callsign.
    bool isVerified(int index) const { return m_elements[static_cast<std::size_t>(index)].verified; }
    void setVerified(int index, bool verified)
    {
        m_elements[static_cast<std::size_t>(index)].verified = verified;
    }
    void setStallTimeout(qint64 ms) { m_stallMs = ms; }
    // The connection logged in (a login line, a tracker's announcement): the login timeout no
    // longer applies to it.
    void setLoggedIn(int index) { m_elements[static_cast<std::size_t>(index)].loggedIn = true; }
    // Take effect for connections accepted from now on.
    void setLoginTimeout(qint64 ms) { m_loginTimeoutMs = ms; }
    void setPerAddressLimit(int connections) { m_perAddress = connections; }
    // The most the history dump sends a new client: the newest lines that fit.
    void setDumpBytes(qint64 bytes) { m_dumpBytes = bytes; }
    // How many elements exist (the highest index plus 1).
    int size() const { return static_cast<int>(m_elements.size()); }
    int openCount() const;
    // Bytes waiting in receive buffers and held behind dumps, over all elements.
    qsizetype bufferedBytes() const;
    // How long since the client was last sent something, in milliseconds.
    qint64 idleMs(int index) const;

    // Queues `data` for the client; closes it when its queue would pass kSendCap.
    void send(int index, const QByteArray &data);
    // Sends the last line of every station in `table`, then whatever arrived meanwhile.
    void startDump(int index, const StationTable &table);
    // Closes the element; `why`, when given, is logged.
    void close(int index, std::string_view why = {});

signals:
    // The pool refused a connection or closed a client on its own.
    void clientDropped(const QString &why);

private:
    struct Element {
        QTcpSocket *socket = nullptr; // null while closed
        QByteArray tag;
        LineBuffer buffer;
        const StationTable *dumpTable = nullptr; // set while the history dump runs
        std::int32_t dumpRow = 0;                // the next row of the dump
        QByteArray held;                         // lines that came during the dump
        std::int64_t dumpLeft = 0;               // bytes the dump may still send
        double dumpFrom = 0;                     // rows heard before this are left out of the dump
        bool verified = false;
        bool loggedIn = false;
        QHostAddress peer;
        std::uint64_t serial = 0; // which connection this is: the oldest has the lowest
        QElapsedTimer progress;   // since the client last took something, or its queue last filled
        QElapsedTimer lastSent;   // since something was last written or held for it
        qint64 missed = 0;        // lines it missed at the cap since it last took something
    };

    Element &element(int index) { return m_elements[static_cast<std::size_t>(index)]; }
    int indexOf(const QTcpSocket *socket) const;
    void read(int index);
    void noteProgress(int index);
    void pumpDump(int index);
    void peerClosed(QTcpSocket *socket);
    void report(int index, std::string_view why);
    // Closes the oldest connection that has not logged in, or else the oldest untrusted one, and
    // gives its index; -1 when every connection is trusted.
    int makeRoom();
    void refuse(QTcpSocket *socket, std::string_view why);
    void loginTimedOut(int index, std::uint64_t serial);
    // The time from which the table's newest packet lines fill the dump's byte budget.
    double dumpCutoff(const StationTable &table);

    LogFile &m_log;
    LineHandler m_onLine;
    std::vector<Element> m_elements;
    qint64 m_stallMs = kDefaultStallMs;
    qint64 m_loginTimeoutMs = kDefaultLoginTimeoutMs;
    int m_perAddress = kDefaultPerAddress;
    qint64 m_dumpBytes = kDefaultDumpBytes;
    std::uint64_t m_serials = 0;
    // The dump's cutoff is worked out over the whole table, so connections arriving together share it.
    double m_cutoff = 0;
    QElapsedTimer m_cutoffAge;
};

} // namespace kepaprs
