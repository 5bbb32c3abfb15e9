// The control as a host sees it: properties, the waypoint list, persistence, and the meta-object
// that lets a host drive it by name.
#include <trakbox/trakbox.h>

#include <QMetaClassInfo>
#include <QMetaObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using trakbox::Trakbox;

// Mode 0 is the download mode, where added texts are ignored.
TEST(Trakbox, AddingInDownloadModeDoesNothing)
{
    Trakbox control;
    control.AddWaypoint(QStringLiteral("1,2,3,A,B"));
    EXPECT_EQ(control.WaypointCount(), 0);
}

TEST(Trakbox, ChangingModeEmptiesTheListAndTheSameModeKeepsIt)
{
    Trakbox control;
    control.setMode(1);
    control.AddWaypoint(QStringLiteral("1,2,3,A,B"));
    // Setting the same mode again keeps the list.
    control.setMode(1);
    EXPECT_EQ(control.WaypointCount(), 1);
    control.setMode(0);
    EXPECT_EQ(control.WaypointCount(), 0);
}

TEST(Trakbox, RemovingMatchesTheTextExactlyAndKeepsTheIndexInTheList)
{
    Trakbox control;
    control.setMode(1);
    for (const char *text : {"1,1,0,A,", "2,2,0,B,", "3,3,0,C,"})
        control.AddWaypoint(QString::fromLatin1(text));
    // A lower-case a does not match the stored A, so nothing is removed.
    control.RemoveWaypoint(QStringLiteral("1,1,0,a,"));
    EXPECT_EQ(control.WaypointCount(), 3);
    control.setWaypointIndex(2);
    // Once one of three is gone, index 2 lies past the end. It steps back to 1, which now holds C.
    control.RemoveWaypoint(QStringLiteral("1,1,0,A,"));
    EXPECT_EQ(control.WaypointCount(), 2);
    EXPECT_EQ(control.WaypointIndex(), 1);
    EXPECT_EQ(control.WayName(), QStringLiteral("C"));
}

TEST(Trakbox, IndexStaysWithinTheList)
{
    Trakbox control;
    control.setMode(1);
    for (int i = 0; i < 3; ++i)
        control.AddWaypoint(QStringLiteral("0,0,0,W%1,").arg(i));
    // An index out of range on either side is held at 0..2.
    control.setWaypointIndex(5);
    EXPECT_EQ(control.WaypointIndex(), 2);
    control.setWaypointIndex(-1);
    EXPECT_EQ(control.WaypointIndex(), 0);
}

TEST(Trakbox, UploadTextReadsBackUpperCasedWithTruncatedAltitude)
{
    Trakbox control;
    control.setMode(1);
    control.AddWaypoint(QStringLiteral("-33.5,151.25,120.9,home,my house"));
    EXPECT_EQ(control.WayName(), QStringLiteral("HOME"));
    EXPECT_EQ(control.WayComment(), QStringLiteral("MY HOUSE"));
    EXPECT_DOUBLE_EQ(control.WayLatitude(), -33.5);
    EXPECT_DOUBLE_EQ(control.WayLongitude(), 151.25);
    // The altitude 120.9 truncates to 120, and waypoint() prints six decimals.
    EXPECT_EQ(control.WayAltitude(), 120);
    EXPECT_EQ(control.waypoint(), QStringLiteral("-33.500000,151.250000,120,HOME,MY HOUSE"));
}

// An upload text says whether it has an altitude by its third field; numbers no property can
// hold are held at its ends.
TEST(Trakbox, UploadTextsAtTheEdges)
{
    struct Case {
        const char *text;
        int altitude;
        bool hasAltitude;
    };
    // An empty or blank third field means no altitude, while 0 is an altitude. The value ±1e300 is
    // held at the int ends. A two-field text has no third field at all.
    const Case cases[] = {
        {"1,2,,A,B", 0, false},
        {"1,2, ,A,B", 0, false},
        {"1,2,0,A,B", 0, true},
        {"1,2,1e300,A,B", 2147483647, true},
        {"1,2,-1e300,A,B", -2147483647 - 1, true},
        {"1,2", 0, false},
    };
    for (const Case &c : cases) {
        Trakbox control;
        control.setMode(1);
        control.AddWaypoint(QString::fromLatin1(c.text));
        EXPECT_EQ(control.WayAltitude(), c.altitude) << c.text;
        EXPECT_EQ(control.WayHasAltitude(), c.hasAltitude) << c.text;
        // The property is also read through the meta-object, by name.
        EXPECT_EQ(control.property("WayHasAltitude").toBool(), c.hasAltitude) << c.text;
    }
}

