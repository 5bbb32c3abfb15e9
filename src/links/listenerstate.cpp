/*
 * Holds a listener's long and short status texts, each opened by its name, and signals changed
 * only when the long text differs, so repeating the same start, stop or failure stays quiet.
 */
#include "links/listenerstate.h"

#include <utility>

namespace kepaprs {

ListenerState::ListenerState(QString name, QObject *parent)
    : QObject(parent), m_name(std::move(name)), m_text(m_name + QStringLiteral(": off")),
      m_short(m_name + QStringLiteral(" off"))
{
}

void ListenerState::setListening(quint16 port)
{
    show(QStringLiteral("port %1").arg(port), QString::number(port), true);
}

void ListenerState::setFailed(const QString &reason)
{
    show(QStringLiteral("not listening: ") + reason, QStringLiteral("failed"), false);
}

void ListenerState::setOff()
{
    show(QStringLiteral("off"), QStringLiteral("off"), false);
}

void ListenerState::show(const QString &state, const QString &shortState, bool listening)
{
    m_listening = listening;
    m_short = m_name + QLatin1Char(' ') + shortState;
    const QString text = m_name + QStringLiteral(": ") + state;
    // The short text and the flag are already updated. Since the constructor sets "Hub: off", a
    // first setOff emits nothing.
    if (text == m_text)
        return;
    m_text = text;
    emit changed(m_text);
}

} // namespace kepaprs
