// Where the main window and the map open: side by side the first time, where the user left them
// afterwards.
#include "app/windowplaces.h"
#include "programrun.h"
#include "xserver.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <optional>

namespace kepaprs {
namespace {

QRect Framed(const WindowPlace &place)
{
    // The frame a window manager adds, as the placement allows for it.
    return QRect(place.topLeft, place.size + QSize(10, 40));
}

TEST(WindowPlaces, NeitherWindowCoversTheOtherAndBothStayOnTheScreen)
{
    for (const QRect screen : {QRect(0, 0, 1366, 768), QRect(0, 0, 1366, 740), QRect(0, 0, 1920, 1080),
                               QRect(0, 0, 1024, 768), QRect(1920, 0, 2560, 1440), QRect(0, 24, 800, 1280)}) {
        const WindowPlaces places = FirstWindowPlaces(screen);
        const QRect main = Framed(places.main);
        const QRect map = Framed(places.map);
        SCOPED_TRACE(::testing::Message() << screen.width() << "x" << screen.height());
        EXPECT_FALSE(main.intersects(map));
        EXPECT_TRUE(screen.contains(main));
        EXPECT_TRUE(screen.contains(map));
        // Each is big enough to use.
        EXPECT_GE(places.main.size.width(), 400);
        EXPECT_GE(places.map.size.width(), 300);
        EXPECT_GE(places.map.size.height(), 300);
        if (screen.width() > screen.height()) {
            // The main window keeps its height: the screen's less 1000 twips.
            EXPECT_EQ(places.main.size.height(), screen.height() - 67);
            EXPECT_LE(places.main.size.width(), 1200);
        }
    }
}

// The built program on a small screen of its own, its windows found and moved through the X server
// as a user or a window manager would.
class ProgramWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!testing::XServer::missingTools().isEmpty())
            GTEST_SKIP() << "missing "
                         << testing::XServer::missingTools().join(QLatin1Char(' ')).toStdString();
        ASSERT_TRUE(x.running()) << x.error().toStdString();
        program.setEnvironment(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        program.setEnvironment(QStringLiteral("DISPLAY"), x.display());
    }

    QString xdotool(const QStringList &arguments)
    {
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), x.display());
        tool.setProcessEnvironment(environment);
        tool.start(QStringLiteral("xdotool"), arguments);
        tool.waitForFinished(30000);
        return QString::fromLatin1(tool.readAllStandardOutput());
    }

    // The widest shown window with this title, where it is on the screen, once there is one.
    std::optional<QRect> shown(const QString &title)
    {
        std::optional<QRect> found;
        (void)QTest::qWaitFor(
            [&] {
                const QStringList ids = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                 QStringLiteral("--name"), QStringLiteral("^%1$").arg(title)})
                                            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
                for (const QString &id : ids) {
                    const QRegularExpressionMatch where =
                        QRegularExpression(
                            QStringLiteral(R"(Position: (-?\d+),(-?\d+).*Geometry: (\d+)x(\d+))"),
                            QRegularExpression::DotMatchesEverythingOption)
                            .match(xdotool({QStringLiteral("getwindowgeometry"), id}));
                    const QRect rect(where.captured(1).toInt(), where.captured(2).toInt(),
                                     where.captured(3).toInt(), where.captured(4).toInt());
                    if (where.hasMatch() && (!found || rect.width() > found->width())) {
                        found = rect;
                        windows[title] = id;
                    }
                }
                return found.has_value();
            },
            30000);
        return found;
    }

    // Where the window rests once the program and the server are done placing it.
    std::optional<QRect> settled(const QString &title)
    {
        std::optional<QRect> last = shown(title);
        (void)QTest::qWaitFor(
            [&] {
                QTest::qWait(300);
                const std::optional<QRect> now = shown(title);
                const bool same = now == last;
                last = now;
                return same;
            },
            30000);
        return last;
    }

    // Ends the program as a shutdown does, which closes its windows as the close box does.
    bool end()
    {
        ::kill(static_cast<pid_t>(program.process().processId()), SIGTERM);
        return program.process().waitForFinished(30000) && program.process().exitCode() == 0;
    }

    testing::XServer x{1366, 768};
    testing::ProgramRun program{QStringLiteral(KEPAPRS_PROGRAM)};
    QHash<QString, QString> windows;
};

const QString kMain = QStringLiteral("KepAPRS");
const QString kMap = QStringLiteral("KepExplorer");

TEST_F(ProgramWindows, OnASmallScreenTheWindowsOpenSideBySideAndReopenWhereTheyWereLeft)
{
    ASSERT_TRUE(program.start({}, {}));
    const std::optional<QRect> main = settled(kMain);
    const std::optional<QRect> map = settled(kMap);
    ASSERT_TRUE(main && map);
    EXPECT_FALSE(main->intersects(*map)) << "the map covers the main window";
    EXPECT_TRUE(QRect(0, 0, 1366, 768).contains(*main));
    EXPECT_TRUE(QRect(0, 0, 1366, 768).contains(*map));

    // The user puts them elsewhere; the next run opens them there.
    xdotool({QStringLiteral("windowsize"), windows[kMap], QStringLiteral("500"), QStringLiteral("400"),
             QStringLiteral("windowmove"), windows[kMap], QStringLiteral("800"), QStringLiteral("300")});
    // Below where a title bar would be: what no window manager would leave uncovered.
    xdotool({QStringLiteral("windowmove"), windows[kMain], QStringLiteral("30"), QStringLiteral("40")});
    const std::optional<QRect> mapLeft = settled(kMap);
    const std::optional<QRect> mainLeft = settled(kMain);
    ASSERT_TRUE(mapLeft && mainLeft);
    ASSERT_EQ(mapLeft->size(), QSize(500, 400));
    ASSERT_NE(mainLeft->topLeft(), main->topLeft());
    ASSERT_TRUE(end());

    ASSERT_TRUE(program.start({}, {}));
    EXPECT_EQ(settled(kMap), mapLeft);
    EXPECT_EQ(settled(kMain), mainLeft);
    EXPECT_TRUE(end());
}

} // namespace
} // namespace kepaprs
