// A click on a station on the map, on a real X server with real input: the description and the
// station's menu come up together, and whichever way the menu goes, nothing is left holding the
// pointer or the keyboard.
#include "app/frmmain.h"
#include "appfixture.h"
#include "map/kepexplorer.h"
#include "map/kepexplorerwindow.h"
#include "map/mapwidget.h"
#include "urlcatcher.h"
#include "xserver.h"

#include <QApplication>
#include <QDesktopServices>
#include <QHeaderView>
#include <QMenu>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

namespace kepaprs {
namespace {

using testing::anotherClientCanGrab;
using testing::AppFixture;
using testing::UrlCatcher;
using testing::xdotool;

// Long enough for any machine to deliver a few events; only a fault waits it out.
constexpr int kSettleMs = 5000;

// How the person leaves the station's menu.
enum class Leave { EscapeKey, CancelItem, LookupItem, ClickOnTheTable };

struct LeaveCase {
    const char *name;
    Leave how;
};

void PrintTo(const LeaveCase &leave, std::ostream *out)
{
    *out << leave.name;
}

QString Number(int value)
{
    return QString::number(value);
}

// Moves the pointer there and clicks with the left button, through the X server.
bool ClickAt(QPoint global)
{
    return xdotool({QStringLiteral("mousemove"), Number(global.x()), Number(global.y()),
                    QStringLiteral("click"), QStringLiteral("1")});
}

class MapPopupTest : public ::testing::TestWithParam<LeaveCase> {
protected:
    MapPopupTest()
    {
        fixture.core = std::make_unique<AppCore>(*fixture.settings, fixture.prompts, fixture.clock);
        core().setKepApi(&map);
        window = std::make_unique<frmMain>(core(), fixture.prompts);
        window->setCompanion(&mapWindow);
        core().Start(QString(), QStringLiteral("kepaprs"));
    }

    ~MapPopupTest() override { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }

    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs " << testing::XServer::missingTools().join(QLatin1Char(' ')).toStdString();
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
        // Side by side: without a window manager the windows stay where they are put.
        window->setGeometry(0, 0, 620, 700);
        mapWindow.setGeometry(640, 0, 620, 500);
        window->show();
        mapWindow.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&mapWindow));
        map.view().setZoom(9);
    }

    AppCore &core() { return *fixture.core; }

    void upload(const char *line)
    {
        window->Text2->setPlainText(QString::fromLatin1(line));
        core().action(QStringLiteral("mnuTollsUpload"))->trigger();
        window->Text2->clear();
    }

    QPoint onScreen(GeoPoint point) const
    {
        return mapWindow.map()->mapToGlobal(map.view().toScreen(point).toPoint());
    }

    QPoint itemOf(QMenu *menu, const char *action) const
    {
        return menu->mapToGlobal(
            menu->actionGeometry(fixture.core->action(QString::fromLatin1(action))).center());
    }

    AppFixture fixture;
    KepExplorer map{*fixture.settings, fixture.clock};
    KepExplorerWindow mapWindow{map};
    std::unique_ptr<frmMain> window;
    UrlCatcher catcher;
};

TEST_P(MapPopupTest, LeavingTheStationMenuLeavesNothingHoldingTheScreen)
{
    upload("VK2XYZ>APRS:!3351.60S/15112.00E-Home in Sydney");
    const GeoPoint station{-33.86, 151.2};
    map.view().setCentre(station);
    QMenu *menu = window->popupMenu(QStringLiteral("mnuPopupObject"));
    MapWidget *mapWidget = mapWindow.map();

    ASSERT_TRUE(ClickAt(onScreen(station)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, kSettleMs));
    QWidget *description = mapWidget->descriptionPopup();
    ASSERT_NE(description, nullptr);
    EXPECT_TRUE(description->isVisible());
    EXPECT_TRUE(qobject_cast<QLabel *>(description)->text().contains(QStringLiteral("VK2XYZ")));

    switch (GetParam().how) {
    case Leave::EscapeKey:
        ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
        break;
    case Leave::CancelItem:
        ASSERT_TRUE(ClickAt(itemOf(menu, "mnuPopupObjectCancel")));
        break;
    case Leave::LookupItem:
        ASSERT_TRUE(ClickAt(itemOf(menu, "mnuLookupCallbook")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !catcher.urls.empty(); }, kSettleMs));
        EXPECT_EQ(catcher.urls.front(), QUrl(QStringLiteral("https://www.qrz.com/db/VK2XYZ")));
        break;
    case Leave::ClickOnTheTable:
        ASSERT_TRUE(ClickAt(window->vaSpread1->viewport()->mapToGlobal(QPoint(40, 200))));
        break;
    }

    // The menu goes, the description with it, and no window of the program keeps a grab.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !menu->isVisible(); }, kSettleMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return mapWidget->descriptionPopup() == nullptr; }, kSettleMs));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
    EXPECT_TRUE(QTest::qWaitFor(anotherClientCanGrab, kSettleMs)) << "a grab outlived the menu";

    // The monitor box takes a click and typing, as if nothing had happened.
    ASSERT_TRUE(ClickAt(window->Text2->mapToGlobal(window->Text2->rect().center())));
    ASSERT_TRUE(xdotool({QStringLiteral("type"), QStringLiteral("hello")}));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return window->Text2->toPlainText() == QStringLiteral("hello"); }, kSettleMs))
        << window->Text2->toPlainText().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Menu, MapPopupTest,
                         ::testing::Values(LeaveCase{"EscapeKey", Leave::EscapeKey},
                                           LeaveCase{"CancelItem", Leave::CancelItem},
                                           LeaveCase{"LookupItem", Leave::LookupItem},
                                           LeaveCase{"ClickOnTheTable", Leave::ClickOnTheTable}),
                         [](const ::testing::TestParamInfo<LeaveCase> &test) {
                             return std::string(test.param.name);
                         });

} // namespace
} // namespace kepaprs
