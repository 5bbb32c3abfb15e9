#pragma once

#include <QDialog>

class QAbstractItemModel;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kepaprs {

class MessageCenter;

// The form a message is written in: To (a callsign; the stations heard are offered), Text (at most
// 67 characters, counted as they are typed; characters no message may hold are refused as typed)
// and Send. Tab goes from To to Text and Enter sends. What cannot be sent stays in the form with
// the reason under it.
class NewMessage : public QDialog {
    Q_OBJECT
public:
    // `stations` is the station table, `nameColumn` the column of its names (from 0).
    NewMessage(MessageCenter &messages, QAbstractItemModel &stations, int nameColumn,
               QWidget *parent = nullptr);

    // Starts with `to` filled in (the focus then starts in Text) or empty (the focus in To).
    void startWith(const QString &to);

    QLineEdit *to() const { return m_to; }
    QLineEdit *text() const { return m_text; }

private:
    void send();
    void showCount();

    MessageCenter &m_messages;
    QLineEdit *m_to;
    QLineEdit *m_text;
    QLabel *m_count;
    QLabel *m_problem;
    QPushButton *m_send;
};

} // namespace kepaprs
