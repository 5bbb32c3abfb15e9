#pragma once

#include "stations/messagecenter.h"

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;
class QTabWidget;

namespace kepaprs {

// The Messages window: one conversation per station (newest last, each message with its time,
// text and state in words), the bulletins and announcements heard, why nothing can be answered
// when the login may not send, and Reply and New Message. Its title says how many messages are
// unread; a conversation shown while the window is in front counts as read.
class MessagesWindow : public QDialog {
    Q_OBJECT
public:
    explicit MessagesWindow(MessageCenter &messages, QWidget *parent = nullptr);

    // The title for `unread` messages not yet seen.
    static QString Title(int unread);
    // A message as the window lists it, e.g. "14:32 K2YOU: Hello" or
    // "14:33 you: Hi back (acknowledged 14:34)".
    static QString Describe(const MessageCenter::Entry &entry);

    QListWidget *conversations() const { return m_conversations; }
    QListWidget *conversation() const { return m_conversation; }
    QListWidget *bulletins() const { return m_bulletins; }
    // The station whose conversation is shown; empty when none is.
    QString peer() const;
    // Shows the conversation with `peer`.
    void showPeer(const QString &peer);

    void reject() override { close(); }

signals:
    // Reply (with the station) or New Message (without one).
    void writeRequested(const QString &to);

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    void showConversation();
    void markShownRead();

    MessageCenter &m_messages;
    QTabWidget *m_tabs;
    QListWidget *m_conversations;
    QListWidget *m_conversation;
    QListWidget *m_bulletins;
    QLabel *m_whyNot;
    QPushButton *m_reply;
    bool m_refreshing = false;
};

} // namespace kepaprs
