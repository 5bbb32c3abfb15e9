// The map window's buttons on a real X server, pressed by a real pointer.
#include "fixedclock.h"
#include "map/kepexplorer.h"
#include "map/kepexplorerwindow.h"
#include "map/mapwidget.h"
#include "stations/stationrow.h"
#include "xserver.h"

#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <utility>

namespace kepaprs {
namespace {

using testing::xdotool;

// Long enough for any machine to deliver a few events; only a fault waits it out.
constexpr int kSettleMs = 5000;

TEST(MapButtons, AClickOnZoomToAllStationsPutsTheMapOnThem)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs " << testing::XServer::missingTools().join(QLatin1Char(' ')).toStdString();
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    testing::FixedClock clock;
    KepExplorer map(settings, clock);
    KepExplorerWindow window(map);
    window.setGeometry(0, 0, 620, 500);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    map.view().setPlace({{48.85, 2.35}, 6});
    const std::pair<const char *, GeoPoint> stations[] = {{"PERTH", {-31.95, 115.86}},
                                                          {"HOBART", {-42.88, 147.33}}};
    for (const auto &[name, at] : stations)
        map.kepCreateWP(name, -1, at.latitude, at.longitude, -777, RGB(255, 0, 0), -1, "");
    const QRect shown = window.map()->rect();
    const auto showsBoth = [&] {
        return shown.contains(map.view().toScreen(stations[0].second).toPoint()) &&
               shown.contains(map.view().toScreen(stations[1].second).toPoint());
    };
    ASSERT_FALSE(showsBoth());

    auto *button = window.findChild<QPushButton *>(QStringLiteral("zoomAll"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("Zoom to all stations"));
    const QPoint at = button->mapToGlobal(button->rect().center());
    ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                         QStringLiteral("click"), QStringLiteral("1")}));
    EXPECT_TRUE(QTest::qWaitFor(showsBoth, kSettleMs));
}

} // namespace
} // namespace kepaprs
