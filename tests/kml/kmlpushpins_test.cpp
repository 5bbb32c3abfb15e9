// The pushpin output as a KML document, driven through the whole core and read back by GDAL's
// ogrinfo as a map viewer would read it.
#include "appfixture.h"
#include "kml/kmldocument.h"
#include "ogrreader.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kepaprs {
namespace {

using testing::OgrPlacemark;

// The store takes altitude in feet and the document gives it in metres: a stored 2000 reads back
// as about 2000 / 3.2808 ≈ 609.6, which the test accepts within 0.05.
constexpr double kFeetPerMetre = 3.28083991666667;

// Each test gets a freshly started core whose pushpin document is stations.kml in the fixture's
// own folder. The viewer opener is replaced, so connecting records the URL it would open instead
// of launching anything.
class KmlPushpinsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // GTEST_SKIP in SetUp also skips the test body, so no test here runs with the core or file
        // unset.
        if (!testing::OgrAvailable())
            GTEST_SKIP() << "ogrinfo (gdal-bin) is not installed";
        file = fixture.dir.filePath(QStringLiteral("stations.kml"));
        // The path is set before start(), so the core the fixture starts next already has it.
        fixture.settings->setValue(QStringLiteral("mappoint/kmlfile"), file);
        core = &fixture.start();
        // Returning true reports that a viewer opened the link. One test swaps in an opener that
        // returns false to see what the user is told instead.
        core->pushpins().setOpener([this](const QUrl &url) {
            opened.push_back(url);
            return true;
        });
    }

    // Looks up a menu action by its object name, as the core registers it.
    QAction *item(const char *name) { return core->action(QString::fromLatin1(name)); }
    // The item is checkable, so each call toggles it: the first call connects, the next
    // disconnects, and a third connects again.
    void connectPushpins() { item("mnuInterfacesMapPoint")->trigger(); }

    std::int32_t store(const std::string &name, double latitude, double longitude, double altitude,
                       const std::string &description)
    {
        // The returned row number is what tests pass to table().row() to set monitor or track. The
        // raw packet is just the name followed by ">APRS:!".
        return core->store().storePosition(name, 0, {latitude, longitude, altitude, -1, -1, 45000, 0},
                                           description, "TEST", name + ">APRS:!", 0);
    }

    // The document as it is on disk now, read by ogrinfo.
    std::vector<OgrPlacemark> onDisk()
    {
        // This reads without flushing, so it shows whether the batch has actually reached the disk
        // yet.
        auto placemarks = testing::ReadWithOgr(file);
        // A refused read fails the test here and still returns an empty list, so callers need no
        // null check.
        EXPECT_TRUE(placemarks) << "ogrinfo refused " << file.toStdString();
        return placemarks ? *placemarks : std::vector<OgrPlacemark>{};
    }
    std::vector<OgrPlacemark> written()
    {
        // Flushing first writes the pending batch at once, so assertions need not wait for the
        // timer.
        core->pushpins().flush();
        return onDisk();
    }
    static std::map<QString, OgrPlacemark> byName(const std::vector<OgrPlacemark> &placemarks)
    {
        // If two placemarks share a name, the later one wins, so count checks are done on the
        // vector before mapping it.
        std::map<QString, OgrPlacemark> named;
        for (const OgrPlacemark &p : placemarks)
            named[p.name] = p;
        return named;
    }

    testing::AppFixture fixture;
    // Not owned: it points into the fixture, which must outlive every use.
    AppCore *core = nullptr;
    QString file;
    // Holds one entry for each time the opener was asked to show a URL.
    std::vector<QUrl> opened;
};

// The text of the first element `name` of a KML file, empty when there is none.
QString ElementText(const QString &file, const QString &name)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    QXmlStreamReader xml(&in);
    // readNextStartElement returns false on every end element. The "|| !atEnd()" keeps the walk
    // going through the whole document rather than stopping at the first closed element, so the
    // search reaches any depth.
    while (xml.readNextStartElement() || !xml.atEnd()) {
        if (xml.isStartElement() && xml.name() == name)
            return xml.readElementText();
        // A parse error yields empty, just like a missing element or an empty one; callers cannot
        // tell these apart.
        if (xml.hasError())
            return {};
    }
    return {};
}

