// uiview-publish: serves the UI-View link's local socket and publishes there what arrives on
// standard input, so that any program can feed KepAPRS through a pipe.
#include "wire/linebuffer.h"
#include "wire/uiviewtext.h"

#include <QByteArray>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QSocketNotifier>

#include <cerrno>
#include <cstdio>
#include <deque>
#include <memory>
#include <vector>

#include <unistd.h>

namespace {

using kepaprs::FrameStatus;
using kepaprs::LineBuffer;

constexpr const char *kHelp =
    R"(Usage: uiview-publish [OPTION]...
Publish item texts to the UI-View link of KepAPRS.

Reads item texts from standard input, each ended by a NUL byte, and sends each one to every
program connected to the local socket NAME (default UIView32-UIVData, the name KepAPRS looks for
unless its setting uiview/name says otherwise). A NAME without a folder is a socket in the user's
runtime folder ($XDG_RUNTIME_DIR), where KepAPRS looks for it too. An item text is one leading
character, the header, CR LF, the payload and CR LF.

Texts that arrive while no program is connected wait for the first one to connect (the newest
1000 are kept). At the end of the input the program exits once every waiting text has been
handed over; with --stay it keeps serving until it is stopped. A text longer than 65536 bytes
is dropped.

Options:
  --name NAME   the local socket to serve (default UIView32-UIVData)
  --stay        keep serving after the end of the input
  -h, --help    display this help and exit
  --version     output version information and exit

Examples:
  printf ' 1:fm N0CALL-3 to APRS via WIDE2-2 UI pid=F0\r\n!4903.50N/07201.75W-\r\n\0' | uiview-publish

Exit status:
  0   every text was handed over, or the program was stopped
  1   the socket cannot be served (another publisher holds the name, say)
  2   an unknown option
)";

// The texts kept while nobody listens: enough for a burst, not a day of traffic.
constexpr std::size_t kMaxWaiting = 1000;
// Reading stops while a client has this much unsent; a pipe then holds up its writer.
constexpr qint64 kMaxUnsent = 1024 * 1024;
constexpr qint64 kReadPiece = 64 * 1024;

void Say(const QString &text)
{
    std::fprintf(stderr, "uiview-publish: %s\n", text.toLocal8Bit().constData());
}

class Publisher {
public:
    explicit Publisher(bool stay) : m_stay(stay), m_input(STDIN_FILENO, QSocketNotifier::Read)
    {
        QObject::connect(&m_server, &QLocalServer::newConnection, &m_server, [this] { takeClients(); });
        QObject::connect(&m_input, &QSocketNotifier::activated, &m_server, [this] { readInput(); });
    }

    bool serve(const QString &name)
    {
        const QString path = kepaprs::UiViewSocketPath(name);
        if (path.isEmpty()) {
            Say(QStringLiteral("cannot serve %1: no runtime folder of this user (XDG_RUNTIME_DIR)")
                    .arg(name));
            return false;
        }
        // The lock beside the socket is held while serving, so of two publishers started at once
        // only one gets past here; the other would remove the first one's fresh socket file. A
        // publisher that died leaves a lock that names a dead process, which is taken over. Age
        // makes no lock stale: a publisher may serve for weeks.
        m_lock = std::make_unique<QLockFile>(path + QStringLiteral(".lock"));
        m_lock->setStaleLockTime(0);
        if (!m_lock->tryLock(0)) {
            if (m_lock->error() == QLockFile::LockFailedError)
                Say(QStringLiteral("another publisher already serves %1").arg(path));
            else
                Say(QStringLiteral("cannot serve %1: its lock file cannot be made").arg(path));
            return false;
        }
        // One that takes no lock (an older version) is still not taken over while it answers; a
        // socket file left by a publisher that died is removed.
        QLocalSocket probe;
        probe.connectToServer(path);
        if (probe.waitForConnected(1000)) {
            Say(QStringLiteral("another publisher already serves %1").arg(path));
            return false;
        }
        QLocalServer::removeServer(path);
        if (!m_server.listen(path)) {
            Say(QStringLiteral("cannot serve %1: %2").arg(path, m_server.errorString()));
            return false;
        }
        Say(QStringLiteral("serving %1").arg(m_server.fullServerName()));
        return true;
    }

private:
    void readInput()
    {
        char piece[kReadPiece];
        const ssize_t got = ::read(STDIN_FILENO, piece, sizeof piece);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            return;
        if (got <= 0) {
            endOfInput();
            return;
        }
        m_texts.append(QByteArrayView(piece, got));
        takeTexts();
    }

