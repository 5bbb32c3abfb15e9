#include "links/clientpool.h"

#include "recording/logfile.h"
#include "stations/stationtable.h"
#include "wire/uplinkrules.h"

#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <vector>

#include <utility>

namespace kepaprs {

namespace {

// The kernel's send queue counts toward what a silent client can make the machine hold; keep it
// near the program's own chunk instead of the loopback default of several megabytes.
constexpr int kSocketSendBuffer = 256 * 1024;

} // namespace

ClientPool::ClientPool(LogFile &log, LineHandler onLine, QObject *parent)
    : QObject(parent), m_log(log), m_onLine(std::move(onLine))
{
    m_elements.reserve(kMaxClients);
}

ClientPool::~ClientPool()
{
    for (Element &e : m_elements)
        if (e.socket != nullptr) {
            e.socket->disconnect(this);
            e.socket->abort();
        }
}

int ClientPool::freeSlot()
{
    for (int i = 0; i < size(); ++i)
        if (element(i).socket == nullptr)
            return i;
    if (size() >= kMaxClients)
        return -1;
    m_elements.emplace_back();
    return size() - 1;
}

int ClientPool::accept(QTcpSocket *socket)
{
    const QHostAddress peer = socket->peerAddress();
    int fromPeer = 0;
    for (const Element &e : m_elements)
        fromPeer += e.socket != nullptr && e.peer == peer ? 1 : 0;
    if (fromPeer >= m_perAddress) {
        refuse(socket, "refused, its address holds the most it may");
        return -1;
    }
    int index = freeSlot();
    if (index < 0)
        index = makeRoom();
    if (index < 0) {
        refuse(socket, "refused, all places are held by trusted clients");
        return -1;
    }
    Element &e = element(index);
    e = Element{};
    e.socket = socket;
    e.peer = peer;
    e.serial = ++m_serials;
    e.lastSent.start();
    QTimer::singleShot(m_loginTimeoutMs, this,
                       [this, index, serial = e.serial] { loginTimedOut(index, serial); });
    socket->setParent(this);
    socket->setReadBufferSize(LineBuffer::kLimit);
    socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, kSocketSendBuffer);
    // Lines go out as they are heard: without this, small writes wait for the peer's delayed
    // acknowledgement, tens of milliseconds a line.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(socket, &QTcpSocket::readyRead, this, [this, index, socket] {
        if (element(index).socket == socket)
            read(index);
    });
    connect(socket, &QTcpSocket::bytesWritten, this, [this, index, socket] {
        if (element(index).socket != socket)
            return;
        noteProgress(index);
        if (element(index).dumpTable != nullptr)
            pumpDump(index);
    });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] { peerClosed(socket); });
    connect(socket, &QTcpSocket::errorOccurred, this, [this, socket](QAbstractSocket::SocketError error) {
        if (error != QAbstractSocket::RemoteHostClosedError)
            peerClosed(socket);
    });
    return index;
}

void ClientPool::refuse(QTcpSocket *socket, std::string_view why)
{
    socket->abort();
    socket->deleteLater();
    if (m_log.isOpen())
        m_log.text("wsArray Client ").text(why).endLine();
    emit clientDropped(QStringLiteral("A connection was %1")
                           .arg(QLatin1String(why.data(), static_cast<qsizetype>(why.size()))));
}

int ClientPool::makeRoom()
{
    int victim = -1;
    for (const bool loggedIn : {false, true}) {
        for (int i = 0; i < size(); ++i) {
            const Element &e = element(i);
            if (e.socket != nullptr && e.loggedIn == loggedIn && !e.verified &&
                (victim < 0 || e.serial < element(victim).serial))
                victim = i;
        }
        if (victim >= 0)
            break;
    }
    if (victim >= 0)
        report(victim, element(victim).loggedIn ? "not trusted, its place was wanted"
                                                : "not logged in, its place was wanted");
    return victim;
}

void ClientPool::loginTimedOut(int index, std::uint64_t serial)
{
    if (index >= size() || element(index).serial != serial || element(index).socket == nullptr ||
        element(index).loggedIn)
        return;
    report(index, "did not log in in time");
}

bool ClientPool::isConnected(int index) const
{
    if (index < 0 || index >= size())
        return false;
    const QTcpSocket *socket = m_elements[static_cast<std::size_t>(index)].socket;
    return socket != nullptr && socket->state() == QAbstractSocket::ConnectedState;
}

int ClientPool::openCount() const
{
    int open = 0;
    for (const Element &e : m_elements)
        open += e.socket != nullptr ? 1 : 0;
    return open;
}

qsizetype ClientPool::bufferedBytes() const
{
    qsizetype bytes = 0;
    for (const Element &e : m_elements)
        bytes += e.buffer.size() + e.held.size();
    return bytes;
}

int ClientPool::indexOf(const QTcpSocket *socket) const
{
    for (int i = 0; i < size(); ++i)
        if (m_elements[static_cast<std::size_t>(i)].socket == socket)
            return i;
    return -1;
}

