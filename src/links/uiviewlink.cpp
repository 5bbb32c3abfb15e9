#include "links/uiviewlink.h"

#include "base/settings.h"
#include "recording/logfile.h"

#include <QDir>
#include <QStandardPaths>

#include <algorithm>
#include <utility>

namespace kepaprs {

namespace {

constexpr QByteArrayView kMonitorMark("fm ");

void Append(std::string &to, QByteArrayView bytes)
{
    to.append(bytes.data(), static_cast<std::size_t>(bytes.size()));
}

std::string_view View(QByteArrayView bytes)
{
    return std::string_view(bytes.data(), static_cast<std::size_t>(bytes.size()));
}

// Form A: " 1:fm SRC to DEST via ..." keeps only SRC>DEST:, the path is not wanted.
bool MonitorHeader(QByteArrayView header, std::string &line)
{
    const qsizetype sourceEnd = header.indexOf(' ', 5);
    // Looked for from the seventh character on, so an empty source does not end at its own space.
    const qsizetype toSpace = header.indexOf(' ', 6);
    if (sourceEnd < 0 || toSpace < 0 || toSpace + 4 > header.size())
        return false;
    const QByteArrayView source = header.sliced(5, sourceEnd - 5);
    // " to " is skipped by its length, not read.
    QByteArrayView destination = header.sliced(toSpace + 4);
    const qsizetype destinationEnd = destination.indexOf(' ');
    if (destinationEnd >= 0)
        destination.truncate(destinationEnd);
    if (source.isEmpty() || destination.isEmpty())
        return false;
    Append(line, source);
    line += '>';
    Append(line, destination);
    line += ':';
    return true;
}

// Form B: an address "SRC>DEST,PATH" with or without its colon, perhaps after a time prefix.
void AddressHeader(QByteArrayView header, std::string &line)
{
    if (header.size() >= 3 && header[2] == ':')
        header = header.size() > 10 ? header.sliced(10) : QByteArrayView();
    const qsizetype space = header.indexOf(' ');
    if (space < 0) {
        Append(line, header);
        return;
    }
    header.truncate(space);
    Append(line, header);
    if (header.isEmpty() || header.back() != ':')
        line += ':';
}

} // namespace

UiViewLink::Text UiViewLink::CheckText(QByteArrayView bytes)
{
    Text text;
    const qsizetype nul = bytes.first(std::min(bytes.size(), kMaxText + 1)).indexOf('\0');
    if (nul >= 0) {
        text.status = Text::Status::Complete;
        text.size = nul + 1;
    } else if (bytes.size() > kMaxText) {
        text.status = Text::Status::Bad;
    }
    return text;
}

bool UiViewLink::MonitorLine(QByteArrayView text, std::string &line)
{
    if (text.size() < kShortestText || text.front() == '#')
        return false;
    const qsizetype cr = text.indexOf('\r');
    // The payload starts after CR and the LF that follows, and ends before the closing CR LF.
    if (cr < 1 || cr + 4 > text.size())
        return false;
    const QByteArrayView header = text.sliced(1, cr - 1);
    // A header broken by a line feed or a NUL is no address.
    if (header.contains('\n') || header.contains('\0'))
        return false;
    line.clear();
    if (header.size() >= 5 && header.sliced(2).startsWith(kMonitorMark)) {
        if (!MonitorHeader(header, line))
            return false;
    } else {
        AddressHeader(header, line);
    }
    const QByteArrayView payload = text.sliced(cr + 2);
    Append(line, payload.first(payload.size() - 2));
    // A CR inside the payload would make a second packet of what follows it.
    CutAtLineBreak(line);
    return true;
}

QString UiViewLink::SocketPath(const QString &name)
{
    if (QDir::isAbsolutePath(name))
        return name;
    // Qt makes the folder with mode 0700 when it is missing and refuses one of another user;
    // handed a bare name, QLocalSocket would look in the temporary folder every user shares.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        return {};
    return QDir(runtime).filePath(name);
}

UiViewLink::UiViewLink(LogFile &log, LineSink &sink, QObject *parent)
    : QObject(parent), m_log(log), m_path(sink)
{
    // Qt keeps no more than one text's worth; the rest waits in the system's buffer.
    m_socket.setReadBufferSize(kMaxText);
    connect(&m_socket, &QLocalSocket::readyRead, this, &UiViewLink::UIView_Change);
}

void UiViewLink::Open()
{
    m_socket.abort();
    // Half a text of the last publisher would be read as the head of the first one of this.
    m_buffer.clear();
    m_skipping = false;
    const QString path = SocketPath(m_name);
    // Without a runtime folder of the user's own there is no place to trust; the watchdog asks
    // again.
    if (!path.isEmpty())
        m_socket.connectToServer(path);
}

void UiViewLink::Watchdog()
{
    if (m_socket.state() == QLocalSocket::UnconnectedState)
        Open();
}

namespace {

constexpr const char *kSection = "uiview";
constexpr const char *kNameKey = "name";

} // namespace

void UiViewLink::readSettings(const Settings &settings)
{
    setName(settings.read(QString::fromLatin1(kSection), QString::fromLatin1(kNameKey),
                          QString::fromLatin1(kDefaultName)));
}

void UiViewLink::UIView_Change()
{
    while (m_socket.state() == QLocalSocket::ConnectedState && m_socket.bytesAvailable() > 0) {
        const QByteArray piece = m_socket.read(kMaxText);
        if (piece.isEmpty())
            break;
        m_buffer.append(piece);
        takeTexts();
    }
}

void UiViewLink::takeTexts()
{
    qsizetype start = 0;
    while (start < m_buffer.size()) {
        const QByteArrayView rest = QByteArrayView(m_buffer).sliced(start);
        if (m_skipping) {
            const qsizetype nul = rest.indexOf('\0');
            if (nul < 0) {
                start = m_buffer.size();
                break;
            }
            m_skipping = false;
            start += nul + 1;
            continue;
        }
        const Text text = CheckText(rest);
        if (text.status == Text::Status::Incomplete)
            break;
        if (text.status == Text::Status::Bad) {
            drop();
            m_skipping = true;
            continue;
        }
        accept(rest.first(text.size - 1));
        start += text.size;
    }
    m_buffer.remove(0, start);
}

void UiViewLink::accept(QByteArrayView text)
{
    if (m_log.isOpen())
        m_log.text("xxx").text(View(text)).endLine();
    if (!MonitorLine(text, m_received))
        return;
    // What goes on is the line as it was built, whatever Processline made of it.
    m_path.Take(m_received, kSource, Sender::Radio, PassOn::Always);
}

void UiViewLink::drop()
{
    if (m_log.isOpen())
        m_log.text(kSource)
            .text(" dropped a text longer than")
            .number(static_cast<double>(kMaxText))
            .text("bytes")
            .endLine();
}

} // namespace kepaprs
