// What a screen reader hears of the built program: started as a user starts it, on an X server and
// a D-Bus session of its own, driven by real keys through the server, and read through the
// accessibility bus alone.
#include "atspireader.h"
#include "freeport.h"
#include "hubclient.h"
#include "programrun.h"
#include "sessionbus.h"
#include "xserver.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <set>

namespace kepaprs {
namespace {

using testing::AtspiObject;
using testing::AtspiState;

// Long enough for a loaded machine to start a program and its bus; only a fault waits it out.
constexpr int kWaitMs = 30000;

QByteArray ReadAll(const QString &name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ScreenReader : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QStringList missing = testing::XServer::missingTools() + testing::SessionBus::missingTools();
        if (!missing.isEmpty())
            GTEST_SKIP() << "missing " << missing.join(QStringLiteral(", ")).toStdString();
        x.emplace();
        ASSERT_TRUE(x->running()) << x->error().toStdString();
        bus.emplace(x->display());
        ASSERT_TRUE(bus->running()) << bus->error().toStdString();
        // The reader comes first, as a screen reader started at login does: it starts the
        // accessibility bus, which the program then finds there and registers on.
        reader.emplace(bus->address());
        ASSERT_TRUE(reader->connected()) << reader->error().toStdString();
        program.setEnvironment(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        program.setEnvironment(QStringLiteral("DISPLAY"), x->display());
        program.setEnvironment(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus->address());
        // Without an assistive technology switched on in the desktop's settings, Qt leaves the
        // bus alone unless told to serve it.
        program.setEnvironment(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        program.unsetEnvironment(QStringLiteral("AT_SPI_BUS_ADDRESS"));
    }

    // Runs xdotool on the test's X server; its output, or nothing when it failed.
    std::optional<QString> xdotool(const QStringList &arguments)
    {
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), x->display());
        tool.setProcessEnvironment(environment);
        tool.start(QStringLiteral("xdotool"), arguments);
        if (!tool.waitForFinished(kWaitMs) || tool.exitStatus() != QProcess::NormalExit ||
            tool.exitCode() != 0)
            return std::nullopt;
        return QString::fromLatin1(tool.readAllStandardOutput());
    }

    // The first object below `root` with this name and role, once there is one.
    std::optional<AtspiObject> awaitObject(const testing::AtspiNode &root, const QString &name,
                                           const QString &role)
    {
        std::optional<AtspiObject> found;
        (void)QTest::qWaitFor(
            [&] {
                const std::vector<AtspiObject> objects = reader->find(root, name, role);
                if (!objects.empty())
                    found = objects.front();
                return found.has_value();
            },
            kWaitMs);
        return found;
    }

    // The program on the accessibility bus, once it is there.
    std::optional<AtspiObject> awaitApplication()
    {
        std::optional<AtspiObject> application;
        (void)QTest::qWaitFor(
            [&] {
                application = reader->application(QStringLiteral("KepAPRS"));
                return application.has_value();
            },
            kWaitMs);
        return application;
    }

    // Whether the object comes to be in this state.
    bool awaitState(const testing::AtspiNode &node, AtspiState state)
    {
        return QTest::qWaitFor([&] { return reader->describe(node).has(state); }, kWaitMs);
    }

    std::string applicationNames()
    {
        QStringList names;
        for (const AtspiObject &application : reader->applications())
            names << application.name;
        return ("applications on the bus: " + names.join(QStringLiteral(", ")) + "; " + reader->error())
            .toStdString();
    }

    // Declared before the program, so the program ends before its bus and its display.
    std::optional<testing::XServer> x;
    std::optional<testing::SessionBus> bus;
    std::optional<testing::AtspiReader> reader;
    testing::ProgramRun program{QStringLiteral(KEPAPRS_PROGRAM)};
};

TEST_F(ScreenReader, CtrlFACallsignAndEnterOpenTheStationsWindowWhoseFieldsAreReadOneByOne)
{
    const quint16 hubPort = testing::FreeTcpPort();
    ASSERT_NE(hubPort, 0);
    const QString log = program.homeFile(QStringLiteral("kepaprs-log.txt"));
    ASSERT_TRUE(program.start({{QStringLiteral("hub/port"), hubPort},
                               {QStringLiteral("server/logfilename"), log},
                               {QStringLiteral("units/system"), QStringLiteral("metric")}},
                              {QStringLiteral("hub"), QStringLiteral("log")}));

    // The program, its main window and the Find box in it, as the reader finds them on the bus.
    const std::optional<AtspiObject> application = awaitApplication();
    ASSERT_TRUE(application) << applicationNames();
    const std::optional<AtspiObject> main =
        awaitObject(application->node, QStringLiteral("KepAPRS"), QStringLiteral("frame"));
    ASSERT_TRUE(main) << reader->outline(application->node).toStdString();
    const std::optional<AtspiObject> find = awaitObject(main->node, QStringLiteral("Find station"), {});
    ASSERT_TRUE(find) << reader->outline(main->node).toStdString();
    EXPECT_EQ(find->role, QStringLiteral("text"));

    // A weather station reports, then says how it is.
    const auto client = testing::ConnectWhenListening(hubPort);
    ASSERT_TRUE(client);
    client->sendLine("K1WX>APRS,WIDE1-1*,qAR,N0CALL-10:!4903.50N/07201.75W_220/004g005t077Hilltop weather");
    client->sendLine("K1WX>APRS:>Generator on");
    ASSERT_TRUE(client->socket.waitForBytesWritten(10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ReadAll(log).contains("Generator on"); }, kWaitMs))
        << ReadAll(log).toStdString();

