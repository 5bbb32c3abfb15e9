// Compressed positions in the whole core (the setting, the menu item, the state file loaded at
// start) and in the built program fed by a hub client, as a user runs it.
#include "appfixture.h"
#include "freeport.h"
#include "hubclient.h"
#include "ogrreader.h"
#include "programrun.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace kepaprs {
namespace {

using testing::AppFixture;

// The protocol reference's example: 49.5 N, 72.75 W, course 88, 36.2 knots.
constexpr const char *kCompressed = "K1CMP>APRS,WIDE1-1:!/5L!!<*e7>7P[compressed";

QByteArray ReadAll(const QString &name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool WriteAll(const QString &name, const QByteArray &bytes)
{
    QFile file(name);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

TEST(CompressedPositions, TheItemFollowsTheDecayItemInTheOptionsMenu)
{
    AppFixture fixture;
    AppCore &core = fixture.start();
    const MenuNode &options = core.menus().menus.at(1);
    ASSERT_EQ(options.action->objectName(), QStringLiteral("mnuOptions"));
    const auto &items = options.children;
    ASSERT_GE(items.size(), 3U);
    EXPECT_EQ(items[items.size() - 3].action->objectName(), QStringLiteral("mnuDecay"));
    EXPECT_EQ(items[items.size() - 2].action, nullptr); // a separator
    EXPECT_EQ(items.back().action, core.action(QStringLiteral("mnuDecodeCompressed")));
    EXPECT_FALSE(fixture.checked("mnuDecodeCompressed"));
}

TEST(CompressedPositions, WhenOffTheUserIsToldHowManyWereSkipped)
{
    AppFixture fixture;
    const QString log = fixture.dir.filePath(QStringLiteral("kepaprs-log.txt"));
    fixture.settings->setValue(QStringLiteral("server/logfilename"), log);
    AppCore &core = fixture.start(QStringLiteral("log"));
    QSignalSpy told(&core, &AppCore::compressedPositionsSkipped);
    // Only lines refused for their compressed position count: not a status, not a position that
    // only looks compressed.
    for (const char *text : {kCompressed, "K1STA>APRS:>status", "K1BAD>APRS:!/5L!!", kCompressed}) {
        std::string line = text;
        core.processLine(line, "TNC");
    }
    ASSERT_TRUE(told.wait(5000));
    EXPECT_EQ(
        told.front().front().toString(),
        QStringLiteral("Compressed positions are off: 2 skipped — Options → Decode Compressed Positions "
                       "(Base-91)"));
    // The log has it too, in its own characters.
    core.log().flush();
    EXPECT_TRUE(ReadAll(log).contains(
        "Compressed positions are off: 2 skipped; Options, Decode Compressed Positions (Base-91)\r\n"))
        << ReadAll(log).toStdString();
}

TEST(CompressedPositions, TheSettingIsReadAtStartAndAClickKeepsItForTheNextRun)
{
    AppFixture fixture;
    fixture.settings->setValue(QStringLiteral("decode/compressed"), true);
    AppCore &core = fixture.start();
    EXPECT_TRUE(fixture.checked("mnuDecodeCompressed"));
    std::string line = kCompressed;
    core.processLine(line, "TNC");
    ASSERT_EQ(core.table().count(), 1);
    EXPECT_EQ(core.table().row(1).name, "K1CMP");

    core.action(QStringLiteral("mnuDecodeCompressed"))->trigger();
    AppCore &next = fixture.restart();
    EXPECT_FALSE(fixture.checked("mnuDecodeCompressed"));
    std::string again = kCompressed;
    next.processLine(again, "TNC");
    EXPECT_EQ(next.table().count(), 0);

    next.action(QStringLiteral("mnuDecodeCompressed"))->trigger();
    fixture.restart();
    EXPECT_TRUE(fixture.checked("mnuDecodeCompressed"));
}

// The state file is loaded by a keyword at start: the setting must already be in the decoder.
TEST(CompressedPositions, AStateFileLoadedAtStartKeepsItsCompressedStationsOnlyWhenSwitchedOn)
{
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "on" : "off");
        AppFixture fixture;
        const QString name = fixture.dir.filePath(QStringLiteral("saved.txt"));
        ASSERT_TRUE(WriteAll(name, QByteArray("\"") + kCompressed + "\"\r\n"));
        fixture.settings->setValue(QStringLiteral("server/savestatefilename"), name);
        if (on)
            fixture.settings->setValue(QStringLiteral("decode/compressed"), true);
        AppCore &core = fixture.start(QStringLiteral("stateload"));
        EXPECT_EQ(core.table().count(), on ? 1 : 0);
    }
}

// The built program with a log and the hub, a client sending the compressed position and then an
// uncompressed one: once the second is in the log, the first has been handled too.
QByteArray LogOfProgramFedByAHubClient(bool compressedSetting)
{
    const quint16 hubPort = testing::FreeTcpPort();
    if (hubPort == 0)
        return "<no free port>";
    testing::ProgramRun program(QStringLiteral(KEPAPRS_PROGRAM));
    const QString log = program.homeFile(QStringLiteral("kepaprs-log.txt"));
    testing::ProgramRun::Settings settings = {{QStringLiteral("server/logfilename"), log},
                                              {QStringLiteral("hub/port"), hubPort}};
    if (compressedSetting)
        settings.emplace_back(QStringLiteral("decode/compressed"), true);
    if (!program.start(settings, {QStringLiteral("hub"), QStringLiteral("log")}))
        return "<not started>";
    const auto client = testing::ConnectWhenListening(hubPort);
    if (!client)
        return "<hub not listening>";
    client->sendLine(kCompressed);
    client->sendLine("K1UNC>APRS,WIDE1-1:!4903.50N/07201.75W-after it");
    if (!QTest::qWaitFor([&] { return ReadAll(log).contains(",K1UNC,"); }, 20000))
        return "<the second line was not logged> " + ReadAll(log);
    return ReadAll(log);
}

TEST(CompressedPositions, TheProgramWithTheSettingShowsAHubClientsCompressedStationAtItsPosition)
{
    const QByteArray log = LogOfProgramFedByAHubClient(true);
    ASSERT_TRUE(log.contains(",K1UNC,")) << log.toStdString();
    EXPECT_TRUE(log.contains(",K1CMP, 49.5 ,-72.75")) << log.toStdString();
    EXPECT_FALSE(log.contains("BAD")) << log.toStdString();
}

// The log's keyword also holds back stations not monitored from the map: the pushpins show the
// map's side, read back by a KML consumer.
TEST(CompressedPositions, TheProgramWithTheSettingPutsAHubClientsCompressedStationOnTheMapAtItsPosition)
{
    if (!testing::OgrAvailable())
        GTEST_SKIP() << "ogrinfo (gdal-bin) is not installed";
    const quint16 hubPort = testing::FreeTcpPort();
    ASSERT_NE(hubPort, 0);
    testing::ProgramRun program(QStringLiteral(KEPAPRS_PROGRAM));
    const QString file = program.homeFile(QStringLiteral("stations.kml"));
    ASSERT_TRUE(program.start({{QStringLiteral("mappoint/kmlfile"), file},
                               {QStringLiteral("hub/port"), hubPort},
                               {QStringLiteral("decode/compressed"), true}},
                              {QStringLiteral("mappoint"), QStringLiteral("hub")}));
    const auto client = testing::ConnectWhenListening(hubPort);
    ASSERT_TRUE(client);
    client->sendLine(kCompressed);
    const auto shown = [&] {
        const auto placemarks = testing::ReadWithOgr(file);
        return placemarks && placemarks->size() == 1 && placemarks->front().name == QStringLiteral("K1CMP") &&
               std::fabs(placemarks->front().latitude - 49.5) < 0.00005 &&
               std::fabs(placemarks->front().longitude + 72.75) < 0.00005;
    };
    EXPECT_TRUE(QTest::qWaitFor(shown, 20000));
}

TEST(CompressedPositions, TheProgramWithoutTheSettingLogsTheSameLineAsBad)
{
    const QByteArray log = LogOfProgramFedByAHubClient(false);
    ASSERT_TRUE(log.contains(",K1UNC,")) << log.toStdString();
    EXPECT_FALSE(log.contains(",K1CMP, 49.5")) << log.toStdString();
    EXPECT_TRUE(log.contains("BAD ")) << log.toStdString();
    EXPECT_TRUE(log.contains("!/5L!!<*e7>7P[compressed")) << log.toStdString();
}

} // namespace
} // namespace kepaprs
