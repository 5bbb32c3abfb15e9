// The position database on a real SQLite file in a temporary folder, and on a real PostgreSQL
// server the test starts on loopback.
#include "firstpositionlayout.h"
#include "freeport.h"
#include "recording/logfile.h"
#include "recording/positiondatabase.h"
#include "scriptedprompts.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace kepaprs {
namespace {

using testing::ScriptedPrompts;

// 14 July 2024 as a date number, and one second of it.
constexpr double kDay = 45487;
constexpr double kSecond = 1.0 / 86400;

class Recorder {
public:
    explicit Recorder(const QString &name) : log(prompts, '.'), database(prompts, log)
    {
        database.setFileName(name);
    }
    bool connect()
    {
        database.mnuDatabaseConnect()->trigger();
        return database.mnuDatabaseConnect()->isChecked() && database.isConnected();
    }
    void add(const std::string &call, double time, double latitude = 35.5, double longitude = -97.25,
             std::string_view source = "TNC", std::string_view line = "N0CALL>APRS:!3530.00N/09715.00W-")
    {
        database.record({call, {latitude, longitude, 1000, 12, 270, time}, source, line});
    }

    ScriptedPrompts prompts;
    LogFile log;
    PositionDatabase database;
};

// Everything a database offers to playback, whatever is behind it.
void ExpectRecordsAndQueries(Recorder &r)
{
    const std::string quoted = "O'BRIEN-9";
    r.add("N0CALL-9", kDay + 0.5, -33.86, -151.2, "TCP Client",
          "N0CALL-9>APRS,TCPIP*,qAC,T2TEST:!3351.60S/15112.00W-a comment long enough to be cut");
    r.add(quoted, kDay + 0.5 + kSecond);
    r.add(quoted, kDay + 0.5 + kSecond); // twice in the same instant
    r.add(quoted, kDay + 0.25);
    r.add("K1ABC", kDay - 0.5); // the day before
    r.add("K1ABC", kDay + 1);   // the end of the window is not in it

    EXPECT_EQ(r.database.callsignsBetween(kDay, kDay + 1), (std::vector<std::string>{"N0CALL-9", quoted}));
    const auto pairs = r.database.callsignTimesBetween(kDay, kDay + 1);
    ASSERT_EQ(pairs.size(), 3U);
    EXPECT_EQ(pairs[0].first, quoted);
    EXPECT_NEAR(pairs[0].second, kDay + 0.25, 1e-9);
    EXPECT_EQ(pairs[2].first, quoted);

    const auto twice = r.database.recordsAt(quoted, kDay + 0.5 + kSecond);
    EXPECT_EQ(twice.size(), 2U);
    const auto one = r.database.recordsAt("N0CALL-9", kDay + 0.5);
    ASSERT_EQ(one.size(), 1U);
    const PositionRecord &record = one.front();
    EXPECT_EQ(record.callsign, "N0CALL-9");
    EXPECT_DOUBLE_EQ(record.fix.latitude, -33.86);
    EXPECT_DOUBLE_EQ(record.fix.longitude, -151.2);
    EXPECT_DOUBLE_EQ(record.fix.altitude, 1000);
    EXPECT_DOUBLE_EQ(record.fix.speed, 12);
    EXPECT_DOUBLE_EQ(record.fix.course, 270);
    EXPECT_NEAR(record.fix.utc(), kDay + 0.5, 1e-9);
    EXPECT_EQ(record.line, "TCP Client|N0CALL-9>APRS,TCPIP*,qAC,T2TEST:!3351.6");
    EXPECT_EQ(record.line.size(), PositionDatabase::kLineLength);
    EXPECT_EQ(record.fix.symbolTable, 0);
    EXPECT_EQ(record.fix.symbolCode, 0);

    const auto track = r.database.trackBetween(quoted, kDay, kDay + 1);
    ASSERT_EQ(track.size(), 3U);
    EXPECT_NEAR(track[0].fix.utc(), kDay + 0.25, 1e-9);
    EXPECT_NEAR(track[2].fix.utc(), kDay + 0.5 + kSecond, 1e-9);

    const auto latest = r.database.latestTimes();
    ASSERT_EQ(latest.size(), 3U);
    EXPECT_EQ(latest[0].first, "K1ABC");
    EXPECT_NEAR(latest[0].second, kDay + 1, 1e-9);

    // Counted per callsign in list order (two days on, apart from the records above): records
    // without a position (a zero coordinate) do not count, and a callsign heard only so stays in
    // the list with none.
    const double later = kDay + 2;
    r.add(quoted, later + 0.25);
    r.add(quoted, later + 0.25);
    r.add("N0CALL-9", later + 0.5, 0, -97.25);
    r.add("N0CALL-9", later + 0.5 + kSecond);
    r.add("W5XYZ", later + 0.75, 35.5, 0);
    EXPECT_EQ(r.database.positionCountsBetween(later, later + 1),
              (std::vector<std::pair<std::string, int>>{{"N0CALL-9", 1}, {quoted, 2}, {"W5XYZ", 0}}));
    EXPECT_EQ(r.database.positionCountsBetween(later + 0.5, later + 0.75),
              (std::vector<std::pair<std::string, int>>{{"N0CALL-9", 1}}));

    // The symbol comes back as it went in, two days further on. What no packet carries as a symbol
    // (a blank, a control character, half a symbol) is kept as none.
    const struct {
        const char *call;
        char table;
        char code;
        bool kept;
    } symbols[] = {
        {"K1CAR-9", '/', '>', true},    {"K1DIG", 'S', '#', true}, {"K1CMP", 'a', '#', true},
        {"K1ALT", '\\', 'k', true},     {"K1NONE", 0, 0, false},   {"K1BLANK", ' ', '>', false},
        {"K1CTRL", '/', '\x01', false}, {"K1HALF", '/', 0, false}, {"K1HIGH", '/', '\xe9', false},
    };
    const double symbolDay = kDay + 4;
    for (const auto &symbol : symbols)
        r.database.record(
            {symbol.call, {35.5, -97.25, 0, 0, 0, symbolDay, 0, symbol.table, symbol.code}, "TNC", "line"});
    for (const auto &symbol : symbols) {
        SCOPED_TRACE(symbol.call);
        const auto found = r.database.trackBetween(symbol.call, symbolDay, symbolDay + 1);
        ASSERT_EQ(found.size(), 1U);
        EXPECT_EQ(found[0].fix.symbolTable, symbol.kept ? symbol.table : 0);
        EXPECT_EQ(found[0].fix.symbolCode, symbol.kept ? symbol.code : 0);
    }
}

// Another program's connection to the same database, file or server.
struct OtherConnection {
    static constexpr const char *kName = "other-program";
    explicit OtherConnection(const QString &name)
    {
        const bool server = PositionDatabase::IsServerName(name);
        db = QSqlDatabase::addDatabase(server ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"),
                                       QString::fromLatin1(kName));
        if (server) {
            const QUrl url(name);
            db.setHostName(url.host());
            db.setPort(url.port());
            db.setUserName(url.userName());
            db.setDatabaseName(url.path().mid(1));
        } else {
            db.setDatabaseName(name);
        }
        db.open();
    }
    ~OtherConnection()
    {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QString::fromLatin1(kName));
    }
    QSqlDatabase db;
};

