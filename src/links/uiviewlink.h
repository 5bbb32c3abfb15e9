#pragma once

#include "links/linepath.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QLocalSocket>
#include <QObject>
#include <QString>

#include <string>
#include <string_view>

namespace kepaprs {

class LineForwarder;
class LineSink;
class LogFile;
class Settings;

// The UI-View link: another APRS program publishes every packet it hears as an item text, and
// this link rebuilds each text into a monitor line. Here the publication is a local socket whose
// name is the link's application and topic ("UIView32-UIVData" unless the settings say otherwise);
// `uiview-publish` serves one. The socket lives in the user's runtime folder (SocketPath), never
// in the shared temporary folder, where any local user could create it first and feed the link.
//
// Wire format: item texts back to back, each ended by a NUL byte. An item text is one leading
// character, a header line, CR LF, the payload and a closing CR LF. The header has two forms:
//   A  " 1:fm SRC to DEST via PATH UI pid=F0"          (characters 3 to 5 of the header are "fm ")
//   B  "SRC>DEST,PATH:" or "SRC>DEST,PATH word...", optionally after a 10-character prefix whose
//      third character is ":"
// Form A keeps source and destination only; form B keeps the address up to its first space.
// Texts shorter than 10 characters and texts beginning with "#" are not packets.
//
// There is no switch: the link connects at start-up and the watchdog tick tries again while no
// publisher is there.
class UiViewLink : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kSource = "UI-View";
    static constexpr const char *kDefaultName = "UIView32-UIVData";
    // A published packet is a few hundred bytes; a text longer than this is not one.
    static constexpr qsizetype kMaxText = 64 * 1024;
    static constexpr qsizetype kShortestText = 10;

    // What the framing makes of the head of a buffer.
    struct Text {
        enum class Status { Complete, Incomplete, Bad };
        Status status = Status::Incomplete;
        qsizetype size = 0; // the text and its NUL, when complete
    };
    // Looks at the text at the head of `bytes`; bad when no NUL ends it within kMaxText bytes.
    static Text CheckText(QByteArrayView bytes);
    // Rebuilds an item text (without its NUL) into a monitor line that ends at the payload's first
    // line end; false for texts that are no packet, whose header holds a line feed or a NUL, or that lack
    // the CR, the spaces or the closing line end the rebuilding relies on.
    static bool MonitorLine(QByteArrayView text, std::string &line);

    // The socket file of the publication `name`: a bare name is placed in the user's runtime
    // folder ($XDG_RUNTIME_DIR, which only the user may enter), an absolute path is taken as it is.
    // Empty when there is no runtime folder the user owns. The link and uiview-publish both ask
    // here, so they meet.
    static QString SocketPath(const QString &name);

    UiViewLink(LogFile &log, LineSink &sink, QObject *parent = nullptr);

    // Where accepted lines go on to (the internet server and the hub clients); none by default.
    void setForwarder(LineForwarder *forwarder) { m_path.setForwarder(forwarder); }
    // The publication to connect to, from the next connection on (see SocketPath).
    void setName(const QString &name) { m_name = name; }
    // The publication's name from section "uiview".
    void readSettings(const Settings &settings);
    QString name() const { return m_name; }

    // Connects to the publisher; when it is not there the link waits for the watchdog.
    void Open();
    bool isConnected() const { return m_socket.state() == QLocalSocket::ConnectedState; }
    // One tick of the reconnect watchdog: connects again while no publisher is connected.
    void Watchdog();
    // The bytes of a text that waits for its NUL.
    qsizetype pendingBytes() const { return m_buffer.size(); }

private:
    void UIView_Change();
    void takeTexts();
    void accept(QByteArrayView text);
    void drop();

    LogFile &m_log;
    LinePath m_path;
    QString m_name = QString::fromLatin1(kDefaultName);
    QLocalSocket m_socket;
    QByteArray m_buffer;
    bool m_skipping = false; // the rest of an over-long text is dropped up to its NUL
    std::string m_received;  // the line as built, for forwarding
};

} // namespace kepaprs
