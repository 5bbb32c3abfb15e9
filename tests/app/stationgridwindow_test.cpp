// The station table in the main window as a person meets it: which columns show and how wide, the
// header's menu of columns and its memory, and what a click, a double-click and Enter do.
#include "app/frmdetails.h"
#include "app/frmmain.h"
#include "appfixture.h"
#include "base/datenumber.h"
#include "stations/stationrow.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QStyleOptionViewItem>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace kepaprs {
namespace {

using testing::AppFixture;

// The program's main window over a core of its own, shown, with a settings store that outlives
// the window.
struct GridWindow {
    // The fixture is declared before the window, so the window is destroyed first and never
    // outlives the core and prompts it was built over.
    AppFixture fixture;
    std::unique_ptr<frmMain> window;

    // The core is started before the window is made, so the window opens over a running core.
    GridWindow()
    {
        fixture.start();
        open();
    }
    void open()
    {
        window = std::make_unique<frmMain>(*fixture.core, fixture.prompts);
        // The window is made wide enough for the grid to lay out its default columns side by side.
        window->resize(1200, 500);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    // The next run of the program: a new core on the same settings file, and a new window.
    void reopen()
    {
        // The old window is built over the old core, so it is destroyed before the fixture
        // replaces that core; the settings file is kept, which is what makes this a second run.
        window.reset();
        fixture.restart();
        open();
    }
    AppCore &core() { return *fixture.core; }
    StationGrid &grid() { return *window->vaSpread1; }
    QHeaderView &header() { return *grid().horizontalHeader(); }

    void feed(const char *text)
    {
        std::string line = text;
        // processLine takes the line as a std::string, so the literal is copied into one first.
        core().processLine(line, "TNC");
    }
    // The grid takes new rows in once a frame.
    bool rowsShown()
    {
        // Becomes true once the grid's model has as many rows as the station table; qWaitFor gives
        // up after its default timeout and answers false.
        return QTest::qWaitFor([&] { return grid().model()->rowCount() == core().table().count(); });
    }
    QModelIndex cell(std::string_view name, int column)
    {
        // The table's rows and the Col constants count from 1 and the model's indexes from 0, so a
        // station in table row 1 under ColName is model row 0, column ColName - 1.
        return grid().model()->index(core().table().FindStationRow(name) - 1, column - 1);
    }
    // The captions of the columns shown, left to right.
    QStringList shownCaptions()
    {
        QStringList captions;
        // Walking visual positions and mapping each to its logical section gives the on-screen
        // order, not the model's.
        for (int visual = 0; visual < header().count(); ++visual) {
            const int section = header().logicalIndex(visual);
            if (!header().isSectionHidden(section))
                captions << grid().model()->headerData(section, Qt::Horizontal).toString();
        }
        return captions;
    }
    // The header's menu of columns, brought up by a right-click on the header.
    QMenu *columnsMenu()
    {
        // A point five pixels inside the Name heading, halfway down the header, so the click lands
        // on a section wherever Name has been moved.
        const QPoint at(header().sectionViewportPosition(ColName - 1) + 5, header().height() / 2);
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, header().viewport()->mapToGlobal(at));
        // sendEvent delivers the right-click at once, without waiting for the event loop.
        QCoreApplication::sendEvent(header().viewport(), &click);
        auto *menu = window->findChild<QMenu *>(QStringLiteral("gridColumns"));
        // Callers assert on the result, so a missing menu fails the test there rather than here.
        EXPECT_NE(menu, nullptr);
        if (menu != nullptr) {
            EXPECT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }));
        }
        return menu;
    }
    QAction *item(QMenu &menu, const char *caption)
    {
        for (QAction *action : menu.actions())
            if (action->text() == QLatin1String(caption))
                return action;
        // A non-fatal failure, so the test goes on and reports every missing caption.
        ADD_FAILURE() << "no menu item " << caption;
        return nullptr;
    }
};

