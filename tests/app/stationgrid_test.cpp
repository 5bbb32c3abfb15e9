// The station grid under a full feed: what it repaints, and when.
#include "app/stationgrid.h"
#include "app/stationgridmodel.h"
#include "app/swatchdelegate.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPaintEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace kepaprs {
namespace {

// Every region the grid's rows were painted in.
class PaintLog : public QObject {
public:
    explicit PaintLog(QWidget *viewport) { viewport->installEventFilter(this); }
    std::vector<QRegion> regions;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            regions.push_back(static_cast<QPaintEvent *>(event)->region());
        return false;
    }
};

class StationGridTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        model.setColumnCount(3);
        for (int row = 0; row < 1000; ++row)
            addRow(row);
        grid.setModel(&model);
        grid.resize(400, 300);
        grid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
        settle();
        log.regions.clear();
    }

    void addRow(int number)
    {
        model.appendRow({new QStandardItem(QStringLiteral("S%1").arg(number)),
                         new QStandardItem(QStringLiteral("0")), new QStandardItem});
    }
    // Lines arriving one after another, each in a turn of the event loop of its own and each
    // changing its station's whole row, as the station table tells it. Answers how many frames
    // that took at most.
    std::size_t report(int row, int times)
    {
        QElapsedTimer took;
        took.start();
        for (int i = 0; i < times; ++i) {
            model.item(row, 1)->setText(QString::number(i));
            emit model.dataChanged(model.index(row, 0), model.index(row, 2));
            QCoreApplication::processEvents();
        }
        return static_cast<std::size_t>(took.elapsed() / FramePacer::kFrameMs) + 2;
    }
    // Whatever was asked for is on the screen: the frame has been shown and its paint events
    // handled.
    void settle()
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !grid.framePending(); }));
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    QRect rowRect(int row) const
    {
        return QRect(0, grid.rowViewportPosition(row), grid.viewport()->width(), grid.rowHeight(row));
    }
    bool paintedWhole() const
    {
        for (const QRegion &region : log.regions)
            if (region.contains(grid.viewport()->rect()))
                return true;
        return false;
    }

    QStandardItemModel model;
    StationGrid grid;
    PaintLog log{grid.viewport()};
};

TEST_F(StationGridTest, ARowInViewIsRepaintedOncePerFrameAndOnlyThatRow)
{
    const std::size_t frames = report(2, 300);
    settle();
    ASSERT_FALSE(log.regions.empty());
    EXPECT_LE(log.regions.size(), frames) << "a repaint per line instead of per frame";
    for (const QRegion &region : log.regions)
        EXPECT_TRUE(rowRect(2).contains(region.boundingRect())) << "more than the changed row";
}

TEST_F(StationGridTest, RowsOutOfViewAreNotRepainted)
{
    report(900, 300);
    settle();
    EXPECT_TRUE(log.regions.empty());

    // Scrolled to, the row is painted as it is now.
    grid.scrollTo(model.index(900, 1));
    settle();
    bool shown = false;
    for (const QRegion &region : log.regions)
        shown = shown || region.contains(rowRect(900));
    EXPECT_TRUE(shown);
}

TEST_F(StationGridTest, RowsAddedBelowTheViewGrowTheScrollBarWithoutRepaintingTheRows)
{
    const int before = grid.verticalScrollBar()->maximum();
    for (int row = 1000; row < 1500; ++row)
        addRow(row);
    EXPECT_TRUE(QTest::qWaitFor([&] { return grid.verticalScrollBar()->maximum() > before; }));
    EXPECT_FALSE(paintedWhole());
}

TEST_F(StationGridTest, RowsAddedWhereTheyAreInViewAreShownWithinAFrame)
{
    QStandardItemModel few;
    few.setColumnCount(3);
    grid.setModel(&few);
    settle();
    log.regions.clear();
    few.appendRow({new QStandardItem(QStringLiteral("N0CALL")), new QStandardItem, new QStandardItem});
    settle();
    EXPECT_EQ(grid.rowAt(rowRect(0).center().y()), 0);
    bool shown = false;
    for (const QRegion &region : log.regions)
        shown = shown || region.contains(rowRect(0));
    EXPECT_TRUE(shown);
}

// The row numbers' width is measured once for each count of digits: it must still grow when the
// count gains one, and hold the widest number.
TEST_F(StationGridTest, TheRowNumbersWidenWithEachNewDigit)
{
    QStandardItemModel few(0, 3);
    grid.setModel(&few);
    const auto addRows = [&few](int until) {
        while (few.rowCount() < until)
            few.appendRow(
                {new QStandardItem(QStringLiteral("N0CALL")), new QStandardItem, new QStandardItem});
    };
    addRows(9);
    settle();
    const int oneDigit = grid.verticalHeader()->width();
    addRows(10);
    settle();
    const int twoDigits = grid.verticalHeader()->width();
    EXPECT_GT(twoDigits, oneDigit);
    EXPECT_GE(twoDigits, grid.verticalHeader()->fontMetrics().horizontalAdvance(QStringLiteral("10")));
    addRows(99);
    settle();
    EXPECT_EQ(grid.verticalHeader()->width(), twoDigits);
    addRows(100); // below the view: it catches up within a second
    EXPECT_TRUE(QTest::qWaitFor([&] { return grid.verticalHeader()->width() > twoDigits; }));
}

