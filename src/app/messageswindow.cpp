/*
 * Shows a MessageCenter's conversations and bulletins in a dialog and keeps them current. The
 * constructor builds the widgets and routes each changed signal from the center through a
 * zero-delay single-shot timer to refresh. refresh rebuilds the station list newest first,
 * restores the previous selection, and calls showConversation. showConversation lists the chosen
 * station's entries and passes to markShownRead, which marks them read only while the dialog is
 * active, visible and on the first tab; changeEvent repeats that check when activation changes.
 * The m_refreshing flag stops list rebuilds from redrawing the conversation partway through.
 */
#include "app/messageswindow.h"

#include "base/datenumber.h"
#include "base/latin1.h"
#include "stations/namefold.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <map>

namespace kepaprs {

namespace {

// Keeps only hours and minutes of the local date number; the date is dropped, so messages from
// different days look alike.
QString TimeOfDay(double local)
{
    return FromDateNumber(local).toString(QStringLiteral("HH:mm"));
}

} // namespace

MessagesWindow::MessagesWindow(MessageCenter &messages, QWidget *parent)
    : QDialog(parent), m_messages(messages), m_tabs(new QTabWidget), m_conversations(new QListWidget),
      m_conversation(new QListWidget), m_bulletins(new QListWidget), m_whyNot(new QLabel),
      m_reply(new QPushButton(QStringLiteral("&Reply…")))
{
    setObjectName(QStringLiteral("frmMessages"));
    m_conversations->setObjectName(QStringLiteral("Conversations"));
    m_conversations->setAccessibleName(QStringLiteral("Stations"));
    m_conversation->setObjectName(QStringLiteral("Conversation"));
    m_conversation->setAccessibleName(QStringLiteral("Messages"));
    m_conversation->setWordWrap(true);
    m_bulletins->setObjectName(QStringLiteral("Bulletins"));
    m_bulletins->setAccessibleName(QStringLiteral("Bulletins and announcements"));
    m_bulletins->setWordWrap(true);
    m_whyNot->setObjectName(QStringLiteral("MessagesWhyNot"));
    m_whyNot->setWordWrap(true);
    m_whyNot->setTextFormat(Qt::PlainText);
    m_reply->setObjectName(QStringLiteral("MessageReply"));
    auto *write = new QPushButton(QStringLiteral("&New Message…"));
    write->setObjectName(QStringLiteral("MessageWrite"));
    auto *close = new QPushButton(QStringLiteral("&Close"));

    auto *talk = new QWidget;
    auto *talkLayout = new QHBoxLayout(talk);
    talkLayout->addWidget(m_conversations, 1);
    talkLayout->addWidget(m_conversation, 3);
    m_tabs->addTab(talk, QStringLiteral("&Conversations"));
    m_tabs->addTab(m_bulletins, QStringLiteral("&Bulletins"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_reply);
    buttons->addWidget(write);
    buttons->addStretch();
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs, 1);
    layout->addWidget(m_whyNot);
    layout->addLayout(buttons);
    resize(640, 420);

    // clear() and addItem during refresh move the current row; the flag ignores those intermediate
    // moves, and refresh redraws the conversation once when it ends.
    connect(m_conversations, &QListWidget::currentRowChanged, this, [this] {
        if (!m_refreshing)
            showConversation();
    });
    connect(m_reply, &QPushButton::clicked, this, [this] { emit writeRequested(peer()); });
    connect(write, &QPushButton::clicked, this, [this] { emit writeRequested(QString()); });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    // A burst of changes (a flood of bulletins) is shown once.
    auto *pending = new QTimer(this);
    pending->setSingleShot(true);
    connect(pending, &QTimer::timeout, this, &MessagesWindow::refresh);
    // Restarting a running single-shot timer only postpones it, so any number of changes before
    // control returns to the event loop give a single refresh.
    connect(&m_messages, &MessageCenter::changed, pending, [pending] { pending->start(0); });
    // Fills the window once at construction, before any change has been signalled.
    refresh();
}

QString MessagesWindow::Title(int unread)
{
    return unread == 0 ? QStringLiteral("Messages") : QStringLiteral("Messages (%1 unread)").arg(unread);
}

QString MessagesWindow::Describe(const MessageCenter::Entry &entry)
{
    // Outgoing entries name the sender as "you"; peer and text are Latin-1 bytes widened to
    // QString.
    QString text = QStringLiteral("%1 %2: %3")
                       .arg(TimeOfDay(entry.time),
                            entry.incoming ? Latin1(entry.peer) : QStringLiteral("you"), Latin1(entry.text));
    switch (entry.state) {
    case MessageCenter::State::Received:
        // An empty message number means the sender asked for no acknowledgement, so the entry says
        // so.
        if (entry.number.empty())
            text += QStringLiteral(" (no acknowledgement asked for)");
        break;
    case MessageCenter::State::Waiting:
        // One send gives the plain wording; for example three sends give "(sent 3 times, waiting
        // for the acknowledgement)".
        text += entry.sends == 1
                    ? QStringLiteral(" (sent, waiting for the acknowledgement)")
                    : QStringLiteral(" (sent %1 times, waiting for the acknowledgement)").arg(entry.sends);
        break;
    case MessageCenter::State::Acknowledged:
        text += QStringLiteral(" (acknowledged %1)").arg(TimeOfDay(entry.answered));
        break;
    case MessageCenter::State::Rejected:
        text += QStringLiteral(" (rejected %1)").arg(TimeOfDay(entry.answered));
        break;
    case MessageCenter::State::NotAnswered:
        text += QStringLiteral(" (not answered)");
        break;
    }
    return text;
}

QString MessagesWindow::peer() const
{
    const QListWidgetItem *item = m_conversations->currentItem();
    return item == nullptr ? QString() : item->data(Qt::UserRole).toString();
}

void MessagesWindow::showPeer(const QString &peer)
{
    // Matches case-insensitively and does not stop at the first hit, so the last matching row
    // becomes current; with no match the current row is left as it is.
    for (int row = 0; row < m_conversations->count(); ++row)
        if (m_conversations->item(row)->data(Qt::UserRole).toString().compare(peer, Qt::CaseInsensitive) == 0)
            m_conversations->setCurrentRow(row);
}

void MessagesWindow::refresh()
{
    setWindowTitle(Title(m_messages.unreadCount()));
    m_whyNot->setText(m_messages.whyNotSending());
    m_whyNot->setVisible(!m_whyNot->text().isEmpty());

    // The stations in the order of their latest message, newest first.
    std::map<std::string, std::pair<std::size_t, int>> stations; // folded name: latest index, unread
    std::vector<std::string> names;
    const auto &entries = m_messages.entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        std::string key = entries[i].peer;
        for (char &c : key)
            c = UpperByte(c);
        // try_emplace inserts only a new key, and the next line overwrites the index for new and
        // known keys alike, so after the loop it holds the last entry. Example: entries 0 and 2
        // with the same folded name leave index 2.
        auto [place, added] = stations.try_emplace(key, i, 0);
        place->second.first = i;
        if (entries[i].incoming && !entries[i].read)
            ++place->second.second;
        // Each folded name goes into names once, in first-seen order, to be sorted below.
        if (added)
            names.push_back(key);
    }
    // Sorts by latest entry index, largest first, so the station with the most recent entry leads;
    // indices are distinct, so there are no ties. operator[] here only reads keys already present.
    std::sort(names.begin(), names.end(), [&](const std::string &a, const std::string &b) {
        return stations[a].first > stations[b].first;
    });
    // Taken before clear() so the same station can be selected again after the rebuild.
    const QString shown = peer();
    m_refreshing = true;
    m_conversations->clear();
    for (const std::string &name : names) {
        const int unread = stations[name].second;
        auto *item = new QListWidgetItem(
            unread == 0 ? Latin1(name) : QStringLiteral("%1 (%2 unread)").arg(Latin1(name)).arg(unread));
        // The visible text may carry an unread suffix; the role data keeps the bare folded name,
        // and that is what peer() returns.
        item->setData(Qt::UserRole, Latin1(name));
        m_conversations->addItem(item);
    }
    m_refreshing = false;
    if (!shown.isEmpty())
        showPeer(shown);
    // Falls back to the newest station when nothing was selected or the old station no longer
    // appears.
    if (m_conversations->currentRow() < 0 && m_conversations->count() > 0)
        m_conversations->setCurrentRow(0);
    // Called unconditionally so the conversation pane is rebuilt even when no row change was
    // signalled, such as when the list is empty.
    showConversation();
    m_reply->setEnabled(!peer().isEmpty());

