#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <vector>

namespace kepaprs::testing {

// One row as the first layout of the position database held it: no symbol.
struct FirstLayoutRow {
    const char *callsign;
    double latitude;
    double longitude;
    double altitude;
    double speed;
    double heading;
    const char *time; // UTC, "YYYY-MM-DD HH:MM:SS.mmm"
    const char *line;
};

// Writes the position table as the first layout made it, with `rows`, into the open database `db`
// (SQLite or PostgreSQL), as an older program left it behind. With `numbered` the version table
// says 1; the first programs made none. Returns the error, or "" when all went in.
inline QString WriteFirstLayout(QSqlDatabase &db, bool numbered, const std::vector<FirstLayoutRow> &rows)
{
    const bool sqlite = db.driverName() == QStringLiteral("QSQLITE");
    QSqlQuery query(db);
    if (!query.exec(
            QStringLiteral(
                R"(CREATE TABLE "tblPositions" ("Callsign" TEXT, "lattitude" DOUBLE PRECISION,)"
                R"( "longitude" DOUBLE PRECISION, "Altitude" DOUBLE PRECISION, "Speed" DOUBLE PRECISION,)"
                R"( "heading" DOUBLE PRECISION, "Time" %1, "line" VARCHAR(50)))")
                .arg(sqlite ? QStringLiteral("TEXT") : QStringLiteral("TIMESTAMP"))))
        return query.lastError().text();
    if (numbered && (!query.exec(QStringLiteral(R"(CREATE TABLE "tblSchema" ("version" INTEGER))")) ||
                     !query.exec(QStringLiteral(R"(INSERT INTO "tblSchema" ("version") VALUES (1))"))))
        return query.lastError().text();
    if (!query.prepare(QStringLiteral(R"(INSERT INTO "tblPositions" ("Callsign", "lattitude", "longitude",)"
                                      R"( "Altitude", "Speed", "heading", "Time", "line"))"
                                      R"( VALUES (?, ?, ?, ?, ?, ?, ?, ?))")))
        return query.lastError().text();
    for (const FirstLayoutRow &row : rows) {
        int at = 0;
        for (const QVariant &value :
             {QVariant(QString::fromLatin1(row.callsign)), QVariant(row.latitude), QVariant(row.longitude),
              QVariant(row.altitude), QVariant(row.speed), QVariant(row.heading),
              QVariant(QString::fromLatin1(row.time)), QVariant(QString::fromLatin1(row.line))})
            query.bindValue(at++, value);
        if (!query.exec())
            return query.lastError().text();
    }
    return {};
}

} // namespace kepaprs::testing