// A database an older program left behind is brought up to date in place when connecting: its rows
// stay as they were and have no symbol, new rows keep theirs, and the next program finds the
// layout up to date.
void ExpectFirstLayoutBroughtUpToDate(const QString &name, bool numbered)
{
    {
        OtherConnection older(name);
        ASSERT_TRUE(older.db.isOpen()) << older.db.lastError().text().toStdString();
        const QString error = testing::WriteFirstLayout(
            older.db, numbered,
            {{"VK2CAR-9", -33.86, 151.2, 120, 30, 90, "2024-07-14 12:00:00.000",
              "TNC|VK2CAR-9>APRS:!3351.60S/15112.00E>090/030"},
             {"K1ABC", 35.5, -97.25, 0, 0, 0, "2024-07-14 06:00:00.000", "TCP Client|K1ABC>APRS:!3530.00N"}});
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }
    {
        Recorder r(name);
        ASSERT_TRUE(r.connect()) << (r.prompts.messages.empty() ? "" : r.prompts.messages[0].toStdString());
        EXPECT_EQ(r.database.callsignsBetween(kDay, kDay + 1),
                  (std::vector<std::string>{"K1ABC", "VK2CAR-9"}));
        const auto old = r.database.recordsAt("VK2CAR-9", kDay + 0.5);
        ASSERT_EQ(old.size(), 1U);
        EXPECT_DOUBLE_EQ(old[0].fix.latitude, -33.86);
        EXPECT_DOUBLE_EQ(old[0].fix.longitude, 151.2);
        EXPECT_DOUBLE_EQ(old[0].fix.altitude, 120);
        EXPECT_DOUBLE_EQ(old[0].fix.speed, 30);
        EXPECT_DOUBLE_EQ(old[0].fix.course, 90);
        EXPECT_EQ(old[0].line, "TNC|VK2CAR-9>APRS:!3351.60S/15112.00E>090/030");
        EXPECT_EQ(old[0].fix.symbolTable, 0);
        EXPECT_EQ(old[0].fix.symbolCode, 0);
        r.database.record(
            {"VK2CAR-9", {-33.80, 151.3, 120, 30, 90, kDay + 0.75, 0, '/', '>'}, "TNC", "VK2CAR-9>APRS"});
        const auto track = r.database.trackBetween("VK2CAR-9", kDay, kDay + 1);
        ASSERT_EQ(track.size(), 2U);
        EXPECT_EQ(track[0].fix.symbolTable, 0);
        EXPECT_EQ(track[1].fix.symbolTable, '/');
        EXPECT_EQ(track[1].fix.symbolCode, '>');
    }
    {
        OtherConnection later(name);
        QSqlQuery query(later.db);
        ASSERT_TRUE(query.exec(QStringLiteral(R"(SELECT "version" FROM "tblSchema")")));
        ASSERT_TRUE(query.next());
        EXPECT_EQ(query.value(0).toInt(), PositionDatabase::kSchemaVersion);
        EXPECT_FALSE(query.next());
        ASSERT_TRUE(query.exec(QStringLiteral(
            R"(SELECT "Callsign", "SymbolTable", "SymbolCode" FROM "tblPositions" ORDER BY "Time")")));
        std::vector<std::string> rows;
        while (query.next())
            rows.push_back(
                query.value(0).toString().toStdString() + " " +
                (query.value(1).isNull() ? "null" : query.value(1).toString().toStdString()) +
                (query.value(2).isNull() ? " null" : " " + query.value(2).toString().toStdString()));
        EXPECT_EQ(rows, (std::vector<std::string>{"K1ABC null null", "VK2CAR-9 null null", "VK2CAR-9 / >"}));
    }
    // Nothing is left to do at the next connect.
    Recorder again(name);
    ASSERT_TRUE(again.connect());
    EXPECT_EQ(again.database.trackBetween("VK2CAR-9", kDay, kDay + 1).size(), 2U);
}

