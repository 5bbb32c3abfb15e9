#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QAction;

namespace kepaprs {

class LineForwarder;
class Settings;

// What a link has to say to the user now: why its connection failed, that it was lost, a client
// it dropped; empty while all is well. The window shows it in the status bar and the run without
// windows on the standard error, each change once.
class LinkStatus : public QObject {
    Q_OBJECT
public:
    const QString &text() const { return m_text; }
    // Says `text` when it differs from what was said last, so a failure met again on every
    // watchdog tick is said once.
    void set(const QString &text)
    {
        if (text == m_text)
            return;
        m_text = text;
        emit changed(m_text);
    }

signals:
    void changed(const QString &text);

private:
    QString m_text;
};

// The shape every link has. AppCore keeps its links in one list and goes through it for the
// watchdog, the settings, the forwarder and the status the windows show, so a new link is its own
// unit plus one line of that list (links() in app/appcore.h).
class Link {
public:
    virtual ~Link() = default;

    // A word or two naming the link where its status is shown ("Server", "TNC").
    virtual QString linkName() const = 0;
    // The menu item whose check mark turns the link on and off; none for a link that is always
    // on (UI-View).
    virtual QAction *linkSwitch() = 0;
    // Reads the link's own section of the settings; a value it cannot use is added to `refused`
    // in words, for the one message at start-up.
    virtual void readSettings(const Settings &, QStringList &) {}
    // One tick of the 30-second watchdog: a link that keeps a connection opens it again when it
    // was lost while its switch is on.
    virtual void watchdog() {}
    // Where the lines it brings in go on to after they were processed.
    virtual void setForwarder(LineForwarder *forwarder) = 0;

    LinkStatus &status() { return m_status; }
    const LinkStatus &status() const { return m_status; }

protected:
    Link() = default;
    Link(const Link &) = delete;
    Link &operator=(const Link &) = delete;

private:
    LinkStatus m_status;
};

} // namespace kepaprs