    void takeTexts()
    {
        for (;;) {
            const LineBuffer::Piece piece = m_texts.take(m_text);
            if (piece.status == FrameStatus::Incomplete)
                break;
            if (piece.status == FrameStatus::Bad) {
                if (!piece.tail)
                    Say(QStringLiteral("dropped a text longer than %1 bytes").arg(kepaprs::kUiViewMaxText));
                continue;
            }
            m_text.append('\0');
            publish(m_text);
        }
    }

    // `text` ends with its NUL.
    void publish(const QByteArray &text)
    {
        if (m_clients.empty()) {
            m_waiting.push_back(text);
            if (m_waiting.size() > kMaxWaiting) {
                m_waiting.pop_front();
                if (m_dropped++ == 0)
                    Say(QStringLiteral("no program connected: keeping the newest %1 texts").arg(kMaxWaiting));
            }
            return;
        }
        for (QLocalSocket *client : m_clients)
            client->write(text);
        holdInput();
    }

    void takeClients()
    {
        while (QLocalSocket *client = m_server.nextPendingConnection()) {
            m_clients.push_back(client);
            QObject::connect(client, &QLocalSocket::disconnected, client, [this, client] { forget(client); });
            QObject::connect(client, &QLocalSocket::bytesWritten, client, [this] { written(); });
            // What waited goes to the first program that comes; later ones get what follows.
            for (const QByteArray &text : m_waiting)
                client->write(text);
            m_waiting.clear();
        }
        holdInput();
        finishWhenDelivered();
    }

    void forget(QLocalSocket *client)
    {
        std::erase(m_clients, client);
        client->deleteLater();
        written();
    }

    void written()
    {
        holdInput();
        finishWhenDelivered();
    }

    // A client that reads slowly holds up the input instead of filling memory.
    void holdInput()
    {
        bool full = false;
        for (const QLocalSocket *client : m_clients)
            full = full || client->bytesToWrite() > kMaxUnsent;
        m_input.setEnabled(!m_ended && !full);
    }

    void endOfInput()
    {
        m_ended = true;
        m_input.setEnabled(false);
        // The rest of a dropped text is never held, so what waits is a text begun.
        if (!m_texts.isEmpty())
            Say(QStringLiteral("ignored %1 bytes after the last NUL").arg(m_texts.size()));
        m_texts.clear();
        if (!m_waiting.empty())
            Say(m_waiting.size() == 1 ? QStringLiteral("end of input; 1 text waits for a program to connect")
                                      : QStringLiteral("end of input; %1 texts wait for a program to connect")
                                            .arg(m_waiting.size()));
        finishWhenDelivered();
    }

    void finishWhenDelivered()
    {
        if (!m_ended || m_stay || m_finished || !m_waiting.empty())
            return;
        for (const QLocalSocket *client : m_clients)
            if (client->bytesToWrite() > 0)
                return;
        m_finished = true;
        // Written to the sockets is delivered: the clients read it before they see the close.
        // Closing a client may forget it at once, so the list is walked as it was.
        const std::vector<QLocalSocket *> clients = m_clients;
        for (QLocalSocket *client : clients)
            client->disconnectFromServer();
        m_server.close();
        QCoreApplication::exit(0);
    }

    bool m_stay;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer m_server;
    QSocketNotifier m_input;
    std::vector<QLocalSocket *> m_clients; // children of the server
    std::deque<QByteArray> m_waiting;
    std::size_t m_dropped = 0;
    LineBuffer m_texts{kepaprs::kUiViewTexts}; // input not yet cut into texts
    QByteArray m_text;
    bool m_ended = false;
    bool m_finished = false;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("uiview-publish"));
    QCommandLineParser parser;
    // What each option does is said in kHelp alone.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
    const QCommandLineOption version(QStringLiteral("version"), QString());
    const QCommandLineOption name(QStringLiteral("name"), QString(), QStringLiteral("NAME"),
                                  QString::fromLatin1(kepaprs::kUiViewDefaultName));
    const QCommandLineOption stay(QStringLiteral("stay"), QString());
    parser.addOptions({help, version, name, stay});
    if (!parser.parse(QCoreApplication::arguments())) {
        Say(parser.errorText() + QStringLiteral("\nTry 'uiview-publish --help' for more information."));
        return 2;
    }
    if (parser.isSet(help)) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::fputs("uiview-publish " KEPAPRS_VERSION "\n", stdout);
        return 0;
    }

    Publisher publisher(parser.isSet(stay));
    if (!publisher.serve(parser.value(name)))
        return 1;
    return QCoreApplication::exec();
}
