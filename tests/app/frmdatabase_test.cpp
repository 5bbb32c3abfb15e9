// The playback form offscreen over a real SQLite file: what its labels say, where Tab and the
// arrow keys go, and what it tells of callsigns left without a track.
#include "app/frmdatabase.h"
#include "fixedclock.h"
#include "memorykepapi.h"
#include "recording/logfile.h"
#include "recording/positiondatabase.h"
#include "recordingsink.h"
#include "scriptedprompts.h"
#include "stations/localtime.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace kepaprs {
namespace {

const QDate kJuly14(2024, 7, 14);

class frmDatabaseTest : public ::testing::Test {
protected:
    frmDatabaseTest()
    {
        database.setFileName(dir.filePath(QStringLiteral("positions.sqlite")));
        database.mnuDatabaseConnect()->trigger();
        EXPECT_TRUE(database.isConnected());
    }

    void chooseDays(QDate first, QDate last)
    {
        form.Picture1[0]->setSelectedDate(first);
        form.Picture1[1]->setSelectedDate(last);
    }
    // The label of the window from `start` (local time on 14 July) to a quarter hour later.
    QString windowText(QTime start) const
    {
        const double from = ToDateNumber(QDateTime(kJuly14, start, Qt::UTC));
        return QStringLiteral("From ") + localTime.GeneralDate(from) + QStringLiteral(" to ") +
               localTime.GeneralDate(from + 1.0 / 96);
    }