// The user's messages beside the positions: a new one, and one of the user's whose state changed.
void RecordMessages(Recorder &r)
{
    r.database.recordMessage({"K1ME-7", "K2YOU", "in", "12", "Hello, it's me", "received", kDay + 0.5, 0},
                             true);
    r.database.recordMessage({"K1ME-7", "K2YOU", "out", "1", "Hi back", "waiting", kDay + 0.6, 0}, true);
    r.database.recordMessage(
        {"K1ME-7", "K2YOU", "out", "1", "Hi back", "acknowledged", kDay + 0.6, kDay + 0.6 + kSecond}, false);
    r.database.commit();
}

// The messages as another program reads them, in time order; "answered" when the time is set.
std::vector<std::string> MessageRows(QSqlDatabase reader)
{
    std::vector<std::string> rows;
    QSqlQuery query(reader);
    if (!reader.open() ||
        !query.exec(QStringLiteral(R"(SELECT "Station", "Peer", "Direction", "Number", "Text",)"
                                   R"( "State", "Answered" FROM "tblMessages" ORDER BY "Time")")))
        return {"<not readable>"};
    while (query.next()) {
        std::string row;
        for (int column = 0; column < 6; ++column)
            row += query.value(column).toString().toStdString() + "|";
        rows.push_back(row + (query.value(6).isNull() ? "" : "answered"));
    }
    return rows;
}

const std::vector<std::string> kMessageRows = {"K1ME-7|K2YOU|in|12|Hello, it's me|received|",
                                               "K1ME-7|K2YOU|out|1|Hi back|acknowledged|answered"};