// Rows arriving in the same frame as a sort must not keep the sorted rows off the screen.
TEST_F(StationGridTest, ASortAmidNewRowsRepaintsEveryRow)
{
    addRow(1000);
    model.sort(0, Qt::DescendingOrder);
    EXPECT_TRUE(QTest::qWaitFor([&] { return paintedWhole(); }));
}

TEST(StationGridModel, RowsAddedDuringAFrameReachTheGridTogetherAtItsEnd)
{
    QStandardItemModel table(0, 2);
    StationGridModel grid(table);
    QAbstractItemModelTester tester(&grid, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy inserted(&grid, &QAbstractItemModel::rowsInserted);
    for (int row = 0; row < 50; ++row)
        table.appendRow({new QStandardItem(QStringLiteral("S%1").arg(row)), new QStandardItem});
    EXPECT_EQ(grid.rowCount(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return grid.rowCount() == 50; }));
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(grid.data(grid.index(49, 0)).toString(), QStringLiteral("S49"));

    // A cell of a row the grid shows is told at once; the check boxes write through.
    QSignalSpy changed(&grid, &QAbstractItemModel::dataChanged);
    table.item(3, 1)->setText(QStringLiteral("moved"));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.front().front().toModelIndex(), grid.index(3, 1));
    table.item(3, 1)->setCheckable(true);
    EXPECT_TRUE(grid.setData(grid.index(3, 1), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(table.item(3, 1)->checkState(), Qt::Checked);
}

TEST(StationGridModel, ASortAmidNewRowsTakesThemAlongAndTheSelectionStaysOnItsStation)
{
    QStandardItemModel table(0, 1);
    StationGridModel grid(table);
    QAbstractItemModelTester tester(&grid, QAbstractItemModelTester::FailureReportingMode::Fatal);
    for (const char *name : {"B", "D"})
        table.appendRow(new QStandardItem(QString::fromLatin1(name)));
    grid.takeInNewRows();
    QItemSelectionModel selection(&grid);
    selection.setCurrentIndex(grid.index(1, 0), QItemSelectionModel::SelectCurrent); // D
    for (const char *name : {"C", "A"})
        table.appendRow(new QStandardItem(QString::fromLatin1(name)));
    table.sort(0);
    ASSERT_EQ(grid.rowCount(), 4);
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(grid.data(grid.index(row, 0)).toString(),
                  QString(QLatin1Char(static_cast<char>('A' + row))));
    EXPECT_EQ(selection.currentIndex().row(), 3);

    table.clear();
    EXPECT_EQ(grid.rowCount(), 0);
}

// Every repaint of a colour swatch must not leave a pixmap of its own behind in the pixmap cache:
// one icon per colour, whatever repaints it.
TEST(SwatchDelegate, AColourIsDrawnFromTheSameIconEveryTime)
{
    StationGrid grid;
    const auto *delegate = qobject_cast<const SwatchDelegate *>(grid.itemDelegate());
    ASSERT_NE(delegate, nullptr);
    const QSize size(16, 16);
    const QIcon yellow = delegate->swatch(QColor(255, 255, 0), size);
    EXPECT_EQ(delegate->swatch(QColor(255, 255, 0), size).cacheKey(), yellow.cacheKey());
    EXPECT_NE(delegate->swatch(QColor(255, 255, 10), size).cacheKey(), yellow.cacheKey());
    EXPECT_EQ(yellow.pixmap(size).toImage().pixelColor(8, 8), QColor(255, 255, 0));
}

// Pacers asked at different moments of a frame show on the same beat, so the windows they
// repaint are painted together.
TEST(FramePacer, PacersAskedApartShowOnTheSameBeat)
{
    using namespace std::chrono;
    constexpr qint64 kFrame = FramePacer::kFrameMs;
    const auto phase = [] {
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() % kFrame;
    };
    const auto spinUntil = [](const auto &done) {
        while (!done())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    };
    QElapsedTimer clock;
    clock.start();
    qint64 first = -1;
    qint64 second = -1;
    FramePacer a([&] { first = clock.nsecsElapsed(); });
    FramePacer b([&] { second = clock.nsecsElapsed(); });
    for (int attempt = 0; attempt < 20; ++attempt) {
        first = -1;
        second = -1;
        // One early in a frame, the other past its middle, both before the next beat; asked
        // each a whole frame before it shows, they would show half a frame apart.
        spinUntil([&] { return phase() >= kFrame / 10 && phase() < kFrame / 5; });
        a.request();
        spinUntil([&] { return first >= 0 || phase() >= kFrame * 11 / 20; });
        if (first >= 0) // the machine stalled past the beat: another frame
            continue;
        b.request();
        ASSERT_TRUE(QTest::qWaitFor([&] { return first >= 0 && second >= 0; }));
        EXPECT_LT(std::abs(first - second), kFrame / 4 * 1'000'000)
            << "shown " << (first - second) / 1000 << " us apart";
        return;
    }
    FAIL() << "no frame without a stall to try in";
}

TEST(FramePacer, ManyRequestsInAFrameAreShownOnceAndALaterOneAgain)
{
    int shown = 0;
    FramePacer pacer([&] { ++shown; });
    for (int i = 0; i < 1000; ++i)
        pacer.request();
    EXPECT_EQ(shown, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown == 1; }));
    QTest::qWait(FramePacer::kFrameMs + 50);
    EXPECT_EQ(shown, 1);
    pacer.request();
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown == 2; }));
}

} // namespace
} // namespace kepaprs
