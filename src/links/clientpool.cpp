#include "links/clientpool.h"

#include "recording/logfile.h"
#include "stations/stationtable.h"

#include <QTcpSocket>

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

int ClientPool::FindFreeHubSocket()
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
    const int index = FindFreeHubSocket();
    if (index < 0) {
        socket->abort();
        socket->deleteLater();
        if (m_log.isOpen())
            m_log.text("wsArray Client refused, all ").number(kMaxClients).text("in use").endLine();
        emit clientDropped(
            QStringLiteral("A connection was refused: all %1 clients are in use").arg(kMaxClients));
        return -1;
    }
    Element &e = element(index);
    e = Element{};
    e.socket = socket;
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

void ClientPool::send(int index, const QByteArray &data)
{
    Element &e = element(index);
    if (e.socket == nullptr)
        return;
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
    pumpDump(index);
}

void ClientPool::pumpDump(int index)
{
    Element &e = element(index);
    QByteArray chunk;
    while (e.socket->bytesToWrite() + chunk.size() < kDumpChunk && e.dumpRow <= e.dumpTable->count()) {
        const std::string_view line = e.dumpTable->row(e.dumpRow++).line();
        chunk.append(line.data(), static_cast<qsizetype>(line.size()));
        chunk.append("\r\n");
    }
    if (e.dumpRow > e.dumpTable->count()) {
        e.dumpTable = nullptr;
        chunk.append(e.held);
        e.held = QByteArray();
    }
    if (!chunk.isEmpty())
        e.socket->write(chunk);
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
