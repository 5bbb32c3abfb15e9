// Every control of every window and dialog, read through Qt's accessibility interface (what the
// accessibility bus hands a screen reader): each one showing has a name in words.
#include "app/commview.h"
#include "app/frmabout.h"
#include "app/frmdatabase.h"
#include "app/frmdetails.h"
#include "app/frmmain.h"
#include "app/frmstats.h"
#include "app/messageswindow.h"
#include "app/movewaypoint.h"
#include "app/mystation.h"
#include "app/newmessage.h"
#include "app/portsdialog.h"
#include "appfixture.h"
#include "map/kepexplorer.h"
#include "map/kepexplorerwindow.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>

namespace kepaprs {
namespace {

using testing::AppFixture;

// What a user works with: each must say what it is. Texts of labels, cells and items are their
// names already; scroll bars and panes are the toolkit's own and need none.
const std::set<QAccessible::Role> kControls = {
    QAccessible::PushButton,   QAccessible::CheckBox, QAccessible::RadioButton, QAccessible::ComboBox,
    QAccessible::EditableText, QAccessible::SpinBox,  QAccessible::Slider,      QAccessible::Table,
    QAccessible::List,         QAccessible::PageTab,  QAccessible::ButtonMenu,  QAccessible::ButtonDropDown,
    QAccessible::Tree,
};

// The controls showing below `root` that have no name, with where they are.
QStringList NamelessControls(QAccessibleInterface *root, const QString &where = {}, int depth = 0)
{
    QStringList nameless;
    if (root == nullptr || depth > 40 || root->state().invisible)
        return nameless;
    const QString name = root->text(QAccessible::Name).trimmed();
    const QString here = where + QStringLiteral(" › ") +
                         (root->object() != nullptr ? root->object()->objectName() : QString()) +
                         QStringLiteral(" (role %1)").arg(root->role());
    if (kControls.count(root->role()) != 0 && name.isEmpty())
        nameless << here;
    // A table's or list's cells are named by what they hold.
    if (root->role() == QAccessible::Table || root->role() == QAccessible::List)
        return nameless;
    for (int i = 0; i < root->childCount(); ++i)
        nameless << NamelessControls(root->child(i), here, depth + 1);
    return nameless;
}

QStringList NamelessControls(QWidget &window)
{
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    return NamelessControls(QAccessible::queryAccessibleInterface(&window), window.objectName());
}

TEST(AccessibleNames, EveryControlOfEveryWindowHasAName)
{
    AppFixture fixture;
    KepExplorer map(*fixture.settings, fixture.clock);
    fixture.core = std::make_unique<AppCore>(*fixture.settings, fixture.prompts, fixture.clock);
    AppCore &core = *fixture.core;
    core.setKepApi(&map);
    KepExplorerWindow mapWindow(map);
    frmMain window(core, fixture.prompts);
    window.setCompanion(&mapWindow);
    core.Start(QString(), QStringLiteral("kepaprs"));
    std::string line = "K2YOU>APRS:!4903.50N/07201.75W-hello";
    core.processLine(line, "TNC");
    core.messages().setIdentity("K1ME-7", false);
    line = "K2YOU>APRS::K1ME-7   :Hello{1";
    core.processLine(line, "TNC");

    const std::vector<std::pair<const char *, std::function<QWidget *()>>> windows = {
        {"main", [&] { return static_cast<QWidget *>(&window); }},
        {"map", [&] { return static_cast<QWidget *>(&mapWindow); }},
        {"information",
         [&] {
             window.OpenDetails(1, QStringLiteral("K2YOU"), true);
             return static_cast<QWidget *>(window.detailsWindow(1));
         }},
        {"messages",
         [&] {
             window.showMessages();
             return static_cast<QWidget *>(window.messagesWindow());
         }},
        {"new message",
         [&] {
             window.writeMessage(QString());
             return static_cast<QWidget *>(window.newMessageForm());
         }},
        {"my station",
         [&] {
             window.showMyStation();
             return static_cast<QWidget *>(window.myStationForm());
         }},
        {"ports", [&] { return static_cast<QWidget *>(new PortsDialog(core, &window)); }},
        {"statistics", [&] { return static_cast<QWidget *>(new frmStats(core.decoder(), &window)); }},
        {"about", [&] { return static_cast<QWidget *>(new frmAbout(fixture.prompts, &window)); }},
        {"playback",
         [&] { return static_cast<QWidget *>(new frmDatabase(core.playback(), core.localTime(), &window)); }},
        {"serial port", [&] { return static_cast<QWidget *>(new CommView(*fixture.settings, &window)); }},
        {"move waypoint",
         [&] {
             return static_cast<QWidget *>(
                 new MoveWaypoint({QStringLiteral("K2YOU")}, core.mapInteraction(), &window));
         }},
    };
    for (const auto &[what, open] : windows) {
        SCOPED_TRACE(what);
        QWidget *shown = open();
        ASSERT_NE(shown, nullptr);
        const QStringList nameless = NamelessControls(*shown);
        EXPECT_TRUE(nameless.isEmpty()) << nameless.join(QLatin1Char('\n')).toStdString();
    }
}

} // namespace
} // namespace kepaprs