TEST(StationGridWindow, ShowsTheNameFirstAndOnlyWhatAPersonReads)
{
    GridWindow w;
    EXPECT_EQ(w.shownCaptions(),
              QStringList({"Name", "Monitor", "Track", "Latitude", "Longitude", "Altitude", "Speed",
                           "Heading", "Status", "Description", "Last Updated", "Data Source"}));
    // Only the view's order changed: the model still counts its columns from KepExplorer ID.
    EXPECT_EQ(w.grid().model()->headerData(ColName - 1, Qt::Horizontal).toString(), QStringLiteral("Name"));
    // Logical section 0 is still KepExplorer ID, although it is not among the columns shown.
    EXPECT_EQ(w.grid().model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("KepExplorer ID"));
}

// What Qt would widen each column to for the rows it holds: nothing is cut.
TEST(StationGridWindow, NamesOfNineCharactersAndTheLastUpdatedTimeShowWhole)
{
    GridWindow w;
    // UTC; an hour later in Paris, where the fixture's clock is.
    const double lateInDecember = ToDateNumber(QDateTime(QDate(2024, 12, 28), QTime(22, 58, 58)));
    // Wide letters, digits and a nine-character call with an SSID, each at the same time; the
    // longitude adds the table count over 100 so each station stored gets a position of its own.
    for (const char *name : {"VK2PBT-15", "WWWWWWWWW", "MMMMMMMMM", "0000000-0"})
        w.core().store().storePosition(
            name, 0, {-33.9, 151.0 + w.core().table().count() / 100.0, 0, 0, 0, lateInDecember, 0, '/', '>'},
            "", "TNC", name, RGB(0, 255, 0));
    ASSERT_TRUE(w.rowsShown());
    QAbstractItemView &view = w.grid();
    for (const int column : {ColName, ColLastUpdated}) {
        SCOPED_TRACE(column);
        // A size hint no wider than the column means Qt would not widen it: the text fits uncut.
        EXPECT_LE(view.sizeHintForColumn(column - 1), w.grid().columnWidth(column - 1));
    }
    const double local = ToDateNumber(QDateTime(QDate(2024, 12, 28), QTime(23, 58, 58)));
    EXPECT_EQ(w.cell("VK2PBT-15", ColLastUpdated).data().toString(),
              w.core().localTime().GeneralDate(local) + QStringLiteral(" Local"));
}

TEST(StationGridWindow, TheHeaderMenuOffersEveryColumnByItsCaptionToASpokenInterfaceToo)
{
    GridWindow w;
    QMenu *menu = w.columnsMenu();
    ASSERT_NE(menu, nullptr);
    // One menu item for each column, shown or hidden.
    ASSERT_EQ(menu->actions().size(), kColumnCount);
    QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(menu);
    ASSERT_NE(spoken, nullptr);
    ASSERT_EQ(spoken->childCount(), kColumnCount);
    // In the order the columns show, each checked when shown.
    EXPECT_EQ(spoken->child(0)->text(QAccessible::Name), QStringLiteral("Name"));
    // i is a visual position, so menu item i must match the section shown i-th and be checked
    // exactly when that section is visible.
    for (int i = 0; i < kColumnCount; ++i) {
        QAction *action = menu->actions()[i];
        const int section = w.header().logicalIndex(i);
        EXPECT_EQ(spoken->child(i)->text(QAccessible::Name), action->text());
        EXPECT_EQ(action->text(), w.grid().model()->headerData(section, Qt::Horizontal).toString());
        EXPECT_TRUE(action->isCheckable());
        EXPECT_EQ(action->isChecked(), !w.header().isSectionHidden(section)) << action->text().toStdString();
    }
    menu->close();

    // Without a mouse: the menu key in the table.
    ASSERT_TRUE(QTest::qWaitFor([menu] { return !menu->isVisible(); }));
    w.grid().setFocus();
    // A keyboard context-menu event sent to the table itself, not its header; the same QMenu
    // object found earlier must come up again.
    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(5, 5), w.grid().mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(&w.grid(), &key);
    EXPECT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }));
    menu->close();
}

