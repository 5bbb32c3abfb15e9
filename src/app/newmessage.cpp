/*
 * Composes an APRS message in a dialog and passes it to MessageCenter. To accepts up to nine
 * letters, digits or dashes and completes from one column of the station model. Text refuses
 * characters and lengths no message may hold, and showCount updates the counter on each change.
 * Send runs send, which closes the dialog only when MessageCenter returns no reason; startWith
 * resets the form so one dialog can be reused.
 */
#include "app/newmessage.h"

#include "decode/aprsmessage.h"
#include "stations/messagecenter.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <algorithm>

namespace kepaprs {

namespace {

constexpr int kOfferedNames = 12;

// Refuses, as they are typed or pasted, the characters no APRS message may hold.
class MessageTextValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString &input, int &) const override
    {
        // Non-ASCII is refused before narrowing to char; the length test repeats the box's
        // maxLength so the validator alone also refuses overlong text.
        const bool fits = std::all_of(input.begin(), input.end(), [](QChar c) {
            return c.unicode() < 0x80 && IsMessageCharacter(static_cast<char>(c.unicode()));
        });
        return fits && input.size() <= static_cast<qsizetype>(kMessageTextLimit) ? Acceptable : Invalid;
    }
};

} // namespace

NewMessage::NewMessage(MessageCenter &messages, QAbstractItemModel &stations, int nameColumn, QWidget *parent)
    : QDialog(parent), m_messages(messages), m_to(new QLineEdit), m_text(new QLineEdit), m_count(new QLabel),
      m_problem(new QLabel)
{
    setObjectName(QStringLiteral("frmNewMessage"));
    setWindowTitle(QStringLiteral("New Message"));

    m_to->setObjectName(QStringLiteral("MessageTo"));
    m_to->setAccessibleName(QStringLiteral("To"));
    m_to->setAccessibleDescription(QStringLiteral("The callsign of the station the message is for"));
    // Case is kept as typed; for example "k1abc-9" passes, while a space or '/' is refused.
    m_to->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Za-z0-9-]{0,9}")), m_to));
    auto *completer = new QCompleter(&stations, m_to);
    completer->setCompletionColumn(nameColumn);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setFilterMode(Qt::MatchStartsWith);
    // At most this many names show in the popup at once; further matches scroll.
    completer->setMaxVisibleItems(kOfferedNames);
    completer->popup()->setAccessibleName(QStringLiteral("Stations heard"));
    m_to->setCompleter(completer);

    m_text->setObjectName(QStringLiteral("MessageText"));
    m_text->setAccessibleName(QStringLiteral("Text"));
    m_text->setMaxLength(static_cast<int>(kMessageTextLimit));
    m_text->setValidator(new MessageTextValidator(m_text));
    m_count->setObjectName(QStringLiteral("MessageCount"));
    m_problem->setObjectName(QStringLiteral("MessageProblem"));
    m_problem->setWordWrap(true);
    m_problem->setTextFormat(Qt::PlainText);
    m_problem->setAccessibleName(QStringLiteral("Why the message was not sent"));
    m_problem->hide();

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("&To:"), m_to);
    form->addRow(QStringLiteral("Te&xt:"), m_text);
    form->addRow(QString(), m_count);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Cancel);
    // AcceptRole makes the button emit accepted, which runs send instead of closing at once.
    m_send = buttons->addButton(QStringLiteral("&Send"), QDialogButtonBox::AcceptRole);
    m_send->setObjectName(QStringLiteral("MessageSend"));
    m_send->setDefault(true);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_problem);
    layout->addWidget(buttons);
    setTabOrder(m_to, m_text);
    setTabOrder(m_text, m_send);

    connect(m_text, &QLineEdit::textChanged, this, &NewMessage::showCount);
    connect(buttons, &QDialogButtonBox::accepted, this, &NewMessage::send);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Enter in either box presses Send, the default button; with the list of stations open, Enter
    // picks a name instead.
    showCount();
}

void NewMessage::startWith(const QString &to)
{
    // Also clears the text and any earlier problem, so a reused dialog starts fresh.
    m_to->setText(to);
    m_text->clear();
    m_problem->hide();
    (to.isEmpty() ? m_to : m_text)->setFocus(Qt::OtherFocusReason);
}

void NewMessage::showCount()
{
    // Counts QString characters; because the validator admits only ASCII, this equals the bytes
    // sent.
    m_count->setText(QStringLiteral("%1 of %2 characters").arg(m_text->text().size()).arg(kMessageTextLimit));
}

void NewMessage::send()
{
    // To is trimmed, but Text goes as typed, spaces included; an empty return means the center
    // took the message.
    const QString why = m_messages.send(m_to->text().trimmed().toLatin1().toStdString(),
                                        m_text->text().toLatin1().toStdString());
    if (why.isEmpty()) {
        accept();
        return;
    }
    // The form keeps its contents so the user can correct them and press Send again.
    m_problem->setText(why);
    m_problem->show();
}

} // namespace kepaprs