TEST_F(KmlPushpinsTest, BothItemsAreEnabledAndConnectingOpensALinkThatReloadsTheDocument)
{
    EXPECT_TRUE(item("mnuInterfacesMapPoint")->isEnabled());
    EXPECT_TRUE(item("mnuInterfacesMappointDelay")->isEnabled());
    connectPushpins();
    EXPECT_TRUE(item("mnuInterfacesMapPoint")->isChecked());
    // Connecting already writes an empty but readable document, because onDisk() fails the test if
    // ogrinfo refuses the file.
    EXPECT_TRUE(onDisk().empty());

    // Exactly one open per connect, and what is opened is the link file, not the data document
    // itself.
    ASSERT_EQ(opened.size(), 1u);
    const QString link = opened.front().toLocalFile();
    EXPECT_EQ(link, core->pushpins().linkFileName());
    // The link's href must lead back to the configured data file. The refresh mode and interval
    // checked next are what make the viewer reload it every 5 seconds.
    EXPECT_EQ(QUrl(ElementText(link, QStringLiteral("href"))).toLocalFile(), file);
    EXPECT_EQ(ElementText(link, QStringLiteral("refreshMode")), QStringLiteral("onInterval"));
    EXPECT_EQ(ElementText(link, QStringLiteral("refreshInterval")), QStringLiteral("5"));
}

// Connecting shows what the table already holds, filters applied, in the very document the viewer
// is sent to: not only what is heard afterwards.
TEST_F(KmlPushpinsTest, StationsHeardBeforeConnectingAreInTheFirstDocument)
{
    store("N0CALL-9", -35.5, -97.25, 1000, "heard before");
    const std::int32_t watched = store("VK2ABC", -33.86, 151.2, 0, "monitored");
    store("QUIET", 1, 1, 0, "not monitored");
    // Only this row is monitored. The first pass ignores the flag, and the second pass, with the
    // monitor filter on, keeps only this row.
    core->table().row(watched).monitor = true;
    connectPushpins();
    EXPECT_EQ(onDisk().size(), 3u);

    // After this toggle the next call connects again, so the filter switched on in between applies
    // to the fresh first document.
    connectPushpins(); // off
    item("mnuMonitorUpload")->trigger();
    connectPushpins();
    const auto placemarks = onDisk();
    ASSERT_EQ(placemarks.size(), 1u);
    EXPECT_EQ(placemarks.front().name, QStringLiteral("VK2ABC"));
}

TEST_F(KmlPushpinsTest, WhenNoViewerOpensTheStatusBarSaysWhereTheDocumentIs)
{
    // An opener returning false stands for no viewer being available. The spy must exist before
    // connecting to catch the single status message.
    core->pushpins().setOpener([](const QUrl &) { return false; });
    QSignalSpy said(&core->pushpins(), &KmlPushpins::statusChanged);
    connectPushpins();
    // The item stays checked even though nothing opened, and the message names the link file so
    // the user can open it by hand.
    EXPECT_TRUE(item("mnuInterfacesMapPoint")->isChecked());
    ASSERT_EQ(said.count(), 1);
    EXPECT_TRUE(said.front().front().toString().contains(core->pushpins().linkFileName()));
}

