#pragma once

#include "links/link.h"
#include "stations/linepath.h"
#include "wire/linebuffer.h"
#include "wire/uiviewtext.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QLocalSocket>
#include <QObject>
#include <QString>

#include <string>
#include <string_view>

namespace kepaprs {

class LogFile;
class Settings;

// The UI-View link: another APRS program publishes every packet it hears as an item text, and
// this link rebuilds each text into a monitor line. The publication, its texts and where its
// socket lives are in wire/uiviewtext.h; `uiview-publish` serves one.
//
// There is no switch: the link connects at start-up and the watchdog tick tries again while no
// publisher is there.
class UiViewLink : public QObject, public Link {
    Q_OBJECT
public:
    static constexpr const char *kSource = "UI-View";
    static constexpr const char *kDefaultName = kUiViewDefaultName;

    UiViewLink(LogFile &log, LineSink &sink, QObject *parent = nullptr);

    // Where accepted lines go on to (the internet server and the hub clients); none by default.
    void setForwarder(LineForwarder *forwarder) override { m_path.setForwarder(forwarder); }
    // The publication to connect to, from the next connection on (see UiViewSocketPath).
    void setName(const QString &name) { m_name = name; }
    // The publication's name from section "uiview".
    void readSettings(const Settings &settings, QStringList &refused) override;
    QString linkName() const override { return QStringLiteral("UI-View"); }
    QAction *linkSwitch() override { return nullptr; }
    QString name() const { return m_name; }

    // Connects to the publisher; when it is not there the link waits for the watchdog.
    void Open();
    bool isConnected() const { return m_socket.state() == QLocalSocket::ConnectedState; }
    // One tick of the reconnect watchdog: connects again while no publisher is connected.
    void watchdog() override;
    // The bytes of a text that waits for its NUL.
    qsizetype pendingBytes() const { return m_texts.size(); }

private:
    void UIView_Change();
    void takeTexts();
    void accept(QByteArrayView text);
    void drop();

    LogFile &m_log;
    LinePath m_path;
    QString m_name = QString::fromLatin1(kDefaultName);
    QLocalSocket m_socket;
    LineBuffer m_texts{kUiViewTexts}; // texts not yet taken
    QByteArray m_text;                // the one taken last
    std::string m_received;           // the line as built, for forwarding
};

} // namespace kepaprs