TEST(StationGridWindow, AColumnShownOrHiddenFromTheHeaderMenuStaysSoInTheNextRun)
{
    GridWindow w;
    QMenu *menu = w.columnsMenu();
    ASSERT_NE(menu, nullptr);
    // Triggering a checkable item toggles it: Color goes from hidden to shown and Status from
    // shown to hidden.
    w.item(*menu, "Color")->trigger();
    w.item(*menu, "Status")->trigger();
    menu->close();
    EXPECT_FALSE(w.grid().isColumnHidden(ColColor - 1));
    EXPECT_TRUE(w.grid().isColumnHidden(ColStatus - 1));

    w.reopen();
    EXPECT_FALSE(w.grid().isColumnHidden(ColColor - 1));
    EXPECT_TRUE(w.grid().isColumnHidden(ColStatus - 1));
    EXPECT_TRUE(w.grid().isColumnHidden(ColDateSerial - 1)) << "a default the user left alone";
    // The menu found earlier belonged to the destroyed window, so the new window's menu is looked
    // up again.
    menu = w.columnsMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(w.item(*menu, "Color")->isChecked());
    EXPECT_FALSE(w.item(*menu, "Status")->isChecked());
    menu->close();
}

// Hiding every column would take the header, and the way back, with it.
TEST(StationGridWindow, TheLastColumnShownCannotBeHidden)
{
    GridWindow w;
    QMenu *menu = w.columnsMenu();
    ASSERT_NE(menu, nullptr);
    // Every column but Description is hidden through the menu, one trigger each.
    for (QAction *action : menu->actions())
        if (action->isChecked() && action->text() != QStringLiteral("Description"))
            action->trigger();
    menu->close();
    EXPECT_EQ(w.shownCaptions(), QStringList({"Description"}));
    menu = w.columnsMenu();
    ASSERT_NE(menu, nullptr);
    // Description is the only column left, so its item cannot be unchecked; Name is hidden and may
    // still be shown again.
    EXPECT_FALSE(w.item(*menu, "Description")->isEnabled());
    EXPECT_TRUE(w.item(*menu, "Name")->isEnabled());
    menu->close();
}

TEST(StationGridWindow, TheOrderAndWidthsOfTheColumnsAreKeptFromOneRunToTheNext)
{
    GridWindow w;
    // Moves Last Updated to the second position; Name, at position 0, stays where it was.
    w.header().moveSection(w.header().visualIndex(ColLastUpdated - 1), 1);
    w.header().resizeSection(ColDescription - 1, 345);
    // Closed as a user ends the run, before the window is destroyed.
    w.window->close();

    w.reopen();
    EXPECT_EQ(w.header().visualIndex(ColName - 1), 0);
    EXPECT_EQ(w.header().visualIndex(ColLastUpdated - 1), 1);
    EXPECT_EQ(w.header().sectionSize(ColDescription - 1), 345);
    // A column hidden by default stays hidden after the other changes are restored.
    EXPECT_TRUE(w.grid().isColumnHidden(ColMapPointId - 1));
}

TEST(StationGridWindow, AClickOnTheNameHeadingSortsByNameWhereverTheColumnShows)
{
    GridWindow w;
    w.feed("VK3ABC>APRS:=3749.00S/14458.00E-QTH Melbourne");
    w.feed("VK2RHR>APRS,WIDE2-1:!3352.05S/15112.78E#PHG5630 Sydney digipeater");
    // The point is taken from Name's position wherever it shows, and the same point is clicked
    // twice.
    const QPoint heading(w.header().sectionViewportPosition(ColName - 1) + 5, w.header().height() / 2);
    QTest::mouseClick(w.header().viewport(), Qt::LeftButton, {}, heading);
    // VK3ABC came first; the first click sorts by name ascending, so VK2RHR becomes row 1, and the
    // second click reverses it.
    EXPECT_EQ(w.core().table().row(1).name, "VK2RHR");
    QTest::mouseClick(w.header().viewport(), Qt::LeftButton, {}, heading);
    EXPECT_EQ(w.core().table().row(1).name, "VK3ABC");
}

// How a person reaches a station's row.
enum class Gesture { Click, DoubleClick, Enter };

// name labels the case in failure traces; column is a 1-based Col constant; opens says whether the
// station's window must come up.
struct GestureCase {
    const char *name;
    Gesture gesture;
    int column;
    bool opens;
};

bool IsCheckBox(int column)
{
    return column == ColMonitor || column == ColTrack;
}

