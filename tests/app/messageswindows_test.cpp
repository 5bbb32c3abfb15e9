// The windows of messages and of the user's station, offscreen: what they show, what they refuse
// as it is typed, and what they hand to the core.
#include "app/frmdetails.h"
#include "app/frmmain.h"
#include "app/messageswindow.h"
#include "app/mystation.h"
#include "app/newmessage.h"
#include "appfixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTest>

#include <gtest/gtest.h>

namespace kepaprs {
namespace {

using testing::AppFixture;

// The fixture comes first because the core reference is taken from it, and the main window needs
// the core. `sent` is used only by the uplink callback, never during construction.
struct Windows {
    AppFixture fixture;
    AppCore &core;
    frmMain window;

    Windows() : core(fixture.start()), window(core, fixture.prompts)
    {
        // A callsign whose login may send. The second argument set to false, later, makes the
        // forms refuse with a reason.
        core.messages().setIdentity("K1ME-7", true);
        // Lines the core would put on the server are collected here, with no connection at all.
        core.messages().setUplink([this](std::string_view line) { sent.emplace_back(line); });
    }
    void hear(const char *text)
    {
        std::string line = text;
        // The raw packet enters the core as if heard from the source named "TNC".
        core.processLine(line, "TNC");
    }
    std::vector<std::string> sent;
};

TEST(MessageWindows, TheNewMessageFormRefusesWhatNoMessageHoldsAndSends)
{
    Windows w;
    // The station is heard first, so the form has a known station to address.
    w.hear("K2YOU>APRS:!4903.50N/07201.75W-");
    w.core.action(QStringLiteral("mnuMessageNew"))->trigger();
    NewMessage *form = w.window.newMessageForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("New Message"));
    QTest::keyClicks(form->to(), QStringLiteral("k2you|"));
    // The "|" is refused as it is typed, not stripped at sending.
    EXPECT_EQ(form->to()->text(), QStringLiteral("k2you"));
    QTest::keyClicks(form->text(), QStringLiteral("Hi {there} | ~ ok"));
    // "{", "|" and "~" are dropped as they are typed. What is left, "Hi there}   ok", is 14
    // characters of the 67 allowed.
    EXPECT_EQ(form->text()->text(), QStringLiteral("Hi there}   ok"));
    EXPECT_TRUE(form->findChild<QLabel *>(QStringLiteral("MessageCount"))
                    ->text()
                    .startsWith(QStringLiteral("14 of 67")));
    QTest::keyClicks(form->text(), QString(80, QLatin1Char('x')));
    // Typing stops at 67 characters, whatever is typed beyond that.
    EXPECT_EQ(form->text()->text().size(), 67);
    form->text()->setText(QStringLiteral("Hi there"));
    form->findChild<QPushButton *>(QStringLiteral("MessageSend"))->click();
    // The lower-case addressee goes out in upper case, padded to nine characters, numbered 1.
    EXPECT_EQ(w.sent, std::vector<std::string>{"K1ME-7>APZKEP,TCPIP*::K2YOU    :Hi there{1"});
    // A successful send closes the form.
    EXPECT_FALSE(form->isVisible());

    // Without a login that may send, the form stays with the reason.
    w.core.messages().setIdentity("K1ME-7", false);
    // The form opens again, already addressed to the station.
    w.window.writeMessage(QStringLiteral("K2YOU"));
    form->text()->setText(QStringLiteral("Again"));
    form->findChild<QPushButton *>(QStringLiteral("MessageSend"))->click();
    auto *problem = form->findChild<QLabel *>(QStringLiteral("MessageProblem"));
    EXPECT_TRUE(problem->isVisibleTo(form));
    EXPECT_TRUE(problem->text().contains(QStringLiteral("verified"))) << problem->text().toStdString();
    // The refused send never reached the uplink.
    EXPECT_EQ(w.sent.size(), 1U);
}

TEST(MessageWindows, TheMessagesWindowListsConversationsAndCountsTheUnread)
{
    Windows w;
    // The first line asks for an ack with {12, the second carries no number, and the third is a
    // bulletin.
    w.hear("K2YOU>APRS::K1ME-7   :Hello{12");
    w.hear("K3HIM>APRS::K1ME-7   :Are you there");
    w.hear("K2YOU>APRS::BLN1     :Net tonight at 8");
    auto *unread = w.window.statusBar()->findChild<QLabel *>(QStringLiteral("MessagesUnread"));
    ASSERT_NE(unread, nullptr);
    // Only the two messages are unread; the bulletin is not counted.
    EXPECT_EQ(unread->text(), QStringLiteral("2 unread messages"));
    // The status bar names the sender of the latest message.
    EXPECT_TRUE(w.window.statusMessage().contains(QStringLiteral("Message from K3HIM")));

    w.window.showMessages();
    MessagesWindow *messages = w.window.messagesWindow();
    ASSERT_NE(messages, nullptr);
    ASSERT_EQ(messages->conversations()->count(), 2);
    // The newest conversation first.
    EXPECT_TRUE(messages->conversations()->item(0)->text().startsWith(QStringLiteral("K3HIM")));
    ASSERT_EQ(messages->bulletins()->count(), 1);
    EXPECT_TRUE(
        messages->bulletins()->item(0)->text().contains(QStringLiteral("BLN1 from K2YOU: Net tonight at 8")));
    // The identity may send, so no reason is shown.
    EXPECT_TRUE(messages->findChild<QLabel *>(QStringLiteral("MessagesWhyNot"))->text().isEmpty());

    // Read once shown in front.
    messages->showPeer(QStringLiteral("K2YOU"));
    // Messages count as read only once their conversation is shown in an active window, so the
    // count drops after activation and not before.
    messages->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.core.messages().unreadCount() < 2; }, 5000));
    // The first word is the time, which the comparison skips.
    EXPECT_EQ(messages->conversation()->item(0)->text().section(QLatin1Char(' '), 1),
              QStringLiteral("K2YOU: Hello"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return messages->windowTitle() == QStringLiteral("Messages (1 unread)"); }, 5000));
    // One message, so "message" is singular.
    EXPECT_EQ(unread->text(), QStringLiteral("1 unread message"));
}

