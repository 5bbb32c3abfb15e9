/*
 * Tests the station table as a Qt item model. One test drives reports, stores, check-box edits,
 * cell clicks, icon decay, forgetting details and clearing under QAbstractItemModelTester, and
 * catches the tester's warnings through a message handler installed for that time. The others
 * check headers and cell text, lookup among 100000 rows after sorting, and case folding of Latin-1
 * names. The table's own row() and FindStationRow count rows from 1, with 0 for no station, while
 * model indexes count rows and columns from 0, hence the "- 1" after every column constant.
 */
#include "stationsfixture.h"

#include <QAbstractItemModelTester>
#include <QColor>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kepaprs::testing {
namespace {

// The model tester reports through Qt's warnings; they are collected here for the test to read.
std::vector<std::string> g_modelWarnings;
// The handler installed before this one; debug and info messages still go to it, and it is put
// back once the tester is gone.
QtMessageHandler g_previousHandler = nullptr;

void CollectWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Any message other than debug or info is only collected and not passed on, so the tester's
    // reports land in the vector.
    if (type != QtDebugMsg && type != QtInfoMsg)
        g_modelWarnings.push_back(message.toStdString());
    else if (g_previousHandler != nullptr)
        g_previousHandler(type, context, message);
}

TEST(StationTable, StaysAConsistentModelThroughEveryChange)
{
    Stations s;
    // The vector is global, so messages left by an earlier run in the same process are dropped
    // first.
    g_modelWarnings.clear();
    g_previousHandler = qInstallMessageHandler(CollectWarnings);
    {
        // In Warning mode the tester reports a broken model as a warning instead of stopping, and
        // the block ends its life before the handler is restored.
        QAbstractItemModelTester tester(&s.table, QAbstractItemModelTester::FailureReportingMode::Warning);
        s.process("K1AAA>APRS:!4903.50N/07201.75W>088/036");
        s.process("K1BBB>APRS:!4904.50N/07201.75W-");
        s.storeAt("k1aaa", 1, 2);
        s.storeAt("K1CCC", -1, -2, RGB(128, 255, 128));
        s.table.setData(s.table.index(2, ColTrack - 1), Qt::Checked, Qt::CheckStateRole);
        s.table.setData(s.table.index(0, ColMonitor - 1), Qt::Checked, Qt::CheckStateRole);
        s.store.CellClicked(ColName, 0);
        s.store.CellClicked(ColColor, 0);
        s.store.mnuDecay()->setChecked(true);
        s.store.DecayIcons();
        s.table.row(1).detail = 3;
        s.store.forgetDetails(s.table.row(1).name);
        s.table.Clear();
        s.storeAt("K1DDD", 5, 6);
    }
    qInstallMessageHandler(g_previousHandler);
    // The streamed message is built only when the expectation fails, so front() is read only from
    // a non-empty vector.
    EXPECT_TRUE(g_modelWarnings.empty()) << g_modelWarnings.front();
    EXPECT_EQ(s.table.rowCount(), 1);
    // Clear emptied the table, so only K1DDD, stored after it, is left, and K1AAA gives 0.
    EXPECT_EQ(s.table.FindStationRow("K1AAA"), 0);
    EXPECT_EQ(s.table.FindStationRow("K1DDD"), 1);
}

