// The built program started with the "mappoint" keyword as a user starts it: a position a hub
// client sends shows as a placemark in the KML file its settings name.
#include "freeport.h"
#include "hubclient.h"
#include "ogrreader.h"
#include "programrun.h"

#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

namespace kepaprs {
namespace {

TEST(KmlProgram, TheMappointKeywordPutsWhatArrivesIntoTheFileNamedInTheSettings)
{
    if (!testing::OgrAvailable())
        GTEST_SKIP() << "ogrinfo (gdal-bin) is not installed";
    const quint16 hubPort = testing::FreeTcpPort();
    ASSERT_NE(hubPort, 0);
    testing::ProgramRun program(QStringLiteral(KEPAPRS_PROGRAM));
    const QString file = program.homeFile(QStringLiteral("stations.kml"));
    ASSERT_TRUE(
        program.start({{QStringLiteral("mappoint/kmlfile"), file}, {QStringLiteral("hub/port"), hubPort}},
                      {QStringLiteral("mappoint"), QStringLiteral("hub")}));
    const auto client = testing::ConnectWhenListening(hubPort);
    ASSERT_TRUE(client);
    client->sendLine("N0CALL-9>APRS,WIDE1-1:!3530.00S/09715.00W-from a hub client");

    const auto shown = [&] {
        const auto placemarks = testing::ReadWithOgr(file);
        return placemarks && placemarks->size() == 1 &&
               placemarks->front().name == QStringLiteral("N0CALL-9") &&
               placemarks->front().latitude == -35.5 && placemarks->front().longitude == -97.25;
    };
    EXPECT_TRUE(QTest::qWaitFor(shown, 20000));
}

} // namespace
} // namespace kepaprs