TEST(PositionDatabase, TheUsersMessagesAreKeptBesideThePositions)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("messages.sqlite"));
    {
        Recorder r(name);
        ASSERT_TRUE(r.connect());
        RecordMessages(r);
    }
    {
        QSqlDatabase reader = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reader"));
        reader.setDatabaseName(name);
        EXPECT_EQ(MessageRows(reader), kMessageRows);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("reader"));
}

TEST(PositionDatabase, AFileOfTheFirstLayoutIsBroughtUpToDateWithItsRowsKept)
{
    // The first programs made no version table; later ones said version 1.
    for (const bool numbered : {true, false}) {
        SCOPED_TRACE(numbered);
        QTemporaryDir dir;
        ExpectFirstLayoutBroughtUpToDate(dir.filePath(QStringLiteral("old.sqlite")), numbered);
    }
}

TEST(PositionDatabase, AMissingFileIsCreatedWithItsTableAndEveryQueryBindsItsValues)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("new.sqlite"));
    Recorder r(name);
    ASSERT_TRUE(r.connect()) << (r.prompts.messages.empty() ? "" : r.prompts.messages[0].toStdString());
    EXPECT_EQ(r.database.driverName(), QStringLiteral("QSQLITE"));
    ExpectRecordsAndQueries(r);

    // Other tools see the table, its columns and the times as the layout names them.
    r.database.commit();
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        other.setDatabaseName(name);
        ASSERT_TRUE(other.open());
        QSqlQuery query(other);
        ASSERT_TRUE(query.exec(QStringLiteral(
            R"(SELECT "Callsign", "lattitude", "heading", datetime("Time"), "line" FROM "tblPositions")"
            R"( WHERE "Callsign" = 'N0CALL-9')")));
        ASSERT_TRUE(query.next());
        EXPECT_EQ(query.value(3).toString(), QStringLiteral("2024-07-14 12:00:00"));
        ASSERT_TRUE(query.exec(QStringLiteral(R"(SELECT "version" FROM "tblSchema")")));
        ASSERT_TRUE(query.next());
        EXPECT_EQ(query.value(0).toInt(), PositionDatabase::kSchemaVersion);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
}

TEST(PositionDatabase, NothingPendingIsLostAtDisconnectOrExit)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("kept.sqlite"));
    {
        Recorder r(name);
        ASSERT_TRUE(r.connect());
        r.add("N0CALL", kDay);
        r.database.mnuDatabaseConnect()->trigger(); // disconnect
        EXPECT_FALSE(r.database.isConnected());
        ASSERT_TRUE(r.connect());
        r.add("K1ABC", kDay);
    } // exit with a transaction open
    Recorder again(name);
    ASSERT_TRUE(again.connect());
    EXPECT_EQ(again.database.callsignsBetween(kDay, kDay + 1), (std::vector<std::string>{"K1ABC", "N0CALL"}));
}

TEST(PositionDatabase, ADatabaseThatCannotBeUsedIsNamedWithTheReasonAndLeftOff)
{
    QTemporaryDir dir;
    const QString notDatabase = dir.filePath(QStringLiteral("notes.txt"));
    {
        QFile file(notDatabase);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
    }
    const QString newer = dir.filePath(QStringLiteral("newer.sqlite"));
    {
        Recorder r(newer);
        ASSERT_TRUE(r.connect());
        r.database.mnuDatabaseConnect()->trigger();
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("newer"));
        other.setDatabaseName(newer);
        ASSERT_TRUE(other.open());
        QSqlQuery(other).exec(QStringLiteral(R"(UPDATE "tblSchema" SET "version" = 99)"));
        other.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("newer"));
    for (const QString &name : {notDatabase, dir.filePath(QStringLiteral("no/such/folder/x.sqlite")), newer,
                                QStringLiteral("postgresql://nobody@127.0.0.1:1/none")}) {
        SCOPED_TRACE(name.toStdString());
        Recorder r(name);
        EXPECT_FALSE(r.connect());
        EXPECT_FALSE(r.database.mnuDatabaseConnect()->isChecked());
        ASSERT_EQ(r.prompts.messages.size(), 1U);
        EXPECT_EQ(r.prompts.kinds[0], MessageKind::Critical);
        const QString message = r.prompts.messages[0];
        EXPECT_TRUE(message.contains(
            name.startsWith(QStringLiteral("postgresql")) ? QStringLiteral("127.0.0.1") : name))
            << message.toStdString();
        EXPECT_GT(message.size(), name.size() + 30) << message.toStdString();
        r.add("N0CALL", kDay); // not connected: nothing happens
    }
}

