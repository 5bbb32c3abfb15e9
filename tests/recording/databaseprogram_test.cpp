// The built program started with the "database" keyword as a user starts it: what a hub client
// sends it ends up in the SQLite file, which another program can read while it records.
#include "freeport.h"
#include "hubclient.h"
#include "programrun.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

namespace kepaprs {
namespace {

TEST(DatabaseProgram, TheDatabaseKeywordRecordsWhatArrivesIntoTheFileNamedInTheSettings)
{
    const quint16 hubPort = testing::FreeTcpPort();
    ASSERT_NE(hubPort, 0);
    testing::ProgramRun program(QStringLiteral(KEPAPRS_PROGRAM));
    const QString file = program.homeFile(QStringLiteral("positions.sqlite"));
    ASSERT_TRUE(program.start(
        {{QStringLiteral("server/databasefilename"), file}, {QStringLiteral("hub/port"), hubPort}},
        {QStringLiteral("database"), QStringLiteral("hub")}));
    const auto client = testing::ConnectWhenListening(hubPort);
    ASSERT_TRUE(client);
    client->sendLine("N0CALL-9>APRS,WIDE1-1:!3530.00S/09715.00W-from a hub client");

    // Written within about a second; read here as any other program would read it.
    QSqlDatabase reader = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reader"));
    reader.setDatabaseName(file);
    const auto recorded = [&] {
        if (!reader.isOpen() && !reader.open())
            return false;
        QSqlQuery query(reader);
        return query.exec(QStringLiteral(
                   R"(SELECT "lattitude", "line" FROM "tblPositions" WHERE "Callsign" = 'N0CALL-9')")) &&
               query.next() && query.value(0).toDouble() == -35.5 &&
               query.value(1).toString().startsWith(
                   QStringLiteral("wsArray Client|N0CALL-9>APRS,WIDE1-1:!3530.0"));
    };
    EXPECT_TRUE(QTest::qWaitFor(recorded, 20000));
    reader.close();
    reader = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("reader"));
}

} // namespace
} // namespace kepaprs