    // Bulletins are rebuilt in full on every refresh, then scrolled so the last one listed is in
    // view.
    m_bulletins->clear();
    for (const auto &bulletin : m_messages.bulletins())
        m_bulletins->addItem(QStringLiteral("%1 %2 from %3: %4")
                                 .arg(TimeOfDay(bulletin.time), Latin1(bulletin.number),
                                      Latin1(bulletin.peer), Latin1(bulletin.text)));
    m_bulletins->scrollToBottom();
}

void MessagesWindow::showConversation()
{
    m_conversation->clear();
    // The peer is the folded name; EqualFolded lets it match entries stored in any case. With no
    // peer the pane stays empty.
    const std::string name = peer().toLatin1().toStdString();
    for (const auto &entry : m_messages.entries())
        if (EqualFolded(entry.peer, name))
            m_conversation->addItem(Describe(entry));
    m_conversation->scrollToBottom();
    // If marking read makes the center signal a change, that goes through the timer, so refresh is
    // not re-entered directly from here.
    markShownRead();
}

void MessagesWindow::markShownRead()
{
    // Read only when the user can see it: in front, on the conversations.
    if (isActiveWindow() && isVisible() && m_tabs->currentIndex() == 0 && !peer().isEmpty())
        m_messages.markRead(peer().toLatin1().toStdString());
}

void MessagesWindow::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // Gaining activation can make the shown conversation visible, so the read check runs again.
    if (event->type() == QEvent::ActivationChange)
        markShownRead();
}

} // namespace kepaprs