// Another program takes the table away.
void DropTable(const QString &name)
{
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("thief"));
        other.setDatabaseName(name);
        ASSERT_TRUE(other.open());
        ASSERT_TRUE(QSqlQuery(other).exec(QStringLiteral(R"(DROP TABLE "tblPositions")")));
        other.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("thief"));
}

TEST(PositionDatabase, AFailedWriteIsLoggedAndShownOnceUntilWritingWorksAgain)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("failing.sqlite"));
    Recorder r(name);
    r.log.setFileName(dir.filePath(QStringLiteral("log.txt")));
    r.log.mnuLogOpen()->trigger();
    ASSERT_TRUE(r.connect());
    r.add("N0CALL", kDay);
    r.database.commit();
    DropTable(name);
    for (int i = 0; i < 5; ++i)
        r.add("K1ABC", kDay + i * kSecond);
    QTest::qWait(0);
    ASSERT_EQ(r.prompts.messages.size(), 1U);
    EXPECT_TRUE(r.prompts.messages[0].startsWith(QStringLiteral("Database write failed: ")))
        << r.prompts.messages[0].toStdString();

    // Connecting again makes the table anew; after a write that worked, a failure is news again.
    r.database.mnuDatabaseConnect()->trigger();
    ASSERT_TRUE(r.connect());
    r.add("K2XYZ", kDay);
    r.database.commit();
    EXPECT_EQ(r.database.callsignsBetween(kDay, kDay + 1), std::vector<std::string>{"K2XYZ"});
    DropTable(name);
    r.add("K3DEF", kDay);
    r.add("K3DEF", kDay);
    QTest::qWait(0);
    EXPECT_EQ(r.prompts.messages.size(), 2U);

    r.log.mnuLogOpen()->trigger();
    QFile log(r.log.fileName());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll().count("Database write failed"), 2);
}

// Naming a file is how a user starts a database: a new name is made at the next connect, a known
// one is used as it is, and a name in a folder that is not there is refused in words.
TEST(PositionDatabase, ANamedFileIsMadeOrUsedAndAMissingFolderIsSaidInWords)
{
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("existing.sqlite"));
    {
        Recorder r(existing);
        ASSERT_TRUE(r.connect());
        r.add("K1OLD", kDay);
    }
    const QString missingFolder = dir.filePath(QStringLiteral("no-such-folder"));
    struct Case {
        QString name;
        bool connects;
        std::vector<std::string> callsigns; // what the database holds after connecting
        QString message;
    };
    const Case cases[] = {
        {dir.filePath(QStringLiteral("kepaprs.sqlite")), true, {}, {}},
        {existing, true, {"K1OLD"}, {}},
        {missingFolder + QStringLiteral("/kepaprs.sqlite"),
         false,
         {},
         QStringLiteral("Could not open the database %1/kepaprs.sqlite: the folder \"%1\" does not exist")
             .arg(missingFolder)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        Recorder r(QStringLiteral("/elsewhere/old.sqlite"));
        r.prompts.answers = {c.name};
        r.database.mnuDatabaseFilename()->trigger();
        ASSERT_EQ(r.database.fileName(), c.name);
        EXPECT_EQ(r.connect(), c.connects);
        EXPECT_EQ(QFile::exists(c.name), c.connects);
        EXPECT_EQ(r.database.callsignsBetween(kDay, kDay + 1), c.callsigns);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(r.prompts.messages.empty());
            continue;
        }
        ASSERT_EQ(r.prompts.messages.size(), 1U);
        EXPECT_EQ(r.prompts.messages[0], c.message);
        EXPECT_EQ(r.prompts.kinds[0], MessageKind::Critical);
        EXPECT_FALSE(QFile::exists(missingFolder));
    }
}

