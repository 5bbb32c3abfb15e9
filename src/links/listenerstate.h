#pragma once

#include <QObject>
#include <QString>

namespace kepaprs {

// What one listener is doing, in words the window keeps in view for as long as it lasts: the
// port it listens on, why it is not listening although its item asked it to, or that it is off.
// A failure outlives the next passing message; only the next start or stop replaces it.
class ListenerState : public QObject {
    Q_OBJECT
public:
    // `name` opens every text ("Hub", "Trackers", "HTTP").
    explicit ListenerState(QString name, QObject *parent = nullptr);

    QString name() const { return m_name; }
    // "Hub: port 7000", "Hub: not listening: <reason>" or "Hub: off".
    QString text() const { return m_text; }
    // The same in a few letters, for a status bar: "Hub 7000", "Hub failed" or "Hub off".
    QString shortText() const { return m_short; }
    bool listening() const { return m_listening; }

    void setListening(quint16 port);
    void setFailed(const QString &reason);
    void setOff();

signals:
    void changed(const QString &text);

private:
    void show(const QString &state, const QString &shortState, bool listening);

    QString m_name;
    QString m_text;
    QString m_short;
    bool m_listening = false;
};

} // namespace kepaprs