    QTemporaryDir dir;
    testing::ScriptedPrompts prompts;
    testing::FixedClock clock;
    LocalTime localTime{clock};
    LogFile log{prompts, '.'};
    PositionDatabase database{prompts, log};
    MemoryKepApi kep;
    testing::RecordingSink sink;
    std::vector<std::string> &replayed = sink.lines;
    DatabasePlayback playback{database, localTime, [this] { return static_cast<KepApi *>(&kep); }, sink};
    frmDatabase form{playback, localTime};
};

TEST_F(frmDatabaseTest, TheLabelShowsTheWindowAtOnceAndDaysOutOfOrderAreNamed)
{
    // Before anything moves, the first window of the days the calendars start with.
    EXPECT_TRUE(form.Label1->text().startsWith(QStringLiteral("From "))) << form.Label1->text().toStdString();
    chooseDays(kJuly14, kJuly14);
    EXPECT_EQ(form.Label1->text(), windowText(QTime(0, 0)));
    EXPECT_EQ(form.Status->text(), QString());
    EXPECT_TRUE(replayed.empty()); // a calendar click replays nothing

    // Quarter hours the slider used to miss by seconds.
    const struct {
        int value;
        QTime start;
    } windows[] = {{1, QTime(0, 15)}, {12, QTime(3, 0)}, {65, QTime(16, 15)}, {95, QTime(23, 45)}};
    for (const auto &w : windows) {
        form.HScroll1->setValue(w.value);
        EXPECT_EQ(form.Label1->text(), windowText(w.start)) << w.value;
    }
    EXPECT_EQ(form.HScroll1->maximum(), 95);

    database.record({"F1ABC",
                     {45.5, 5.25, 0, 0, 0, ToDateNumber(QDateTime(kJuly14, QTime(8, 0), Qt::UTC))},
                     "TNC",
                     "F1ABC>APRS"});
    form.Command2->click();
    EXPECT_EQ(form.Callsigns->rowCount(), 1);

    // The end before the start: said, the stale window gone, and the list empty.
    form.Picture1[1]->setSelectedDate(kJuly14.addDays(-1));
    EXPECT_EQ(form.Label1->text(), QString());
    EXPECT_TRUE(form.Status->text().contains(QStringLiteral("end day is before the start day")))
        << form.Status->text().toStdString();
    form.Command2->click();
    EXPECT_EQ(form.Callsigns->rowCount(), 0);
    EXPECT_TRUE(form.Status->text().contains(QStringLiteral("end day is before the start day")));

    // In order again: the message goes and the window is shown.
    form.Picture1[1]->setSelectedDate(kJuly14.addDays(1));
    EXPECT_EQ(form.Status->text(), QString());
    EXPECT_TRUE(form.Label1->text().startsWith(QStringLiteral("From "))) << form.Label1->text().toStdString();
    EXPECT_EQ(form.HScroll1->maximum(), 2 * 96 - 1);
}

TEST_F(frmDatabaseTest, TabReachesTheButtonsAndTheSliderWhoseArrowKeysStepTheWindows)
{
    chooseDays(kJuly14, kJuly14);
    // A list with rows, whose cells Tab must not walk through.
    for (const char *call : {"F1ABC", "F1XYZ"})
        database.record({call,
                         {45.5, 5.25, 0, 0, 0, ToDateNumber(QDateTime(kJuly14, QTime(8, 0), Qt::UTC))},
                         "TNC",
                         "line"});
    form.Command2->click();
    ASSERT_EQ(form.Callsigns->rowCount(), 2);
    form.Callsigns->setCurrentCell(0, 0);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.Picture1[0]->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(form.Picture1[0]->isAncestorOf(form.focusWidget()) || form.focusWidget() == form.Picture1[0]);

    // Where each Tab lands, named by the form's widget that holds the focus.
    const std::vector<QWidget *> order = {form.Picture1[1], form.Callsigns, form.Command2, form.Command3,
                                          form.Command1,    form.Cur,       form.Play,     form.HScroll1};
    const auto holder = [&]() -> QWidget * {
        QWidget *focus = form.focusWidget();
        for (QWidget *widget : order)
            if (focus == widget || widget->isAncestorOf(focus))
                return widget;
        return focus;
    };
    for (QWidget *expected : order) {
        QTest::keyClick(form.focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(holder(), expected) << expected->objectName().toStdString() << " / "
                                      << (holder() ? holder()->metaObject()->className() : "none");
    }

    const QDate first = form.Picture1[0]->selectedDate();
    const QDate last = form.Picture1[1]->selectedDate();
    const struct {
        Qt::Key key;
        int value;
    } steps[] = {{Qt::Key_Right, 1},    {Qt::Key_Right, 2}, {Qt::Key_PageUp, 14}, {Qt::Key_Left, 13},
                 {Qt::Key_PageDown, 1}, {Qt::Key_Home, 0},  {Qt::Key_End, 95}};
    for (const auto &s : steps) {
        QTest::keyClick(form.HScroll1, s.key);
        EXPECT_EQ(form.HScroll1->value(), s.value) << s.key;
    }
    EXPECT_EQ(form.Label1->text(), windowText(QTime(23, 45)));
    EXPECT_EQ(form.Picture1[0]->selectedDate(), first);
    EXPECT_EQ(form.Picture1[1]->selectedDate(), last);
}

TEST_F(frmDatabaseTest, TrackingSaysHowManyCallsignsWereLeftOut)
{
    chooseDays(kJuly14, kJuly14);
    const double morning = ToDateNumber(QDateTime(kJuly14, QTime(8, 0), Qt::UTC));
    for (int i = 0; i < 80; ++i) {
        char call[8];
        std::snprintf(call, sizeof call, "A%02d", i);
        database.record({call, {45.5, 5.25, 0, 0, 0, morning}, "TNC", "line"});
    }
    form.Command1->click();
    EXPECT_EQ(form.Status->text(),
              QStringLiteral("5 callsigns left out: only the 75 with the most positions are tracked"));

    form.Command2->click();
    for (int row = 0; row < 77; ++row)
        form.Callsigns->item(row, 1)->setCheckState(Qt::Checked);
    form.Command3->click();
    EXPECT_EQ(form.Status->text(), QStringLiteral("2 ticked callsigns left out: there are 75 tracks"));
    form.Callsigns->item(0, 1)->setCheckState(Qt::Unchecked);
    form.Callsigns->item(1, 1)->setCheckState(Qt::Unchecked);
    form.Command3->click();
    EXPECT_EQ(form.Status->text(), QString());
}

} // namespace
} // namespace kepaprs