void ClientPool::read(int index)
{
    QTcpSocket *socket = element(index).socket;
    if (socket == nullptr)
        return;
    // One piece a turn: what it holds goes out to the others, and the event loop writes it, before
    // more is read. A client that sends megabytes at once then cannot fill the others' queues
    // faster than they are written. A line handler may close this very client (or, through the
    // forwarding, others), which ends the loop.
    const QByteArray piece = socket->read(LineBuffer::kLimit);
    QByteArray line;
    element(index).buffer.append(piece);
    while (element(index).socket == socket && element(index).buffer.takeLine(line))
        if (!line.isEmpty())
            m_onLine(index, line);
    if (element(index).socket != socket)
        return;
    const qsizetype dropped = element(index).buffer.takeDropped();
    if (dropped > 0 && m_log.isOpen())
        m_log.text("wsArray Client ")
            .number(index)
            .text("dropped ")
            .number(static_cast<double>(dropped))
            .text("bytes without a line end")
            .endLine();
    // Qt says readyRead only for new data: what is left is read on the next turn.
    if (socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(
            this,
            [this, index, socket] {
                if (index < size() && element(index).socket == socket)
                    read(index);
            },
            Qt::QueuedConnection);
}

void ClientPool::noteProgress(int index)
{
    Element &e = element(index);
    e.progress.start();
    if (e.missed > 0 && e.socket->bytesToWrite() == 0) {
        if (m_log.isOpen())
            m_log.text("wsArray Client ")
                .number(index)
                .text("missed ")
                .number(static_cast<double>(e.missed))
                .text("lines while behind")
                .endLine();
        e.missed = 0;
    }
}

qint64 ClientPool::idleMs(int index) const
{
    const Element &e = m_elements[static_cast<std::size_t>(index)];
    return e.lastSent.isValid() ? e.lastSent.elapsed() : 0;
}

void ClientPool::send(int index, const QByteArray &data)
{
    Element &e = element(index);
    if (e.socket == nullptr)
        return;
    e.lastSent.start();
    if (e.dumpTable != nullptr) {
        if (e.held.size() + data.size() > kSendCap) {
            report(index, "not reading during the history dump");
            return;
        }
        e.held.append(data);
        return;
    }
    const qint64 queued = e.socket->bytesToWrite();
    if (queued + data.size() > kSendCap) {
        // A client that reads, if slowly, only misses lines; one that has taken nothing for a
        // while is gone.
        if (e.progress.isValid() && e.progress.elapsed() >= m_stallMs) {
            report(index, "not reading");
            return;
        }
        ++e.missed;
        return;
    }
    if (queued == 0)
        e.progress.start();
    e.socket->write(data);
    // Qt hands queued data to the system only when the event loop comes round; a burst from one
    // client must not fill this one's queue before then while the system would take it now.
    if (queued + data.size() > kDumpChunk)
        e.socket->flush();
}

void ClientPool::startDump(int index, const StationTable &table)
{
    Element &e = element(index);
    if (e.socket == nullptr)
        return;
    e.dumpTable = &table;
    e.dumpRow = 1;
    e.dumpLeft = m_dumpBytes;
    e.dumpFrom = dumpCutoff(table);
    pumpDump(index);
}

double ClientPool::dumpCutoff(const StationTable &table)
{
    // A burst of connections shares one look at the table; the budget holds whatever the cutoff.
    constexpr qint64 kCutoffLifeMs = 10000;
    if (m_cutoffAge.isValid() && m_cutoffAge.elapsed() < kCutoffLifeMs)
        return m_cutoff;
    m_cutoffAge.start();
    std::vector<std::pair<double, qint64>> heard; // when, and the bytes its line takes
    qint64 total = 0;
    for (std::int32_t r = 1; r <= table.count(); ++r) {
        const StationRow &row = table.row(r);
        if (IsPacket(row.line())) {
            heard.emplace_back(row.dateSerial, static_cast<qint64>(row.line().size()) + 2);
            total += heard.back().second;
        }
    }
    m_cutoff = 0;
    if (total <= m_dumpBytes)
        return m_cutoff;
    std::sort(heard.begin(), heard.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    qint64 bytes = 0;
    for (const auto &[when, size] : heard) {
        if (bytes + size > m_dumpBytes)
            break;
        bytes += size;
        m_cutoff = when;
    }
    return m_cutoff;
}

void ClientPool::pumpDump(int index)
{
    Element &e = element(index);
    QByteArray chunk;
    // Only lines as they were received: a station placed by hand or loaded without its line has
    // none to give.
    while (e.socket->bytesToWrite() + chunk.size() < kDumpChunk && e.dumpRow <= e.dumpTable->count()) {
        const StationRow &row = e.dumpTable->row(e.dumpRow++);
        const std::string_view line = row.line();
        if (row.dateSerial < e.dumpFrom || !IsPacket(line))
            continue;
        const auto size = static_cast<qint64>(line.size()) + 2;
        if (size > e.dumpLeft) {
            e.dumpRow = e.dumpTable->count() + 1;
            break;
        }
        e.dumpLeft -= size;
        chunk.append(line.data(), static_cast<qsizetype>(line.size()));
        chunk.append("\r\n");
    }
    if (e.dumpRow > e.dumpTable->count()) {
        e.dumpTable = nullptr;
        chunk.append(e.held);
        e.held = QByteArray();
    }
    if (!chunk.isEmpty()) {
        e.lastSent.start();
        e.socket->write(chunk);
    }
}

void ClientPool::report(int index, std::string_view why)
{
    if (m_log.isOpen())
        m_log.text("wsArray Client ").number(index).text("closed: ").text(why).endLine();
    emit clientDropped(QStringLiteral("Hub client %1 was closed: %2")
                           .arg(index)
                           .arg(QString::fromLatin1(why.data(), static_cast<qsizetype>(why.size()))));
    close(index);
}

void ClientPool::close(int index, std::string_view why)
{
    if (!why.empty()) {
        report(index, why);
        return;
    }
    Element &e = element(index);
    QTcpSocket *socket = e.socket;
    if (socket == nullptr)
        return;
    e = Element{};
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void ClientPool::peerClosed(QTcpSocket *socket)
{
    const int index = indexOf(socket);
    if (index < 0)
        return;
    // Whatever came before the close is still read.
    while (element(index).socket == socket && socket->bytesAvailable() > 0)
        read(index);
    close(index);
}

} // namespace kepaprs
