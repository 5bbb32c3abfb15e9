// The internet server's answers in the main window's status bar.
#include "app/elidedlabel.h"
#include "app/frmmain.h"
#include "appfixture.h"
#include "loopbackpeer.h"

#include <QLabel>
#include <QStatusBar>
#include <QTest>

#include <gtest/gtest.h>

namespace kepaprs {
namespace {

using testing::AppFixture;
using testing::LoopbackPeer;

// The steps run in order: the first login's warning has to outlive the later server news and the
// hub's own message, and clear only once a reconnect logs in again.
TEST(frmMain, TheServersAnswerIsInTheStatusBarAndAWarningStaysUntilTheNextLogin)
{
    LoopbackPeer peer;
    AppFixture fixture;
    fixture.settings->setValue(QStringLiteral("server/servername"), peer.address());
    fixture.settings->setValue(QStringLiteral("server/serveruser"), QStringLiteral("VK2ABC 99999"));
    AppCore &core = fixture.start(QStringLiteral("connect"));
    frmMain window(core, fixture.prompts);
    window.show();
    // The label is found by its object name inside the status bar and stays hidden while the
    // server has said nothing.
    auto *answer = window.statusBar()->findChild<ElidedLabel *>(QStringLiteral("ServerAnswer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_FALSE(answer->isVisible()) << "nothing said yet";
    ASSERT_TRUE(peer.waitForClient());
    // The login line holds the user and passcode taken from the "VK2ABC 99999" setting; waiting
    // for it makes sure the answers below come after the login.
    ASSERT_TRUE(peer.waitForReceived(QByteArray("user VK2ABC pass 99999")));

    const QString unverified =
        QStringLiteral("Server: logged in as <i>VK2ABC</i>, unverified — check the passcode "
                       "under Options → Set User Login Details");
    const QString refused =
        QStringLiteral("Server: the filter was refused (parse errors in r/50) — check Options → "
                       "Set OnConnect String");
    // One write carries two warnings, an unverified login and a refused filter. The label joins
    // them with "; ", login first, and keeps the server's <i> tags as literal text.
    peer.send(
        "# logresp <i>VK2ABC</i> unverified, server T2TEST\r\n# Parse errors on filter spec: 'r/50'\r\n");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return answer->fullText() == unverified + QStringLiteral("; ") + refused; },
                        LoopbackPeer::kWaitMs))
        << answer->fullText().toStdString();
    EXPECT_TRUE(answer->isVisible());
    // The server's words are shown as they came, never as markup.
    EXPECT_EQ(answer->textFormat(), Qt::PlainText);

    // News takes the message area and passes; the warning keeps its place.
    peer.send("# filter b/VK2* active\r\n");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return window.statusMessage() == QStringLiteral("Server: filter b/VK2* active"); },
        LoopbackPeer::kWaitMs))
        << window.statusMessage().toStdString();
    // Once a filter is reported active, the refusal is gone from the label and only the login
    // warning is left.
    EXPECT_EQ(answer->fullText(), unverified);
    // Switching the hub on puts its own message, with the port number, in the message area; the
    // warning still stays where it is.
    core.hub().setHubPort(peer.port());
    core.action(QStringLiteral("mnuHubListening"))->trigger();
    EXPECT_TRUE(window.statusMessage().contains(QString::number(peer.port())))
        << window.statusMessage().toStdString();
    EXPECT_EQ(answer->fullText(), unverified);

    // The next login clears it; a verified one is news.
    peer.dropClient();
    // Waiting for the client to see the drop first means the watchdog tick finds it disconnected
    // and connects again, which waitForClient(2) then expects as the second connection.
    ASSERT_TRUE(QTest::qWaitFor([&] { return core.serverClient().state() != ServerClient::State::Connected; },
                                LoopbackPeer::kWaitMs));
    core.watchdogTick();
    ASSERT_TRUE(peer.waitForClient(2));
    // The warning clears on the new login, before the server has answered it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer->fullText().isEmpty(); }, LoopbackPeer::kWaitMs));
    EXPECT_FALSE(answer->isVisible());
    peer.send("# logresp VK2ABC verified, server T2TEST\r\n");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return window.statusMessage() == QStringLiteral("Server: logged in as VK2ABC, verified"); },
        LoopbackPeer::kWaitMs))
        << window.statusMessage().toStdString();
    EXPECT_TRUE(answer->fullText().isEmpty());
}

} // namespace
} // namespace kepaprs