TEST(Trakbox, EmptyListReadsEmpty)
{
    Trakbox control;
    EXPECT_EQ(control.WayName(), QString());
    EXPECT_EQ(control.WayAltitude(), 0);
    EXPECT_FALSE(control.WayHasAltitude());
    // An empty list formats as zeros with an empty name and comment.
    EXPECT_EQ(control.waypoint(), QStringLiteral("0.000000,0.000000,0,,"));
}

TEST(Trakbox, ComMaskKeepsEightPorts)
{
    Trakbox control;
    EXPECT_EQ(control.ComMask(), 15);
    // 511 has nine bits set; the ninth is dropped.
    control.setComMask(511);
    EXPECT_EQ(control.ComMask(), 255);
}

TEST(Trakbox, PersistsModeAndMaskInItsStreamLayout)
{
    Trakbox control;
    control.setMode(1);
    control.setComMask(4);
    const QByteArray stream = control.saveToStream();
    EXPECT_EQ(stream.toHex(), QByteArray("00030000"
                                         "0300"
                                         "01000000"
                                         "0300"
                                         "04000000"));

    Trakbox restored;
    ASSERT_TRUE(restored.loadFromStream(stream));
    EXPECT_EQ(restored.Mode(), 1);
    EXPECT_EQ(restored.ComMask(), 4);
    // A four-byte stream with another version fails before any setter runs.
    EXPECT_FALSE(restored.loadFromStream(QByteArray::fromHex("00020000")));

    Trakbox fromBag;
    // Mode and mask also round-trip through the property bag.
    fromBag.loadFromPropertyBag(control.saveToPropertyBag());
    EXPECT_EQ(fromBag.Mode(), 1);
    EXPECT_EQ(fromBag.ComMask(), 4);
}

TEST(Trakbox, IsDrivenByNameThroughItsMetaObject)
{
    Trakbox control;
    QObject *object = &control;
    ASSERT_TRUE(object->setProperty("Mode", 1));
    ASSERT_TRUE(
        QMetaObject::invokeMethod(object, "AddWaypoint", Q_ARG(QString, QStringLiteral("10,20,30,N,C"))));
    EXPECT_EQ(object->property("WaypointCount").toInt(), 1);
    EXPECT_EQ(object->property("waypoint").toString(), QStringLiteral("10.000000,20.000000,30,N,C"));
    EXPECT_FALSE(object->setProperty("WaypointCount", 5)); // read-only
    for (const char *signal :
         {"WaypointStatus(QString)", "WaypointsUploaded(int)", "WaypointsDownloaded(int)"})
        EXPECT_GE(object->metaObject()->indexOfSignal(signal), 0) << signal;
    const QMetaObject *meta = object->metaObject();
    EXPECT_STREQ(meta->classInfo(meta->indexOfClassInfo("ProgID")).value(), "Corvel.Waypoint.1");
    EXPECT_STREQ(meta->classInfo(meta->indexOfClassInfo("Category1")).value(), "Communication");
}

TEST(Trakbox, NoPortsToSearchMeansNoGpsFound)
{
    // A 1 ms period lets the whole search run in milliseconds. With no mask bit, each port goes
    // from step 0 straight to step 100. After COM8, step 100 sets "No GPS Found", and step 101
    // emits -1.
    Trakbox control(1, nullptr);
    control.setComMask(0);
    QSignalSpy status(&control, &Trakbox::WaypointStatus);
    QSignalSpy done(&control, &Trakbox::WaypointsDownloaded);
    control.Go();
    ASSERT_TRUE(done.wait(5000));
    EXPECT_EQ(done.at(0).at(0).toInt(), -1);
    // Skipped ports set no status, so the outcome is the only message.
    ASSERT_EQ(status.size(), 1);
    EXPECT_EQ(status.at(0).at(0).toString(), QStringLiteral("No GPS Found"));
    control.Go(); // ignored: the sequence is still showing its outcome
    // That Go raised a flag that was already up. Step 130 lowers it, so no second search follows.
    EXPECT_FALSE(done.wait(50));
}

} // namespace