TEST_F(KmlPushpinsTest, OnePinPerStationMovedToItsLatestPositionWithItsNewestDescription)
{
    connectPushpins();
    store("N0CALL-9", -35.5, -97.25, 1000, "first report");
    store("VK2ABC", -33.86, 151.2, 0, "a fixed station");
    // A second report for the same name replaces the first pin: two placemarks, not three, and
    // N0CALL-9 carries the later coordinates and text.
    store("N0CALL-9", -35.75, -97.5, 2000, "second report");

    const auto placemarks = written();
    ASSERT_EQ(placemarks.size(), 2u);
    const auto named = byName(placemarks);
    const OgrPlacemark &moved = named.at(QStringLiteral("N0CALL-9"));
    EXPECT_DOUBLE_EQ(moved.latitude, -35.75);
    EXPECT_DOUBLE_EQ(moved.longitude, -97.5);
    EXPECT_NEAR(moved.altitude, 2000 / kFeetPerMetre, 0.05);
    EXPECT_EQ(moved.description, QStringLiteral("second report"));
    EXPECT_DOUBLE_EQ(named.at(QStringLiteral("VK2ABC")).latitude, -33.86);
}

TEST_F(KmlPushpinsTest, ChangesAreWrittenInABatchAndAtOnceWhenSwitchedOff)
{
    connectPushpins();
    for (int i = 0; i < 3; ++i)
        store("BATCH-" + std::to_string(i), 10 + i, 20, 0, "x");
    // Read straight after storing, before any flush: the three stations must still be pending.
    EXPECT_TRUE(onDisk().empty()) << "written before the batch ended";
    // The timer-driven batch write then brings all three within 10 seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return onDisk().size() == 3; }, 10000));

    store("LAST", 1, 2, 0, "pending");
    // Switching off writes the still-pending LAST at once, so four placemarks are on disk without
    // waiting or flushing.
    item("mnuInterfacesMapPoint")->trigger();
    EXPECT_FALSE(item("mnuInterfacesMapPoint")->isChecked());
    EXPECT_EQ(onDisk().size(), 4u);
}

TEST_F(KmlPushpinsTest, TheDocumentIsReplacedWholeNeverRewrittenInPlace)
{
    connectPushpins();
    // This handle is opened on the empty document before the write, so it shows what a viewer
    // holding the file open would read.
    QFile before(file);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const qint64 emptySize = before.size();
    store("N0CALL", 1, 2, 0, "after");
    core->pushpins().flush();

    // A viewer that opened the file before the write still reads the whole earlier document.
    const QByteArray seen = before.readAll();
    // The old handle still yields the complete empty document, unchanged in size and ending in
    // </kml>. That holds only if the new document went to another file rather than over this one.
    EXPECT_EQ(seen.size(), emptySize);
    EXPECT_TRUE(seen.endsWith("</kml>\n"));
    EXPECT_FALSE(seen.contains("N0CALL"));
    EXPECT_EQ(onDisk().size(), 1u);
    // No stations.kml.* file may remain once the write is done.
    EXPECT_TRUE(QDir(fixture.dir.path()).entryList({QStringLiteral("*.kml.*")}, QDir::Files).isEmpty());
}

TEST_F(KmlPushpinsTest, TextsFromTheNetworkStayWellFormed)
{
    struct Case {
        std::string name;
        std::string description;
        QString expectedName;
        QString expectedDescription;
    };
    // The texts as the file holds them for the balloon's HTML.
    const std::vector<Case> cases = {
        {"OBJ<&>", "a < b && c > d", QStringLiteral("OBJ&lt;&amp;&gt;"),
         QStringLiteral("a &lt; b &amp;&amp; c &gt; d")},
        {"Q\"'X", "say \"hi\" it's <![CDATA[ ]]>", QStringLiteral("Q&quot;&#39;X"),
         QStringLiteral("say &quot;hi&quot; it&#39;s &lt;![CDATA[ ]]&gt;")},
        {"CAF\xC9",
         "\xE9t\xE9 25\xB0"
         "C \xFF",
         QStringLiteral("CAF\u00C9"), QStringLiteral("\u00E9t\u00E9 25\u00B0C \u00FF")},
        {"CTRL", "bell\x07 nul\x01 esc\x1B", QStringLiteral("CTRL"), QStringLiteral("bell  nul  esc ")},
        {"LINES", "line one\r\nline two", QStringLiteral("LINES"), QStringLiteral("line one\nline two")},
    };
    connectPushpins();
    for (const Case &c : cases)
        store(c.name, 1, 2, 0, c.description);

    const auto named = byName(written());
    ASSERT_EQ(named.size(), cases.size());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The name is escaped as well, so each station is looked up by its escaped form.
        ASSERT_TRUE(named.contains(c.expectedName));
        EXPECT_EQ(named.at(c.expectedName).description.toStdString(), c.expectedDescription.toStdString());
    }
}

