// The program's dialogs as a user meets them, offscreen: message boxes over the main window with
// the icon of their kind, the messages of start-up waiting for that window, and the database's
// file dialog taking a file that is not there yet.
#include "app/frmmain.h"
#include "app/widgetprompts.h"
#include "appfixture.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <vector>

namespace kepaprs {
namespace {

using testing::AppFixture;

// Answers every message box and file dialog that comes up, as a user does, and keeps what each
// box showed. A file dialog is accepted with what it offers; one still open after that refused
// the name, and is cancelled.
class DialogWatcher : public QObject {
public:
    struct Box {
        QString text;
        QMessageBox::Icon icon;
        QWidget *parent;
        bool parentVisible;
    };

    DialogWatcher()
    {
        connect(&m_timer, &QTimer::timeout, this, &DialogWatcher::look);
        m_timer.start(5);
    }

    std::vector<Box> boxes;
    int fileDialogs = 0;

private:
    void look()
    {
        bool boxSeen = false;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(widget);
            if (box == nullptr || !box->isVisible())
                continue;
            QWidget *parent = box->parentWidget();
            boxes.push_back({box->text(), box->icon(), parent, parent != nullptr && parent->isVisible()});
            box->done(QMessageBox::Ok);
            boxSeen = true;
        }
        if (boxSeen)
            return;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QFileDialog *>(widget);
            if (dialog == nullptr || !dialog->isVisible())
                continue;
            if (dialog == m_answered) {
                dialog->reject();
                continue;
            }
            m_answered = dialog;
            ++fileDialogs;
            // As the dialog's own button does, so the file dialog's checks run; from the event loop,
            // not from inside this tick, so the watcher keeps looking while a box it raises is up.
            QMetaObject::invokeMethod(
                dialog, [dialog] { static_cast<QDialog *>(dialog)->accept(); }, Qt::QueuedConnection);
        }
    }

    QTimer m_timer;
    QPointer<QFileDialog> m_answered;
};

TEST(WidgetPrompts, MessagesWaitForTheWindowAndShowTheIconOfTheirKind)
{
    QWidget window;
    WidgetPrompts prompts;
    prompts.setParentWidget(&window);
    DialogWatcher watcher;
    const std::pair<const char *, MessageKind> given[] = {
        {"news", MessageKind::Information},
        {"look into this", MessageKind::Warning},
        {"not done", MessageKind::Critical},
    };
    for (const auto &[text, kind] : given)
        prompts.MsgBox(QString::fromLatin1(text), kind);
    // A box that came up at once would have been answered inside MsgBox.
    EXPECT_TRUE(watcher.boxes.empty()) << "a message box came up before its window";

    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return watcher.boxes.size() >= 3; }));
    const QMessageBox::Icon icons[] = {QMessageBox::Information, QMessageBox::Warning, QMessageBox::Critical};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(given[i].first);
        EXPECT_EQ(watcher.boxes[i].text, QString::fromLatin1(given[i].first));
        EXPECT_EQ(watcher.boxes[i].icon, icons[i]);
        EXPECT_EQ(watcher.boxes[i].parent, &window);
        EXPECT_TRUE(watcher.boxes[i].parentVisible);
    }

    // Once the window is there, a message comes up at once, also while it is hidden on the way out.
    window.hide();
    prompts.MsgBox(QStringLiteral("at once"));
    ASSERT_EQ(watcher.boxes.size(), 4U);
    EXPECT_EQ(watcher.boxes[3].text, QStringLiteral("at once"));
    EXPECT_EQ(watcher.boxes[3].icon, QMessageBox::Information);
}

// As the program starts: the core's start-up runs before the main window is shown.
TEST(WidgetPrompts, AStateFileThatCannotBeReadAtStartIsSaidOverTheShownWindowAsAWarning)
{
    AppFixture fixture;
    const QString state = fixture.dir.filePath(QStringLiteral("never-saved.txt"));
    fixture.settings->setValue(QStringLiteral("server/savestatefilename"), state);
    WidgetPrompts prompts;
    AppCore core(*fixture.settings, prompts, fixture.clock);
    frmMain window(core, prompts);
    prompts.setParentWidget(&window);
    DialogWatcher watcher;

    core.Start(QStringLiteral("stateload autosave"), QStringLiteral("kepaprs"));
    EXPECT_TRUE(watcher.boxes.empty()) << "a message box came up before the main window";
    // Start-up went on to the keywords after the failed load.
    EXPECT_TRUE(core.action(QStringLiteral("mnuStateAutoSave"))->isChecked());

    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watcher.boxes.empty(); }));
    ASSERT_EQ(watcher.boxes.size(), 1U);
    EXPECT_TRUE(
        watcher.boxes[0].text.startsWith(QStringLiteral("The state file \"%1\" cannot be read: ").arg(state)))
        << watcher.boxes[0].text.toStdString();
    EXPECT_EQ(watcher.boxes[0].icon, QMessageBox::Warning);
    EXPECT_EQ(watcher.boxes[0].parent, &window);
    EXPECT_TRUE(watcher.boxes[0].parentVisible);
}

TEST(WidgetPrompts, TheDatabaseFileDialogTakesANewFileAndAnExistingDatabaseWithoutAQuestion)
{
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    AppFixture fixture;
    const QString database = fixture.dir.filePath(QStringLiteral("kepaprs.sqlite"));
    fixture.settings->setValue(QStringLiteral("server/databasefilename"), database);
    WidgetPrompts prompts;
    AppCore core(*fixture.settings, prompts, fixture.clock);
    frmMain window(core, prompts);
    prompts.setParentWidget(&window);
    core.Start({}, QStringLiteral("kepaprs"));
    window.show();
    DialogWatcher watcher;

    // First the suggested file, which is not there yet; then the same file, now a database.
    for (const bool exists : {false, true}) {
        SCOPED_TRACE(exists ? "existing database" : "new file");
        ASSERT_EQ(QFile::exists(database), exists);
        const int dialogs = watcher.fileDialogs;
        core.action(QStringLiteral("mnuDatabaseFilename"))->trigger();
        EXPECT_EQ(watcher.fileDialogs, dialogs + 1);
        EXPECT_TRUE(watcher.boxes.empty()) << watcher.boxes.front().text.toStdString();
        EXPECT_EQ(core.databaseFileName(), database);
        EXPECT_EQ(fixture.settings->value(QStringLiteral("server/databasefilename")).toString(), database);

        QAction *connect = core.action(QStringLiteral("mnuDatabaseConnect"));
        connect->trigger();
        EXPECT_TRUE(connect->isChecked());
        EXPECT_TRUE(core.database().isConnected());
        std::string line = exists ? "K1TWO>APRS:!4904.50N/07201.75W-" : "K1ONE>APRS:!4903.50N/07201.75W-";
        core.processLine(line, "TNC");
        connect->trigger();
        EXPECT_TRUE(QFile::exists(database));
    }
    // The database was used both times, never replaced.
    core.action(QStringLiteral("mnuDatabaseConnect"))->trigger();
    const auto latest = core.database().latestTimes();
    ASSERT_EQ(latest.size(), 2U);
    EXPECT_EQ(latest[0].first, "K1ONE");
    EXPECT_EQ(latest[1].first, "K1TWO");
}

} // namespace
} // namespace kepaprs
