// Messages on a real X server with real keys, against an internet server on loopback: Ctrl+M, a
// callsign, Tab, a text and Enter send the message at once; its acknowledgement shows in the
// Messages window in words.
#include "app/frmmain.h"
#include "app/messageswindow.h"
#include "app/newmessage.h"
#include "appfixture.h"
#include "keyboardwindow.h"
#include "loopbackpeer.h"
#include "wire/uplinkrules.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace kepaprs {
namespace {

using testing::AppFixture;
using testing::LoopbackPeer;
using testing::xdotool;

// Long enough for any machine to deliver a few events; only a fault waits it out.
constexpr int kSettleMs = 10000;

class MessageKeys : public ::testing::Test {
protected:
    MessageKeys()
    {
        fixture.settings->setValue(QStringLiteral("server/servername"), peer.address());
        fixture.settings->setValue(QStringLiteral("server/serveruser"),
                                   QStringLiteral("K1ME-7 %1").arg(Passcode("K1ME-7")));
        fixture.core = std::make_unique<AppCore>(*fixture.settings, fixture.prompts, fixture.clock);
        window = std::make_unique<frmMain>(*fixture.core, fixture.prompts);
        fixture.core->Start(QStringLiteral("CONNECT"), QStringLiteral("kepaprs"));
    }

    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs " << testing::XServer::missingTools().join(QLatin1Char(' ')).toStdString();
        ASSERT_TRUE(testing::ShowWithKeyboard(*window, kSettleMs));
        ASSERT_TRUE(peer.waitForClient(1));
        ASSERT_TRUE(QTest::qWaitFor([&] { return peer.received.contains("VERS KepAPRS"); }, kSettleMs));
        peer.send("# logresp K1ME-7 verified, server T2TEST\r\n");
        ASSERT_TRUE(QTest::qWaitFor([&] { return fixture.core->serverClient().verified(); }, kSettleMs));
    }

    AppFixture fixture;
    LoopbackPeer peer;
    std::unique_ptr<frmMain> window;
};

TEST_F(MessageKeys, CtrlMACallsignTabATextAndEnterSendItAndTheAckShows)
{
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+m")}));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return window->newMessageForm() && window->newMessageForm()->isVisible(); }, kSettleMs));
    NewMessage *form = window->newMessageForm();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->to()->hasFocus(); }, kSettleMs));
    ASSERT_TRUE(xdotool({QStringLiteral("type"), QStringLiteral("k2you")}));
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Tab")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->text()->hasFocus(); }, kSettleMs));
    // The bar is refused as it is typed.
    ASSERT_TRUE(xdotool({QStringLiteral("type"), QStringLiteral("Net at 8|pm")}));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return form->text()->text() == QStringLiteral("Net at 8pm"); }, kSettleMs))
        << form->text()->text().toStdString();
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));

    const QByteArray line = "K1ME-7>APZKEP,TCPIP*::K2YOU    :Net at 8pm{1\r\n";
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer.received.contains(line); }, kSettleMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form->isVisible(); }, kSettleMs));

    peer.send("K2YOU>APRS,TCPIP*,qAC,T2TEST::K1ME-7   :ack1\r\n");
    // Without a window manager nobody hands the keyboard back to the main window.
    ASSERT_TRUE(testing::ClickMonitorBox(*window, kSettleMs));
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+m")}));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return window->messagesWindow() && window->messagesWindow()->isVisible(); }, kSettleMs));
    QListWidget *conversation = window->messagesWindow()->conversation();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return conversation->count() == 1 &&
                   conversation->item(0)->text().contains(QStringLiteral("you: Net at 8pm (acknowledged "));
        },
        kSettleMs));
    // Sent once: the acknowledgement came before the first resend.
    EXPECT_EQ(peer.received.count(line), 1);
}

} // namespace
} // namespace kepaprs