// Each placemark's name and description as an XML reader decodes them.
std::vector<std::pair<QString, QString>> XmlPlacemarks(const QByteArray &document)
{
    std::vector<std::pair<QString, QString>> placemarks;
    QXmlStreamReader xml(document);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        // A Placemark start opens a new entry. A name or description met before any Placemark,
        // such as the document's own, has no entry to fill and is skipped.
        if (xml.name() == QStringLiteral("Placemark"))
            placemarks.emplace_back();
        else if (!placemarks.empty() && xml.name() == QStringLiteral("name"))
            placemarks.back().first = xml.readElementText();
        else if (!placemarks.empty() && xml.name() == QStringLiteral("description"))
            placemarks.back().second = xml.readElementText();
    }
    // A parse error stops the loop early, so it is reported here instead of being passed over
    // quietly.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return placemarks;
}

// The balloon is HTML: once the XML is decoded, what a station sent must still be text there, so
// that a comment holding a tag shows as the characters it is made of.
TEST(KmlDocumentBalloon, MarkupInStationTextsReachesTheViewerAsCharacters)
{
    struct Case {
        std::string name;
        std::string note;
        QString nameHtml;
        QString noteHtml;
    };
    const std::vector<Case> cases = {
        {"N0CALL-9", "<img src=http://example.invalid/x.png onerror=alert(1)>", QStringLiteral("N0CALL-9"),
         QStringLiteral("&lt;img src=http://example.invalid/x.png onerror=alert(1)&gt;")},
        {"<b>OBJ", "<!-- hides the rest", QStringLiteral("&lt;b&gt;OBJ"),
         QStringLiteral("&lt;!-- hides the rest")},
        {"A&B", "\"quoted\" and 'single' & more", QStringLiteral("A&amp;B"),
         QStringLiteral("&quot;quoted&quot; and &#39;single&#39; &amp; more")},
        // Text that already looks escaped is shown as it was sent, not decoded by the viewer.
        {"ESC", "&lt;b&gt; &amp;", QStringLiteral("ESC"), QStringLiteral("&amp;lt;b&amp;gt; &amp;amp;")},
        {"CAF\xC9", "\xE9t\xE9\r\nnext line", QStringLiteral("CAF\u00C9"),
         QStringLiteral("\u00E9t\u00E9\nnext line")},
    };
    std::vector<Pushpin> pins;
    for (const Case &c : cases)
        pins.push_back(Pushpin{c.name, 1, 2, 0, c.note, {}});
    // These pointers point into pins, which must not grow after this loop, or the pointers would
    // dangle.
    std::vector<const Pushpin *> order;
    for (const Pushpin &pin : pins)
        order.push_back(&pin);
    const QByteArray document = KmlDocument(order, nullptr);

    const auto decoded = XmlPlacemarks(document);
    ASSERT_EQ(decoded.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(decoded[i].first.toStdString(), cases[i].nameHtml.toStdString());
        EXPECT_EQ(decoded[i].second.toStdString(), cases[i].noteHtml.toStdString());
        // Nothing a browser would take for a tag, whatever the case.
        EXPECT_FALSE(decoded[i].first.contains(u'<'));
        EXPECT_FALSE(decoded[i].second.contains(u'<'));
    }
    EXPECT_TRUE(decoded[0].second.contains(QStringLiteral("&lt;img")));

    // GDAL reads the same texts out of the file.
    if (!testing::OgrAvailable())
        return;
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("balloon.kml")));
    // A short write would leave ogrinfo a truncated document, so the byte count must match
    // exactly.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(document) == document.size());
    file.close();
    const auto placemarks = testing::ReadWithOgr(file.fileName());
    ASSERT_TRUE(placemarks);
    ASSERT_EQ(placemarks->size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // Comparing by index relies on ogrinfo listing features in document order.
        EXPECT_EQ((*placemarks)[i].name, cases[i].nameHtml);
        EXPECT_EQ((*placemarks)[i].description, cases[i].noteHtml);
    }
}