TEST(PositionDatabase, AServerIsNamedByItsUrlThroughItsOwnItem)
{
    struct Case {
        QString answer;
        QString name; // the database's name afterwards
        bool refused;
    };
    const QString before = QStringLiteral("/data/old.sqlite");
    const Case cases[] = {
        {QStringLiteral("postgresql://kepaprs:secret@db.example.org:5433/aprs"),
         QStringLiteral("postgresql://kepaprs:secret@db.example.org:5433/aprs"), false},
        {QStringLiteral("  postgres://kepaprs@localhost/aprs "),
         QStringLiteral("postgres://kepaprs@localhost/aprs"), false},
        {QString(), before, false}, // cancelled
        {QStringLiteral("http://db.example.org/aprs"), before, true},
        {QStringLiteral("postgresql://kepaprs@db.example.org"), before, true},
        {QStringLiteral("postgresql://kepaprs@db.example.org/aprs/more"), before, true},
        {QStringLiteral("postgresql:///aprs"), before, true},
        {QStringLiteral("/home/op/kepaprs.sqlite"), before, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        Recorder r(before);
        QSignalSpy chosen(&r.database, &PositionDatabase::fileNameChosen);
        if (!c.answer.isEmpty())
            r.prompts.answers = {c.answer};
        r.database.mnuDatabaseServer()->trigger();
        // A file is no server: the user is shown the form a URL takes.
        EXPECT_EQ(r.prompts.offered.back(), QStringLiteral("postgresql://kepaprs@localhost/aprs"));
        EXPECT_EQ(r.database.fileName(), c.name);
        EXPECT_EQ(chosen.size(), c.name == before ? 0 : 1);
        if (!c.refused) {
            EXPECT_TRUE(r.prompts.messages.empty());
            continue;
        }
        ASSERT_EQ(r.prompts.messages.size(), 1U);
        EXPECT_EQ(r.prompts.messages[0], QStringLiteral("\"%1\" is no PostgreSQL URL; give it as "
                                                        "postgresql://user[:password]@host[:port]/database")
                                             .arg(c.answer.trimmed()));
        EXPECT_EQ(r.prompts.kinds[0], MessageKind::Warning);
    }

    // The server named before is offered again; the file dialog starts without it.
    const QString server = QStringLiteral("postgresql://kepaprs@db.example.org/aprs");
    Recorder r(server);
    r.database.mnuDatabaseServer()->trigger();
    r.database.mnuDatabaseFilename()->trigger();
    EXPECT_EQ(r.prompts.offered, (std::vector<QString>{server, QString()}));
    EXPECT_EQ(r.database.fileName(), server);
}

TEST(PositionDatabase, TheFileNameIsAskedForWithTheCurrentOne)
{
    Recorder r(QStringLiteral("/data/old.sqlite"));
    QSignalSpy chosen(&r.database, &PositionDatabase::fileNameChosen);
    r.prompts.answers = {QStringLiteral("/data/new.sqlite"), QString()};
    r.database.mnuDatabaseFilename()->trigger();
    EXPECT_EQ(r.prompts.questions.back(), QStringLiteral("Please enter full filename for the database"));
    EXPECT_EQ(r.prompts.offered.back(), QStringLiteral("/data/old.sqlite"));
    EXPECT_EQ(r.database.fileName(), QStringLiteral("/data/new.sqlite"));
    ASSERT_EQ(chosen.size(), 1);
    r.database.mnuDatabaseFilename()->trigger(); // cancelled
    EXPECT_EQ(r.database.fileName(), QStringLiteral("/data/new.sqlite"));
    EXPECT_EQ(chosen.size(), 1);
}

// A PostgreSQL server of the test's own, on loopback.
class PostgresServer {
public:
    PostgresServer()
    {
        port = testing::FreeTcpPort();
        if (port == 0)
            return;
        QProcess script;
        script.setProcessChannelMode(QProcess::MergedChannels);
        script.start(QStringLiteral("bash"),
                     {QStringLiteral(KEPAPRS_POSTGRES_SCRIPT), QStringLiteral("start"),
                      dir.filePath(QStringLiteral("pg")), QString::number(port)});
        script.waitForFinished(120000);
        output = script.readAll().toStdString();
        started = script.exitStatus() == QProcess::NormalExit && script.exitCode() == 0;
    }
    ~PostgresServer() { stop(); }
    QString url() const { return QStringLiteral("postgresql://kepaprs@127.0.0.1:%1/kepaprs").arg(port); }

    // Stops the server at once, as a crash would; resume() starts it again with what it held, on
    // the same port.
    void stop()
    {
        QProcess::execute(QStringLiteral("bash"),
                          {QStringLiteral(KEPAPRS_POSTGRES_SCRIPT), QStringLiteral("stop"),
                           dir.filePath(QStringLiteral("pg"))});
    }
    bool resume()
    {
        return QProcess::execute(QStringLiteral("bash"),
                                 {QStringLiteral(KEPAPRS_POSTGRES_SCRIPT), QStringLiteral("resume"),
                                  dir.filePath(QStringLiteral("pg")), QString::number(port)}) == 0;
    }

    // The callsigns of every record on the server, in time order, as another program reads them.
    std::vector<std::string> callsigns() const
    {
        std::vector<std::string> out;
        {
            QSqlDatabase reader =
                QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("reader"));
            reader.setHostName(QStringLiteral("127.0.0.1"));
            reader.setPort(port);
            reader.setUserName(QStringLiteral("kepaprs"));
            reader.setDatabaseName(QStringLiteral("kepaprs"));
            QSqlQuery query(reader);
            if (!reader.open() ||
                !query.exec(QStringLiteral(R"(SELECT "Callsign" FROM "tblPositions" ORDER BY "Time")")))
                out.emplace_back("<not readable>");
            while (query.next())
                out.push_back(query.value(0).toString().toStdString());
        }
        QSqlDatabase::removeDatabase(QStringLiteral("reader"));
        return out;
    }

    QTemporaryDir dir;
    quint16 port = 0;
    bool started = false;
    std::string output;
};

