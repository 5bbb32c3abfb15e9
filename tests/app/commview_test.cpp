/*
 * Checks the serial settings dialog against a QSettings store kept in an INI file in a temporary
 * directory. It covers the radio buttons and their captions, the options checked from stored
 * values for the TNC or Rino mode, how clicking a mode swaps in that link's port and speed, and
 * what Ok and Cancel store. The fixture finds widgets by object name, reads the checked option of
 * a button array by its name prefix, and reads the whole store back as text. The last test opens
 * the dialog from the main window's menu items and inspects it from a timer inside its modal loop.
 */
#include "app/commview.h"
#include "app/frmmain.h"
#include "appfixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <map>

namespace kepaprs {
namespace {

class CommViewTest : public ::testing::Test {
protected:
    // Declared before store, because store's initializer uses its path. Each test therefore begins
    // with an empty store, and the store is destroyed before the directory is.
    QTemporaryDir dir;
    QSettings store{dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat};

    // Uses EXPECT_NE rather than ASSERT_NE, because gtest's ASSERT macros only work in functions
    // returning void. A missing button fails the test and returns null, which callers must allow
    // for.
    static QRadioButton *option(CommView &view, const QString &name)
    {
        auto *button = view.findChild<QRadioButton *>(name);
        EXPECT_NE(button, nullptr) << name.toStdString();
        return button;
    }
    // The caption of the checked option of an array, or nothing.
    static QString checked(CommView &view, const QString &array)
    {
        for (QRadioButton *button : view.findChildren<QRadioButton *>()) {
            if (button->objectName().startsWith(array + QLatin1Char('_')) && button->isChecked())
                return button->text();
        }
        return {};
    }
    // ASSERT_NE is allowed here because the function returns void; on failure it returns before
    // clicking.
    static void click(CommView &view, const char *button)
    {
        auto *push = view.findChild<QPushButton *>(QString::fromLatin1(button));
        ASSERT_NE(push, nullptr) << button;
        push->click();
    }
    // Syncs the store, then returns every key with its value as text, so a case can compare the
    // whole contents at once.
    std::map<QString, QString> stored()
    {
        store.sync();
        std::map<QString, QString> values;
        for (const QString &key : store.allKeys())
            values[key] = store.value(key).toString();
        return values;
    }
};

TEST_F(CommViewTest, EveryOptionWithItsAccessKey)
{
    CommView view(store);
    EXPECT_EQ(view.windowTitle(), QStringLiteral("TNC Comm Parameter Settings"));
    // The ampersand marks each option's access key, so the expected captions include it.
    const std::map<QString, QString> captions = {
        {"Mode_0", "TNC"},
        {"Mode_1", "Garmin GPS/RINO"},
        {"CommPortRdo_1", "COM&1"},
        {"CommPortRdo_2", "COM&2"},
        {"CommPortRdo_3", "COM&3"},
        {"CommPortRdo_4", "C&OM4"},
        {"BaudRateRdo_1", "12&00"},
        {"BaudRateRdo_2", "2&400"},
        {"BaudRateRdo_4", "4&800"},
        {"BaudRateRdo_8", "&9600"},
        {"BaudRateRdo_16", "1&9200"},
        {"ModemCommPortRdo_1", "COM&1"},
        {"ModemCommPortRdo_4", "C&OM4"},
        {"ModemBaudRateRdo_1", "12&00"},
        {"ModemBaudRateRdo_16", "1&9200"},
    };
    for (const auto &[name, caption] : captions) {
        if (QRadioButton *button = option(view, name)) {
            EXPECT_EQ(button->text(), caption) << name.toStdString();
        }
    }
    // 2 mode options, plus 4 ports and 5 speeds for each of the link and the modem: 2 + 2 × 9 = 20
    // buttons.
    EXPECT_EQ(view.findChildren<QRadioButton *>().size(), 2 + 2 * (4 + 5));
    EXPECT_EQ(view.findChild<QPushButton *>(QStringLiteral("OkBtn"))->text(), QStringLiteral("Ok"));
    EXPECT_EQ(view.findChild<QPushButton *>(QStringLiteral("CancelButton"))->text(),
              QStringLiteral("Cancel"));
}

TEST_F(CommViewTest, ShowsWhatIsStoredForTheMode)
{
    // The rows fix the rules. COM1 and 9600 are the defaults. Rino mode reads rino/, TNC mode
    // reads serial/, and the modem reads modem/ in either mode. A stored port of 7 shows COM4,
    // while unlisted speeds such as 300 or "4800.0" show 9600.
    const struct {
        const char *what;
        std::map<QString, QString> stored;
        int mode;
        const char *port;
        const char *speed;
        const char *modemPort;
        const char *modemSpeed;
    } cases[] = {
        {"nothing stored", {}, CommView::kTnc, "COM&1", "&9600", "COM&1", "&9600"},
        {"a stored 4800", {{"serial/speed", "4800"}}, CommView::kTnc, "COM&1", "4&800", "COM&1", "&9600"},
        {"the Rino's port in Rino mode",
         {{"rino/port", "3"}, {"serial/port", "2"}},
         CommView::kRino,
         "COM&3",
         "&9600",
         "COM&1",
         "&9600"},
        {"the TNC's port in TNC mode",
         {{"rino/port", "3"}, {"serial/port", "2"}, {"serial/speed", "19200"}, {"rino/speed", "1200"}},
         CommView::kTnc,
         "COM&2",
         "1&9200",
         "COM&1",
         "&9600"},
        {"the modem whatever the mode",
         {{"modem/port", "4"}, {"modem/speed", "2400"}, {"rino/speed", "1200"}},
         CommView::kRino,
         "COM&1",
         "12&00",
         "C&OM4",
         "2&400"},
        {"unknown values read as the defaults",
         {{"serial/port", "7"}, {"serial/speed", "300"}, {"modem/speed", "4800.0"}},
         CommView::kTnc,
         "C&OM4",
         "&9600",
         "COM&1",
         "&9600"},
    };
    for (const auto &c : cases) {
        store.clear();
        for (const auto &[key, value] : c.stored)
            store.setValue(key, value);
        CommView view(store);
        // SetMode after construction picks which link's stored values fill the upper group.
        view.SetMode(c.mode);
        EXPECT_EQ(view.mode(), c.mode) << c.what;
        EXPECT_EQ(checked(view, QStringLiteral("Mode")), c.mode == 0 ? "TNC" : "Garmin GPS/RINO") << c.what;
        EXPECT_EQ(checked(view, QStringLiteral("CommPortRdo")), QString::fromLatin1(c.port)) << c.what;
        EXPECT_EQ(checked(view, QStringLiteral("BaudRateRdo")), QString::fromLatin1(c.speed)) << c.what;
        EXPECT_EQ(checked(view, QStringLiteral("ModemCommPortRdo")), QString::fromLatin1(c.modemPort))
            << c.what;
        EXPECT_EQ(checked(view, QStringLiteral("ModemBaudRateRdo")), QString::fromLatin1(c.modemSpeed))
            << c.what;
        // Showing stores nothing.
        EXPECT_EQ(stored().size(), c.stored.size()) << c.what;
    }
}

TEST_F(CommViewTest, ClickingAModeShowsThatLinksValues)
{
    // Only the Rino link has a stored speed, so the TNC link's speed falls back to the default.
    store.setValue(QStringLiteral("serial/port"), QStringLiteral("2"));
    store.setValue(QStringLiteral("rino/port"), QStringLiteral("3"));
    store.setValue(QStringLiteral("rino/speed"), QStringLiteral("4800"));
    CommView view(store);
    EXPECT_EQ(checked(view, QStringLiteral("CommPortRdo")), QStringLiteral("COM&2"));
    option(view, QStringLiteral("Mode_1"))->click();
    EXPECT_EQ(checked(view, QStringLiteral("CommPortRdo")), QStringLiteral("COM&3"));
    EXPECT_EQ(checked(view, QStringLiteral("BaudRateRdo")), QStringLiteral("4&800"));
    // Back in TNC mode, the TNC's own values return: COM2 and the default 9600, not the 4800 shown
    // for the Rino.
    option(view, QStringLiteral("Mode_0"))->click();
    EXPECT_EQ(checked(view, QStringLiteral("CommPortRdo")), QStringLiteral("COM&2"));
    EXPECT_EQ(checked(view, QStringLiteral("BaudRateRdo")), QStringLiteral("&9600"));
}

TEST_F(CommViewTest, TheUpperGroupIsTitledForTheLinkOfTheMode)
{
    CommView view(store);
    auto *group = view.findChild<QGroupBox *>(QStringLiteral("LinkGroup"));
    ASSERT_NE(group, nullptr);
    // A new dialog starts in TNC mode.
    EXPECT_EQ(group->title(), QStringLiteral("TNC"));
    // Set by the menu item that opens the dialog, or by clicking a mode in it.
    const struct {
        const char *what;
        int mode;
        const char *click;
        const char *title;
    } cases[] = {
        {"the Rino's item", CommView::kRino, nullptr, "Rino"},
        {"the TNC's item", CommView::kTnc, nullptr, "TNC"},
        {"a click on the Rino's mode", CommView::kTnc, "Mode_1", "Rino"},
        {"a click on the TNC's mode", CommView::kRino, "Mode_0", "TNC"},
    };
    for (const auto &c : cases) {
        view.SetMode(c.mode);
        if (c.click != nullptr)
            option(view, QString::fromLatin1(c.click))->click();
        EXPECT_EQ(group->title(), QString::fromLatin1(c.title)) << c.what;
    }
}

TEST_F(CommViewTest, OkStoresTheUpperGroupForTheModeAndTheModemAlways)
{
    // Ok writes the upper group under rino/ or serial/ by the mode, and writes the modem every
    // time. Values never changed are written as the defaults "1" and "9600". A serial/port stored
    // beforehand stays as it was in Rino mode.
    const struct {
        const char *what;
        int mode;
        std::vector<const char *> clicks;
        std::map<QString, QString> expected;
    } cases[] = {
        {"Rino mode with port 3",
         CommView::kRino,
         {"CommPortRdo_3"},
         {{"serial/port", "2"},
          {"rino/port", "3"},
          {"rino/speed", "9600"},
          {"modem/port", "1"},
          {"modem/speed", "9600"}}},
        {"19200 in TNC mode",
         CommView::kTnc,
         {"BaudRateRdo_16"},
         {{"serial/port", "2"}, {"serial/speed", "19200"}, {"modem/port", "1"}, {"modem/speed", "9600"}}},
        {"the modem's 2400 in TNC mode",
         CommView::kTnc,
         {"ModemBaudRateRdo_2", "ModemCommPortRdo_4"},
         {{"serial/port", "2"}, {"serial/speed", "9600"}, {"modem/port", "4"}, {"modem/speed", "2400"}}},
        {"the modem's 2400 in Rino mode",
         CommView::kRino,
         {"ModemBaudRateRdo_2"},
         {{"serial/port", "2"},
          {"rino/port", "1"},
          {"rino/speed", "9600"},
          {"modem/port", "1"},
          {"modem/speed", "2400"}}},
    };
    for (const auto &c : cases) {
        store.clear();
        // The same starting store for every row: the TNC on COM2.
        store.setValue(QStringLiteral("serial/port"), QStringLiteral("2"));
        CommView view(store);
        view.SetMode(c.mode);
        // The clicks come after SetMode, so they change the group shown for that mode.
        for (const char *name : c.clicks)
            option(view, QString::fromLatin1(name))->click();
        click(view, "OkBtn");
        EXPECT_EQ(view.result(), QDialog::Accepted) << c.what;
        EXPECT_EQ(stored(), c.expected) << c.what;
    }
}

TEST_F(CommViewTest, CancelStoresNothing)
{
    store.setValue(QStringLiteral("serial/speed"), QStringLiteral("4800"));
    CommView view(store);
    option(view, QStringLiteral("CommPortRdo_4"))->click();
    option(view, QStringLiteral("BaudRateRdo_1"))->click();
    option(view, QStringLiteral("ModemBaudRateRdo_16"))->click();
    // Even a device typed into the combo box is dropped on Cancel.
    view.findChild<QComboBox *>(QStringLiteral("CommDevice"))->setEditText(QStringLiteral("/dev/ttyUSB3"));
    click(view, "CancelButton");
    EXPECT_EQ(view.result(), QDialog::Rejected);
    // Only the value stored before the dialog opened remains.
    EXPECT_EQ(stored(), (std::map<QString, QString>{{"serial/speed", "4800"}}));
}

TEST_F(CommViewTest, ShowsAndStoresTheDeviceOfTheChosenPort)
{
    // The device for each COM number is stored under ports/COMn.
    store.setValue(QStringLiteral("ports/COM2"), QStringLiteral("/dev/ttyUSB0"));
    CommView view(store);
    auto *device = view.findChild<QComboBox *>(QStringLiteral("CommDevice"));
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(device->isEditable());
    // With nothing stored, COM1 shows /dev/ttyS0, and COM3 shows /dev/ttyS2 further down.
    EXPECT_EQ(device->currentText(), QStringLiteral("/dev/ttyS0"));
    option(view, QStringLiteral("CommPortRdo_2"))->click();
    EXPECT_EQ(device->currentText(), QStringLiteral("/dev/ttyUSB0"));
    // What the user types for one port stays with that port while another is looked at.
    device->setEditText(QStringLiteral("tcp:127.0.0.1:8001"));
    option(view, QStringLiteral("CommPortRdo_3"))->click();
    EXPECT_EQ(device->currentText(), QStringLiteral("/dev/ttyS2"));
    device->setEditText(QStringLiteral("/dev/pts/5"));
    option(view, QStringLiteral("CommPortRdo_2"))->click();
    EXPECT_EQ(device->currentText(), QStringLiteral("tcp:127.0.0.1:8001"));
    click(view, "OkBtn");
    // Only changed devices are stored: COM1 and COM4 keep their default mapping.
    const auto values = stored();
    EXPECT_EQ(values.at(QStringLiteral("ports/COM2")), QStringLiteral("tcp:127.0.0.1:8001"));
    EXPECT_EQ(values.at(QStringLiteral("ports/COM3")), QStringLiteral("/dev/pts/5"));
    EXPECT_EQ(values.count(QStringLiteral("ports/COM1")), 0u);
    EXPECT_EQ(values.count(QStringLiteral("ports/COM4")), 0u);
    // serial/port is 2 because COM2 was the last port chosen before Ok.
    EXPECT_EQ(values.at(QStringLiteral("serial/port")), QStringLiteral("2"));
}

TEST_F(CommViewTest, ATypedDeviceSurvivesFillingTheOptionsAgain)
{
    store.setValue(QStringLiteral("serial/port"), QStringLiteral("2"));
    CommView view(store);
    auto *device = view.findChild<QComboBox *>(QStringLiteral("CommDevice"));
    ASSERT_NE(device, nullptr);
    device->setEditText(QStringLiteral("/dev/ttyUSB1"));
    // The TNC's port stays COM2, so its typed device stays in view.
    option(view, QStringLiteral("Mode_0"))->click();
    EXPECT_EQ(device->currentText(), QStringLiteral("/dev/ttyUSB1"));
    // The Rino's port is COM1 ...
    option(view, QStringLiteral("Mode_1"))->click();
    EXPECT_EQ(device->currentText(), QStringLiteral("/dev/ttyS0"));
    // ... and back on the TNC's COM2 the typed device is there again.
    option(view, QStringLiteral("Mode_0"))->click();
    EXPECT_EQ(device->currentText(), QStringLiteral("/dev/ttyUSB1"));
    click(view, "OkBtn");
    // Only COM2's device was changed, so it is the one ports/ key stored, next to the link and
    // modem values.
    EXPECT_EQ(stored(), (std::map<QString, QString>{{"serial/port", "2"},
                                                    {"serial/speed", "9600"},
                                                    {"modem/port", "1"},
                                                    {"modem/speed", "9600"},
                                                    {"ports/COM2", "/dev/ttyUSB1"}}));
}

TEST(CommViewMenus, TheMenuItemsOpenTheDialogInTheirModeAndDialupOnlyToggles)
{
    testing::AppFixture fixture;
    AppCore &core = fixture.start();
    // Set after start: the dialog reads the store each time it opens, so Rino mode shows COM3.
    fixture.settings->setValue(QStringLiteral("rino/port"), QStringLiteral("3"));
    frmMain window(core, fixture.prompts);
    const struct {
        const char *item;
        int mode;
        const char *port;
    } cases[] = {{"mnuTncCom", CommView::kTnc, "COM&1"}, {"mnuRinoCOM", CommView::kRino, "COM&3"}};
    for (const auto &c : cases) {
        int seenMode = -1;
        QString seenPort;
        // The dialog is modal: look at it from inside its own loop, then cancel it.
        QTimer::singleShot(0, &window, [&] {
            auto *view = qobject_cast<CommView *>(QApplication::activeModalWidget());
            ASSERT_NE(view, nullptr);
            seenMode = view->mode();
            for (QRadioButton *button : view->findChildren<QRadioButton *>()) {
                if (button->objectName().startsWith(QStringLiteral("CommPortRdo_")) && button->isChecked())
                    seenPort = button->text();
            }
            view->findChild<QPushButton *>(QStringLiteral("CancelButton"))->click();
        });
        // trigger() blocks until the timer's callback cancels the dialog.
        core.action(QString::fromLatin1(c.item))->trigger();
        EXPECT_EQ(seenMode, c.mode) << c.item;
        EXPECT_EQ(seenPort, QString::fromLatin1(c.port)) << c.item;
    }
    // Dialup opens no dialog: each trigger flips its checked state.
    QAction *dialup = core.action(QStringLiteral("mnuDialup"));
    EXPECT_EQ(dialup->text(), QStringLiteral("D&ial Into GPS Modem"));
    EXPECT_TRUE(dialup->isEnabled());
    EXPECT_FALSE(dialup->isChecked());
    dialup->trigger();
    EXPECT_TRUE(dialup->isChecked());
    dialup->trigger();
    EXPECT_FALSE(dialup->isChecked());
}

} // namespace
} // namespace kepaprs