TEST(StationTable, ColumnsAndCells)
{
    Stations s;
    ASSERT_EQ(s.table.columnCount(), 19);
    EXPECT_EQ(s.table.headerData(ColKepExplorerId - 1, Qt::Horizontal), "KepExplorer ID");
    EXPECT_EQ(s.table.headerData(ColName - 1, Qt::Horizontal), "Name");
    EXPECT_EQ(s.table.headerData(ColMapPointId - 1, Qt::Horizontal), "MapPoint ID");
    EXPECT_EQ(s.table.headerData(0, Qt::Vertical), 1);

    s.store.storePosition("K1ABC", 3, {-33.86, 151.2, 1e16, 0.5, 0, Stations::LocalNow(), Stations::kUtcBias},
                          "d", "TNC", "K1ABC>APRS:\xb0", RGB(1, 2, 3));
    const auto cell = [&](int column) { return s.table.data(s.table.index(0, column - 1)).toString(); };
    EXPECT_EQ(cell(ColKepExplorerId), "1");
    EXPECT_EQ(cell(ColLatitude), "-33.86");
    EXPECT_EQ(s.table.CellText(1, ColAltitude), "1E+16");
    // The grid shows altitude and speed in the units chosen.
    s.core.mnuUnitsMetric()->setChecked(true);
    EXPECT_EQ(cell(ColSpeed), "1 km/h");
    s.core.mnuUnitsImperial()->setChecked(true);
    EXPECT_EQ(cell(ColSpeed), "1 mph");
    EXPECT_EQ(cell(ColSymbolNumber), ""); // emptied once the station is on the map
    EXPECT_EQ(cell(ColDetail), "");
    // The colour as one number, red in the low byte: 1 + 2 × 256 + 3 × 65536 = 197121.
    EXPECT_EQ(cell(ColColor), "197121");
    EXPECT_EQ(cell(ColLine), QStringLiteral("K1ABC>APRS:\u00b0")); // every byte survives
    EXPECT_FALSE(s.table.data(s.table.index(0, ColMonitor - 1)).isValid());
    EXPECT_EQ(s.table.data(s.table.index(0, ColMonitor - 1), Qt::CheckStateRole), Qt::Unchecked);
    EXPECT_EQ(s.table.data(s.table.index(0, ColColor - 1), Qt::BackgroundRole).value<QColor>(),
              QColor(1, 2, 3));
}

TEST(StationTable, FindsEveryStationOfALargeTableAfterSorting)
{
    Stations s;
    constexpr int kStations = 100000;
    s.store.setStationLimit(kStations + 1);
    for (int i = 0; i < kStations; ++i)
        s.table.AddRow("n" + std::to_string(i) + "-9");
    // After two clicks the first row holds n99999-9, the greatest of the names in text order, so
    // the rows no longer stand in the order added.
    s.table.HeaderClicked(ColName);
    s.table.HeaderClicked(ColName);
    ASSERT_EQ(s.table.count(), kStations);
    EXPECT_EQ(s.table.row(1).name, "n99999-9");
    for (int i = 0; i < kStations; ++i) {
        // Upper-case names must find the lower-case rows, so lookup ignores case.
        const std::string name = "N" + std::to_string(i) + "-9";
        const std::int32_t row = s.table.FindStationRow(name);
        ASSERT_GT(row, 0) << name;
        ASSERT_EQ(s.table.row(row).name, "n" + std::to_string(i) + "-9");
    }
    EXPECT_EQ(s.table.FindStationRow("N100000-9"), 0);
    // "n1" begins many names but equals none; only whole names match.
    EXPECT_EQ(s.table.FindStationRow("n1"), 0);

    // A report of an existing station still finds its row rather than adding one.
    const std::int32_t row = s.table.FindStationRow("N500-9");
    EXPECT_EQ(s.storeAt("N500-9", 1, 2), row);
    EXPECT_EQ(s.table.count(), kStations);
    // Rows added after a sort are found as well.
    EXPECT_EQ(s.storeAt("N100000-9", 1, 2), kStations + 1);
    EXPECT_EQ(s.table.FindStationRow("n100000-9"), kStations + 1);
}

TEST(StationTable, NamesFoldLatin1LettersToo)
{
    Stations s;
    s.storeAt("\xe9tienne", 1, 2); // e acute
    EXPECT_EQ(s.table.FindStationRow("\xc9TIENNE"), 1);
    EXPECT_EQ(s.storeAt("\xc9TIENNE", 3, 4), 1);
    EXPECT_EQ(s.table.count(), 1);
}

} // namespace
} // namespace kepaprs::testing