TEST(PositionDatabase, APostgresqlServerHoldsTheSameTableAndAnswersTheSameQueries)
{
    PostgresServer server;
    ASSERT_TRUE(server.started) << server.output;
    {
        Recorder r(server.url());
        ASSERT_TRUE(r.connect()) << (r.prompts.messages.empty() ? "" : r.prompts.messages[0].toStdString());
        EXPECT_EQ(r.database.driverName(), QStringLiteral("QPSQL"));
        ExpectRecordsAndQueries(r);
        RecordMessages(r);
    }
    {
        QSqlDatabase reader = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("reader"));
        reader.setHostName(QStringLiteral("127.0.0.1"));
        reader.setPort(server.port);
        reader.setUserName(QStringLiteral("kepaprs"));
        reader.setDatabaseName(QStringLiteral("kepaprs"));
        EXPECT_EQ(MessageRows(reader), kMessageRows);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("reader"));
    // A second station, naming the same server through the menu, sees what the first recorded.
    Recorder second(QStringLiteral("kepaprs.sqlite"));
    second.prompts.answers = {server.url()};
    second.database.mnuDatabaseServer()->trigger();
    ASSERT_TRUE(second.connect());
    EXPECT_EQ(second.database.driverName(), QStringLiteral("QPSQL"));
    EXPECT_EQ(second.database.callsignsBetween(kDay, kDay + 1).size(), 2U);
}

TEST(PositionDatabase, APostgresqlDatabaseOfTheFirstLayoutIsBroughtUpToDateWithItsRowsKept)
{
    PostgresServer server;
    ASSERT_TRUE(server.started) << server.output;
    ExpectFirstLayoutBroughtUpToDate(server.url(), true);
}

QByteArray LogOf(Recorder &r)
{
    QFile log(r.log.fileName());
    return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
}