TEST(MessageWindows, EachMessageSaysItsStateInWords)
{
    MessageCenter::Entry entry;
    entry.peer = "K2YOU";
    entry.text = "Hi";
    // Times are fractions of a day: 0.5 × 24 gives 12:00.
    entry.time = 45000.5;       // 12:00
    // 0.625 × 24 gives 15:00, the time shown after "acknowledged" and "rejected".
    entry.answered = 45000.625; // 15:00
    const struct {
        bool incoming;
        MessageCenter::State state;
        int sends;
        const char *number;
        const char *words;
    } cases[] = {
        {true, MessageCenter::State::Received, 0, "1", "12:00 K2YOU: Hi"},
        {true, MessageCenter::State::Received, 0, "", "12:00 K2YOU: Hi (no acknowledgement asked for)"},
        {false, MessageCenter::State::Waiting, 1, "1",
         "12:00 you: Hi (sent, waiting for the acknowledgement)"},
        {false, MessageCenter::State::Waiting, 3, "1",
         "12:00 you: Hi (sent 3 times, waiting for the acknowledgement)"},
        {false, MessageCenter::State::Acknowledged, 2, "1", "12:00 you: Hi (acknowledged 15:00)"},
        {false, MessageCenter::State::Rejected, 2, "1", "12:00 you: Hi (rejected 15:00)"},
        {false, MessageCenter::State::NotAnswered, 6, "1", "12:00 you: Hi (not answered)"},
    };
    for (const auto &c : cases) {
        entry.incoming = c.incoming;
        entry.state = c.state;
        entry.sends = c.sends;
        entry.number = c.number;
        EXPECT_EQ(MessagesWindow::Describe(entry), QString::fromUtf8(c.words));
    }
    // With no unread messages the title carries no count.
    EXPECT_EQ(MessagesWindow::Title(0), QStringLiteral("Messages"));
    EXPECT_EQ(MessagesWindow::Title(3), QStringLiteral("Messages (3 unread)"));
}

TEST(MessageWindows, TheInformationWindowsMessageButtonAddressesTheStation)
{
    Windows w;
    w.hear("K2YOU>APRS:!4903.50N/07201.75W-");
    w.window.OpenDetails(1, QStringLiteral("K2YOU"), true);
    frmDetails *details = w.window.detailsWindow(1);
    ASSERT_NE(details, nullptr);
    // The button opens the new message form addressed to the window's station.
    details->MessageButton->click();
    NewMessage *form = w.window.newMessageForm();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->to()->text(), QStringLiteral("K2YOU"));
}

TEST(MessageWindows, MyStationKeepsThePlaceSymbolCommentAndInterval)
{
    AppFixture fixture;
    // The form's station takes its callsign from the login, "K1ME-7", and not from the passcode.
    fixture.settings->setValue(QStringLiteral("server/serveruser"), QStringLiteral("K1ME-7 12345"));
    AppCore &core = fixture.start();
    frmMain window(core, fixture.prompts);
    core.action(QStringLiteral("mnuMyStation"))->trigger();
    MyStation *form = window.myStationForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("My Station"));
    // With nothing stored, the interval starts at 30 minutes.
    EXPECT_EQ(form->minutes()->value(), 30);
    EXPECT_GT(form->symbol()->count(), 30);
    form->latitude()->setText(QStringLiteral("-33.8682"));
    form->longitude()->setText(QStringLiteral("151.2093"));
    // Symbols are looked up by table and code together, here "/y".
    form->symbol()->setCurrentIndex(form->symbol()->findData(QByteArray("/y")));
    EXPECT_EQ(form->symbol()->currentText(), QStringLiteral("House with yagi"));
    QTest::keyClicks(form->comment(), QStringLiteral("Home | QTH ~"));
    // "|" and "~" are dropped as they are typed, as in the message form.
    EXPECT_EQ(form->comment()->text(), QStringLiteral("Home  QTH "));
    // Too often for a fixed station: refused with the reason, nothing kept.
    form->minutes()->setValue(5);
    // Five minutes is refused, so nothing is stored, not even the position.
    form->accept();
    EXPECT_TRUE(form->findChild<QLabel *>(QStringLiteral("MyProblem"))->isVisibleTo(form));
    EXPECT_FALSE(core.beacon().settings().hasPosition());
    // Fifteen minutes is accepted, so the limit lies above five and at most fifteen.
    form->minutes()->setValue(15);
    form->accept();

    const auto &beacon = core.beacon().settings();
    ASSERT_TRUE(beacon.hasPosition());
    EXPECT_DOUBLE_EQ(*beacon.latitude, -33.8682);
    // Only the code is kept in the settings object, while the stored setting keeps "/y" with its
    // table.
    EXPECT_EQ(beacon.symbolCode, 'y');
    EXPECT_EQ(beacon.minutes, 15);
    EXPECT_EQ(fixture.settings->value(QStringLiteral("beacon/symbol")).toString(), QStringLiteral("/y"));
    EXPECT_EQ(fixture.settings->value(QStringLiteral("beacon/minutes")).toString(), QStringLiteral("15"));
    // The user's station is in the table at once, under the login's callsign.
    const int row = core.table().FindStationRow("K1ME-7");
    ASSERT_GT(row, 0);
    EXPECT_EQ(core.table().row(row).dataSource, "My Station");
}

} // namespace
} // namespace kepaprs