TEST_F(KmlPushpinsTest, DelayedPositionsReachTheTableAtOnceAndTheDocumentOnTheNextTimer3Tick)
{
    connectPushpins();
    item("mnuInterfacesMappointDelay")->trigger();
    ASSERT_TRUE(item("mnuInterfacesMappointDelay")->isChecked());
    std::string line = "N0CALL-9>APRS,WIDE1-1:!3530.00S/09715.00W-delayed";
    // processLine puts the row in the table at once. The written() call below shows the pin is
    // held back even from an explicit flush.
    core->processLine(line, "TNC");
    ASSERT_EQ(core->table().count(), 1);
    EXPECT_DOUBLE_EQ(core->table().row(1).latitude, -35.5);
    EXPECT_TRUE(written().empty());

    // This call stands for the timer 3 tick, whose pass sends the held rows to the document.
    core->cleanupTick();
    const auto placemarks = written();
    ASSERT_EQ(placemarks.size(), 1u);
    EXPECT_EQ(placemarks.front().name, QStringLiteral("N0CALL-9"));
    EXPECT_DOUBLE_EQ(placemarks.front().latitude, -35.5);
    EXPECT_DOUBLE_EQ(placemarks.front().longitude, -97.25);
}

TEST_F(KmlPushpinsTest, TheDelayedPassSkipsUnmonitoredRowsAndGoesOn)
{
    connectPushpins();
    item("mnuInterfacesMappointDelay")->trigger();
    // With the monitor filter on, the pass must step past QUIET to reach WATCHED and then carry on
    // past QUIET-2.
    item("mnuMonitorUpload")->trigger();
    store("QUIET", 1, 1, 0, "not monitored");
    const std::int32_t watched = store("WATCHED", 2, 2, 0, "monitored");
    store("QUIET-2", 3, 3, 0, "not monitored");
    core->table().row(watched).monitor = true;

    core->cleanupTick();
    const auto placemarks = written();
    ASSERT_EQ(placemarks.size(), 1u);
    EXPECT_EQ(placemarks.front().name, QStringLiteral("WATCHED"));
}

// Only the ticked delay item makes the tick upload the whole table again.
TEST_F(KmlPushpinsTest, WithoutTheDelayTheTimer3TickUploadsNothing)
{
    connectPushpins();
    store("N0CALL", 1, 1, 0, "x");
    ASSERT_EQ(written().size(), 1u);
    // The document is emptied while the table still holds N0CALL. Without the delay item the tick
    // must not put it back.
    core->pushpins().DeleteAllPushpins();
    core->cleanupTick();
    EXPECT_TRUE(written().empty());
}

TEST_F(KmlPushpinsTest, ClearWaypointsEmptiesTheDocument)
{
    connectPushpins();
    store("N0CALL", 1, 1, 0, "x");
    store("VK2ABC", 2, 2, 0, "y");
    ASSERT_EQ(written().size(), 2u);
    // Clearing waypoints must empty the written document, not just the pins held in memory.
    item("mnuTestClear")->trigger();
    EXPECT_TRUE(written().empty());
}