// On the check box of a check-box cell, else in the middle of the cell.
QPoint Target(StationGrid &grid, const QModelIndex &index)
{
    // index.column() + 1 turns the model's column back into a Col constant.
    if (!IsCheckBox(index.column() + 1))
        return grid.visualRect(index).center();
    // The check box's place comes from the style, as for a drawn item with a check indicator, so
    // the click hits the box in any style.
    QStyleOptionViewItem option;
    option.initFrom(grid.viewport());
    option.rect = grid.visualRect(index);
    option.features = QStyleOptionViewItem::HasCheckIndicator;
    return grid.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &grid).center();
}

void Perform(GridWindow &w, const GestureCase &c, const QModelIndex &index)
{
    StationGrid &grid = w.grid();
    const QPoint at = Target(grid, index);
    switch (c.gesture) {
    case Gesture::Click:
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, at);
        break;
    case Gesture::DoubleClick:
        // As the window system delivers one: a click, then the second press as a double-click.
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(grid.viewport(), Qt::LeftButton, {}, at);
        break;
    case Gesture::Enter:
        // Enter acts on the current row, so the grid needs focus and the cell made current first.
        grid.setFocus();
        grid.setCurrentIndex(index);
        QTest::keyClick(&grid, Qt::Key_Return);
        break;
    }
}

TEST(StationGridWindow, OnlyADoubleClickOrEnterOpensTheStationsWindowAndOnlyOnce)
{
    // A double-click on a check box toggles the box and opens nothing; Enter is tried from a
    // column that is neither the name nor a check box.
    const GestureCase cases[] = {
        {"a click on the name", Gesture::Click, ColName, false},
        {"a click on the description", Gesture::Click, ColDescription, false},
        {"a click on the Monitor box", Gesture::Click, ColMonitor, false},
        {"a click on the Track box", Gesture::Click, ColTrack, false},
        {"a double-click on the Track box", Gesture::DoubleClick, ColTrack, false},
        {"a double-click on the name", Gesture::DoubleClick, ColName, true},
        {"a double-click on the latitude", Gesture::DoubleClick, ColLatitude, true},
        {"Enter on the current row", Gesture::Enter, ColSpeed, true},
    };
    for (const GestureCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh window for each case, so station windows left by an earlier case are not
        // counted.
        GridWindow w;
        w.feed("VK2RHR>APRS,WIDE2-1:!3352.05S/15112.78E#PHG5630 Sydney digipeater");
        w.feed("VK2XYZ-9>APRS,WIDE1-1:!3348.13S/15103.22E>045/032/A=000150 mobile");
        ASSERT_TRUE(w.rowsShown());
        // VK2RHR is selected first, so finding VK2XYZ-9 selected afterwards shows the gesture
        // moved the selection.
        w.core().mapOutput().setSelectedCallsign("VK2RHR");
        const QModelIndex index = w.cell("VK2XYZ-9", c.column);

        Perform(w, c, index);
        EXPECT_EQ(w.core().mapOutput().SelectedCallsign(), "VK2XYZ-9");
        // The model's row plus one is the same station's row in the 1-based table.
        const StationRow &station = w.core().table().row(index.row() + 1);
        if (IsCheckBox(c.column)) {
            if (c.gesture == Gesture::Click) {
                EXPECT_TRUE(c.column == ColMonitor ? station.monitor : station.track) << "ticked";
            }
        } else {
            EXPECT_TRUE(w.grid().selectionModel()->isRowSelected(index.row(), {}));
        }
        // Lets queued events run before the station windows are counted.
        QCoreApplication::processEvents();
        const auto windows = w.window->findChildren<frmDetails *>();
        if (!c.opens) {
            EXPECT_TRUE(windows.isEmpty());
            continue;
        }
        ASSERT_EQ(windows.size(), 1);
        // The space after the call rules out a title that only begins with it.
        EXPECT_TRUE(windows.front()->windowTitle().startsWith(QStringLiteral("VK2XYZ-9 ")));
        EXPECT_TRUE(windows.front()->isVisible());

        // Again, with the main window in front: the same window comes forward, no second one.
        w.window->activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == w.window.get(); }));
        // The same gesture again must bring the existing station window forward rather than make a
        // second one.
        Perform(w, c, index);
        EXPECT_EQ(w.window->findChildren<frmDetails *>().size(), 1);
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == windows.front(); }));
    }
}

} // namespace
} // namespace kepaprs