TEST(PositionDatabase, RecordsMadeWhileTheServerIsAwayWaitAndArriveWhenItIsBack)
{
    PostgresServer server;
    ASSERT_TRUE(server.started) << server.output;
    std::vector<int> pauses; // before each try, as the status line is told of it
    Recorder r(server.url());
    r.log.setFileName(server.dir.filePath(QStringLiteral("log.txt")));
    r.log.mnuLogOpen()->trigger();
    r.database.setReconnectDelays(20, 80);
    QObject::connect(&r.database, &PositionDatabase::statusChanged, &r.database, [&](const QString &text) {
        if (text.startsWith(QStringLiteral("Database server away")))
            pauses.push_back(r.database.reconnectDelayMs());
    });
    ASSERT_TRUE(r.connect());
    r.add("BEFORE", kDay);
    r.database.commit();

    server.stop();
    std::vector<std::string> expected{"BEFORE"};
    for (int i = 0; i < 5; ++i) {
        expected.push_back("AWAY-" + std::to_string(i));
        r.add(expected.back(), kDay + (1 + i) * kSecond);
    }
    r.database.commit(); // finds the server gone
    EXPECT_TRUE(r.database.serverAway());
    EXPECT_FALSE(r.database.isConnected());
    EXPECT_TRUE(r.database.mnuDatabaseConnect()->isChecked());
    EXPECT_EQ(r.database.waiting(), 5U);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pauses.size() >= 5; }, 20000));
    EXPECT_EQ(std::vector<int>(pauses.begin(), pauses.begin() + 5), (std::vector<int>{20, 40, 80, 80, 80}));
    for (int i = 0; i < 3; ++i) {
        expected.push_back("LATER-" + std::to_string(i));
        r.add(expected.back(), kDay + (10 + i) * kSecond);
    }

    ASSERT_TRUE(server.resume());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !r.database.serverAway() && r.database.waiting() == 0; }, 20000));
    EXPECT_TRUE(r.database.isConnected());
    EXPECT_EQ(server.callsigns(), expected);
    // Recording goes on as before, and nothing was lost, so there is nothing to tell.
    r.add("AFTER", kDay + 20 * kSecond);
    r.database.commit();
    EXPECT_EQ(server.callsigns().size(), expected.size() + 1);
    QTest::qWait(0);
    EXPECT_TRUE(r.prompts.messages.empty()) << r.prompts.messages[0].toStdString();
    const QByteArray log = LogOf(r);
    EXPECT_EQ(log.count("Database server lost: "), 1) << log.toStdString();
    EXPECT_EQ(log.count("Database server back: writing the 8 positions that waited"), 1) << log.toStdString();
}

TEST(PositionDatabase, AFullQueueLosesTheNewestRecordsAndTellsHowManyOncePerOutage)
{
    PostgresServer server;
    ASSERT_TRUE(server.started) << server.output;
    Recorder r(server.url());
    r.log.setFileName(server.dir.filePath(QStringLiteral("log.txt")));
    r.log.mnuLogOpen()->trigger();
    r.database.setReconnectDelays(20, 40);
    ASSERT_TRUE(r.connect());

    struct Outage {
        const char *prefix;
        std::size_t limit;
        int recorded;
        bool serverReturns; // else the database is switched off while the server is away
        int lost;
        int written;
    };
    const Outage outages[] = {
        {"ONE-", 10, 25, true, 15, 10},
        {"TWO-", 3, 5, true, 2, 3},
        {"OFF-", 100, 4, false, 4, 0},
    };
    std::size_t told = 0;
    for (const Outage &outage : outages) {
        SCOPED_TRACE(outage.prefix);
        r.database.setQueueLimit(outage.limit);
        server.stop();
        for (int i = 0; i < outage.recorded; ++i) {
            r.add(outage.prefix + std::to_string(i), kDay + (told * 100 + i) * kSecond);
            if (i == 0) {
                r.database.commit();
                ASSERT_TRUE(r.database.serverAway());
            }
        }
        EXPECT_EQ(r.database.waiting(), std::min<std::size_t>(outage.limit, outage.recorded));
        if (outage.serverReturns) {
            ASSERT_TRUE(server.resume());
            ASSERT_TRUE(QTest::qWaitFor([&] { return !r.database.serverAway() && r.database.waiting() == 0; },
                                        20000));
        } else {
            r.database.mnuDatabaseConnect()->trigger();
            EXPECT_FALSE(r.database.mnuDatabaseConnect()->isChecked());
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return r.prompts.messages.size() == told + 1; }, 5000));
        ++told;
        EXPECT_TRUE(r.prompts.messages.back().contains(
            QStringLiteral(" %1 positions were not recorded while the server was away").arg(outage.lost)))
            << r.prompts.messages.back().toStdString();
        if (outage.serverReturns) {
            const auto names = server.callsigns();
            EXPECT_EQ(std::count_if(names.begin(), names.end(),
                                    [&](const std::string &name) { return name.starts_with(outage.prefix); }),
                      outage.written);
        }
    }
    QTest::qWait(0);
    EXPECT_EQ(r.prompts.messages.size(), told);
    const QByteArray log = LogOf(r);
    EXPECT_EQ(log.count("Database queue full: "), 2) << log.toStdString();
    EXPECT_EQ(log.count("positions were not recorded"), 3) << log.toStdString();
}

} // namespace
} // namespace kepaprs