TEST_F(KmlPushpinsTest, TheViewFollowsTheTrackedStationWhileItsTrackBoxIsTicked)
{
    connectPushpins();
    store("OTHER", 5, 5, 0, "x");
    const std::int32_t row = store("TRACKED", -33.86, 151.2, 0, "y");
    core->table().row(row).track = true;
    core->mapOutput().Upload(row, true);
    core->pushpins().flush();
    // Placemarks give no latitude element of their own here. The first one found is the view's,
    // and it sits on the tracked station rather than on OTHER at 5, 5.
    EXPECT_EQ(ElementText(file, QStringLiteral("latitude")).toDouble(), -33.86);
    EXPECT_EQ(ElementText(file, QStringLiteral("longitude")).toDouble(), 151.2);

    core->table().row(row).track = false;
    core->mapOutput().Upload(row, true);
    core->pushpins().flush();
    // With the track box cleared the view is gone, but both pins stay.
    EXPECT_TRUE(ElementText(file, QStringLiteral("LookAt")).isEmpty());
    EXPECT_EQ(onDisk().size(), 2u);
}

// The keyword locks the item with its mark set; the pass still takes the held positions to the
// document.
TEST(KmlPushpinsKeywords, MappointWithPosdelayHoldsPositionsForTheTimer3Pass)
{
    if (!testing::OgrAvailable())
        GTEST_SKIP() << "ogrinfo (gdal-bin) is not installed";
    testing::AppFixture fixture;
    const QString file = fixture.dir.filePath(QStringLiteral("stations.kml"));
    // The keywords tick both items, and the delay item is left disabled so the user cannot untick
    // it.
    AppCore &core = fixture.start(QStringLiteral("mappoint posdelay"));
    ASSERT_TRUE(fixture.checked("mnuInterfacesMapPoint"));
    ASSERT_TRUE(fixture.checked("mnuInterfacesMappointDelay"));
    ASSERT_FALSE(core.action(QStringLiteral("mnuInterfacesMappointDelay"))->isEnabled());
    std::string line = "N0CALL-9>APRS,WIDE1-1:!3530.00S/09715.00W-held";
    core.processLine(line, "TNC");
    core.pushpins().flush();
    // A failed read falls back to nine placemarks, so a refused file fails this check instead of
    // passing as empty.
    EXPECT_EQ(testing::ReadWithOgr(file).value_or(std::vector<OgrPlacemark>(9)).size(), 0u);

    core.cleanupTick();
    core.pushpins().flush();
    // Here a failed read gives zero and fails the expectation of one.
    EXPECT_EQ(testing::ReadWithOgr(file).value_or(std::vector<OgrPlacemark>{}).size(), 1u);
}

TEST(KmlPushpinsFolder, AFolderThatCannotBeWrittenLeavesTheItemUncheckedWithTheReason)
{
    testing::AppFixture fixture;
    // A plain file where the folder should be: not writable whoever runs the test.
    QFile plain(fixture.dir.filePath(QStringLiteral("plain")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // The folder part of this path is a plain file, so the document can never be created there.
    const QString file = fixture.dir.filePath(QStringLiteral("plain/stations.kml"));
    fixture.settings->setValue(QStringLiteral("mappoint/kmlfile"), file);
    AppCore &core = fixture.start();
    int opened = 0;
    core.pushpins().setOpener([&](const QUrl &) {
        ++opened;
        return true;
    });

    core.action(QStringLiteral("mnuInterfacesMapPoint"))->trigger();
    EXPECT_FALSE(fixture.checked("mnuInterfacesMapPoint"));
    // The opener is never called when the document cannot be written.
    EXPECT_EQ(opened, 0);
    ASSERT_EQ(fixture.prompts.messages.size(), 1u);
    const QString message = fixture.prompts.messages.front();
    EXPECT_TRUE(message.contains(file)) << message.toStdString();
    // A message ending in ": " would mean nothing followed the path, so a reason must follow it.
    EXPECT_FALSE(message.endsWith(QStringLiteral(": "))) << "no reason given: " << message.toStdString();

    // Stations stored meanwhile leave no file behind.
    core.store().storePosition("N0CALL", 0, {1, 1, 0, -1, -1, 45000, 0}, "x", "TEST", "", 0);
    EXPECT_FALSE(QFile::exists(file));
}

} // namespace
} // namespace kepaprs
