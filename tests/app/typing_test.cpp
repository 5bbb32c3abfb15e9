// Typing into the monitor box on a real X server while lines arrive: what the user types is never
// overwritten, and the upload takes what was typed.
#include "appfixture.h"
#include "keyboardwindow.h"

#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace kepaprs {
namespace {

using testing::AppFixture;
using testing::xdotool;

constexpr int kSettleMs = 10000;

TEST(MonitorBox, WhatIsTypedStaysWhileLinesArriveAndIsWhatGoesUp)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs " << testing::XServer::missingTools().join(QLatin1Char(' ')).toStdString();
    AppFixture fixture;
    fixture.core = std::make_unique<AppCore>(*fixture.settings, fixture.prompts, fixture.clock);
    auto window = std::make_unique<frmMain>(*fixture.core, fixture.prompts);
    AppCore &core = *fixture.core;
    core.Start(QString(), QStringLiteral("kepaprs"));
    ASSERT_TRUE(testing::ShowWithKeyboard(*window, kSettleMs));

    // A feed: a line every few milliseconds, as from a busy server.
    int fed = 0;
    QTimer feed;
    QObject::connect(&feed, &QTimer::timeout, [&] {
        std::string line = "K1FED-" + std::to_string(fed++ % 10) + ">APRS:!4903.50N/07201.75W-fed";
        core.processLine(line, "TCP Client");
    });
    feed.start(5);
    const QString typed = QStringLiteral("K1TYP>APRS:!4904.00N/07202.00W-typed");
    ASSERT_TRUE(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), typed}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Text2->toPlainText() == typed; }, kSettleMs))
        << window->Text2->toPlainText().toStdString();
    // Lines went on arriving all the while, and went on waiting.
    const int before = fed;
    ASSERT_TRUE(QTest::qWaitFor([&] { return fed > before + 5; }, kSettleMs));
    EXPECT_EQ(window->Text2->toPlainText(), typed);

    core.action(QStringLiteral("mnuTollsUpload"))->trigger();
    feed.stop();
    EXPECT_GT(core.table().FindStationRow("K1TYP"), 0);
    EXPECT_EQ(window->Text2->toPlainText(), typed);
}

} // namespace
} // namespace kepaprs
