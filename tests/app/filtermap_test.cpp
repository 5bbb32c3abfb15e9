// Options, Filter to Map View: the internet server's filter becomes the area the map shows.
#include "appfixture.h"
#include "loopbackpeer.h"
#include "map/kepexplorer.h"
#include "memorykepapi.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace kepaprs {
namespace {

using testing::AppFixture;
using testing::LoopbackPeer;

const QString kOldFilter = QStringLiteral("#filter r/-33.9/151.2/100");

class FilterToMapView : public ::testing::Test {
protected:
    FilterToMapView()
    {
        fixture.settings->setValue(QStringLiteral("server/servername"), peer.address());
        fixture.settings->setValue(QStringLiteral("server/serveronconnect"), kOldFilter);
    }

    // The program as it starts with its map: the map handed in before the start.
    AppCore &start(KepApi *map, const QString &commandLine)
    {
        fixture.core = std::make_unique<AppCore>(*fixture.settings, fixture.prompts, fixture.clock);
        if (map != nullptr)
            fixture.core->setKepApi(map);
        fixture.core->Start(commandLine, QStringLiteral("kepaprs"));
        return *fixture.core;
    }
    QString storedFilter() const
    {
        return fixture.settings->value(QStringLiteral("server/serveronconnect")).toString();
    }

    AppFixture fixture;
    LoopbackPeer peer;
};

TEST_F(FilterToMapView, TheMapsAreaGoesToALoggedInServerAtOnceAndToEveryLoginAfter)
{
    const struct {
        const char *user; // empty: receive-only, which takes a filter all the same
        GeoPoint centre;
        double zoom;
        QByteArray line;
    } cases[] = {
        {"VK2ABC 12345", {50, 10}, 8, "#filter a/51.048/7.802/48.929/12.198"},
        {"", {-40, 179}, 6, "#filter a/-34.766/170.21/-44.862/180 a/-34.766/-180/-44.862/-172.21"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        fixture.settings->setValue(QStringLiteral("server/serveruser"), QString::fromLatin1(c.user));
        auto map = std::make_unique<KepExplorer>(*fixture.settings, fixture.clock);
        AppCore &core = start(map.get(), QStringLiteral("connect"));
        ASSERT_TRUE(core.mapInteraction().KepConnected());
        ASSERT_TRUE(peer.waitForClient(peer.accepted + 1));
        const QByteArray login = QByteArray("user ") +
                                 (c.user[0] != 0 ? "VK2ABC pass 12345" : "N0CALL pass -1") +
                                 " VERS KepAPRS 1.0.109\n\r\n" + kOldFilter.toLatin1() + "\n\r\n";
        ASSERT_TRUE(peer.waitForReceived(login));

        map->view().setSize({800, 600});
        map->view().setZoom(c.zoom);
        map->view().setCentre(c.centre);
        core.action(QStringLiteral("mnuServerFilterMap"))->trigger();
        ASSERT_TRUE(peer.waitForReceived(login + c.line + "\r\n"));
        EXPECT_EQ(peer.received, login + c.line + "\r\n");
        EXPECT_EQ(storedFilter(), QString::fromLatin1(c.line));
        EXPECT_EQ(core.serverOnConnect(), QString::fromLatin1(c.line));
        EXPECT_TRUE(fixture.prompts.messages.empty());

        // The next run logs in with it. The program ends with its map, which keeps its view in the
        // settings as it goes.
        fixture.core.reset();
        map.reset();
        fixture.restart(QStringLiteral("connect"));
        ASSERT_TRUE(peer.waitForClient(peer.accepted + 1));
        const QByteArray next = login.left(login.indexOf('\r') + 2) + c.line + "\n\r\n";
        ASSERT_TRUE(peer.waitForReceived(next));
        EXPECT_EQ(peer.received, next);
        fixture.core.reset();
        fixture.settings->setValue(QStringLiteral("server/serveronconnect"), kOldFilter);
    }
}

TEST_F(FilterToMapView, WithoutAMapViewToTellItSaysSoAndTheFilterStays)
{
    enum class Map { None, Disconnected, CannotTell };
    const struct {
        Map map;
        const char *said;
    } cases[] = {
        {Map::None, "The map is not connected"},
        {Map::Disconnected, "The map is not connected"},
        {Map::CannotTell, "cannot tell which area it shows"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.said);
        fixture.prompts.messages.clear();
        KepExplorer explorer(*fixture.settings, fixture.clock);
        MemoryKepApi memory;
        KepApi *map = c.map == Map::None         ? nullptr
                      : c.map == Map::CannotTell ? static_cast<KepApi *>(&memory)
                                                 : &explorer;
        AppCore &core = start(map, QString());
        if (c.map == Map::Disconnected) {
            core.action(QStringLiteral("mnuKep"))->trigger();
            ASSERT_FALSE(core.mapInteraction().KepConnected());
        }
        core.action(QStringLiteral("mnuServerFilterMap"))->trigger();
        ASSERT_EQ(fixture.prompts.messages.size(), 1u);
        EXPECT_TRUE(fixture.prompts.messages[0].contains(QLatin1String(c.said)))
            << fixture.prompts.messages[0].toStdString();
        EXPECT_EQ(storedFilter(), kOldFilter);
        EXPECT_EQ(core.serverOnConnect(), kOldFilter);
        fixture.core.reset();
    }
}

} // namespace
} // namespace kepaprs