    // The user brings the main window forward, presses Ctrl+F, types the first letters of the
    // callsign and Enter. Each step is waited for as the reader hears it.
    const std::optional<QString> windows = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                    QStringLiteral("--name"), QStringLiteral("^KepAPRS$")});
    ASSERT_TRUE(windows && !windows->isEmpty());
    const QString mainWindow = windows->section(QLatin1Char('\n'), 0, 0);
    ASSERT_TRUE(xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), mainWindow}));
    ASSERT_TRUE(awaitState(main->node, AtspiState::Active)) << "the main window never became active";
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+f")}));
    ASSERT_TRUE(awaitState(find->node, AtspiState::Focused))
        << "Ctrl+F did not put the focus in the Find box";
    ASSERT_TRUE(xdotool({QStringLiteral("type"), QStringLiteral("K1W")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return reader->text(find->node) == QStringLiteral("K1W"); }, kWaitMs))
        << "the Find box reads \"" << reader->text(find->node).value_or(QString()).toStdString() << '"';
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));

    // The station's window opens, its name first.
    std::optional<AtspiObject> details;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            details = reader->window(QStringLiteral("K1WX"));
            return details && details->has(AtspiState::Showing);
        },
        kWaitMs))
        << reader->outline(application->node).toStdString();

    // Each value is a field of its own, named by its label, and reads what the station sent.
    const std::vector<std::pair<QString, QString>> heard = {
        {QStringLiteral("Comment"), QStringLiteral("Hilltop weather")},
        {QStringLiteral("Status"), QStringLiteral("Generator on")},
        {QStringLiteral("Path"), QStringLiteral("WIDE1-1*")},
        {QStringLiteral("Temperature"), QStringLiteral("25 °C")},
    };
    std::set<QString> paths;
    for (const auto &[label, value] : heard) {
        SCOPED_TRACE(label.toStdString());
        const std::optional<AtspiObject> field = awaitObject(details->node, label, QStringLiteral("text"));
        ASSERT_TRUE(field) << reader->outline(details->node).toStdString();
        EXPECT_TRUE(field->has(AtspiState::Showing));
        paths.insert(field->node.path);
        std::optional<QString> said;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                said = reader->text(field->node);
                return said == value;
            },
            kWaitMs))
            << "reads \"" << said.value_or(QStringLiteral("(no text)")).toStdString() << "\", expected \""
            << value.toStdString() << '"';
    }
    EXPECT_EQ(paths.size(), heard.size());

    // What the station did not send is not there to be read: a reader skips what is not showing.
    for (const AtspiObject &unsent :
         reader->find(details->node, QStringLiteral("Altitude"), QStringLiteral("text")))
        EXPECT_FALSE(unsent.has(AtspiState::Showing));
}

// Every control a user meets in the main window and the map window says what it is.
TEST_F(ScreenReader, NoControlOfTheMainAndMapWindowsIsNameless)
{
    ASSERT_TRUE(program.start({}, {}));
    const std::optional<AtspiObject> application = awaitApplication();
    ASSERT_TRUE(application) << applicationNames();
    const std::set<QString> controls = {
        QStringLiteral("push button"),  QStringLiteral("toggle button"), QStringLiteral("check box"),
        QStringLiteral("radio button"), QStringLiteral("combo box"),     QStringLiteral("text"),
        QStringLiteral("spin button"),  QStringLiteral("slider"),        QStringLiteral("table"),
        QStringLiteral("list"),         QStringLiteral("page tab"),      QStringLiteral("tree")};
    for (const QString &title : {QStringLiteral("KepAPRS"), QStringLiteral("KepExplorer")}) {
        SCOPED_TRACE(title.toStdString());
        const std::optional<AtspiObject> frame =
            awaitObject(application->node, title, QStringLiteral("frame"));
        ASSERT_TRUE(frame) << reader->outline(application->node).toStdString();
        ASSERT_TRUE(awaitState(frame->node, AtspiState::Showing));
        QStringList nameless;
        // A table's cells are named by what they hold: below a table nothing is asked.
        int insideTableAt = -1;
        for (const AtspiObject &object : reader->walk(frame->node)) {
            if (insideTableAt >= 0 && object.depth > insideTableAt)
                continue;
            insideTableAt = object.role == QStringLiteral("table") ? object.depth : -1;
            if (object.has(AtspiState::Showing) && controls.count(object.role) != 0 &&
                object.name.trimmed().isEmpty())
                nameless << object.role + QStringLiteral(" at ") + object.node.path;
        }
        EXPECT_EQ(nameless, QStringList()) << reader->outline(frame->node).toStdString();
    }
}

} // namespace
} // namespace kepaprs
