#include "links/uiviewlink.h"

#include "base/settings.h"
#include "recording/logfile.h"
#include "wire/uplinkrules.h"

#include <utility>

namespace kepaprs {

namespace {

std::string_view View(QByteArrayView bytes)
{
    return std::string_view(bytes.data(), static_cast<std::size_t>(bytes.size()));
}

} // namespace

UiViewLink::UiViewLink(LogFile &log, LineSink &sink, QObject *parent)
    : QObject(parent), m_log(log), m_path(sink, log)
{
    // Qt keeps no more than one text's worth; the rest waits in the system's buffer.
    m_socket.setReadBufferSize(kUiViewMaxText);
    connect(&m_socket, &QLocalSocket::readyRead, this, &UiViewLink::UIView_Change);
}

void UiViewLink::Open()
{
    m_socket.abort();
    // Half a text of the last publisher would be read as the head of the first one of this.
    m_texts.clear();
    const QString path = UiViewSocketPath(m_name);
    // Without a runtime folder of the user's own there is no place to trust; the watchdog asks
    // again.
    if (!path.isEmpty())
        m_socket.connectToServer(path);
}

void UiViewLink::watchdog()
{
    if (m_socket.state() == QLocalSocket::UnconnectedState)
        Open();
}

namespace {

constexpr const char *kSection = "uiview";
constexpr const char *kNameKey = "name";

} // namespace

void UiViewLink::readSettings(const Settings &settings, QStringList & /*refused*/)
{
    setName(settings.read(QString::fromLatin1(kSection), QString::fromLatin1(kNameKey),
                          QString::fromLatin1(kDefaultName)));
}

void UiViewLink::UIView_Change()
{
    while (m_socket.state() == QLocalSocket::ConnectedState && m_socket.bytesAvailable() > 0) {
        const QByteArray piece = m_socket.read(kUiViewMaxText);
        if (piece.isEmpty())
            break;
        m_texts.append(piece);
        takeTexts();
    }
}

void UiViewLink::takeTexts()
{
    for (;;) {
        const LineBuffer::Piece piece = m_texts.take(m_text);
        if (piece.status == FrameStatus::Incomplete)
            break;
        // An over-long text is told of once; the rest of it goes unsaid.
        if (piece.status == FrameStatus::Bad) {
            if (!piece.tail)
                drop();
            continue;
        }
        accept(m_text);
    }
}

void UiViewLink::accept(QByteArrayView text)
{
    if (m_log.isOpen())
        m_log.text("xxx").text(View(text)).endLine();
    if (!UiViewMonitorLine(text, m_received))
        return;
    // What goes on is the line as it was built, whatever processLine made of it.
    m_path.Take(m_received, kSource, Sender::Radio, PassOn::Always);
}

void UiViewLink::drop()
{
    if (m_log.isOpen())
        m_log.text(kSource)
            .text(" dropped a text longer than")
            .number(static_cast<double>(kUiViewMaxText))
            .text("bytes")
            .endLine();
}

} // namespace kepaprs
