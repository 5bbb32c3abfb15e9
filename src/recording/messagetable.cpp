#include "recording/messagetable.h"

#include "base/datenumber.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace kepaprs {

namespace {

QString Text(std::string_view text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

QVariant Time(double utc)
{
    return utc == 0 ? QVariant(QMetaType(QMetaType::QString))
                    : QVariant(QString::fromLatin1(DateNumberText(utc)));
}

} // namespace

QString CreateMessageTable(QSqlDatabase &db)
{
    const bool sqlite = db.driverName() == QStringLiteral("QSQLITE");
    QSqlQuery query(db);
    if (!query.exec(
            QStringLiteral(R"(CREATE TABLE IF NOT EXISTS "tblMessages" ("Station" TEXT, "Peer" TEXT,)"
                           R"( "Direction" TEXT, "Number" TEXT, "Text" TEXT, "State" TEXT, "Time" %1,)"
                           R"( "Answered" %1))")
                .arg(sqlite ? QStringLiteral("TEXT") : QStringLiteral("TIMESTAMP"))) ||
        !query.exec(QStringLiteral(R"(CREATE INDEX IF NOT EXISTS "tblMessages_Station_Peer" ON "tblMessages")"
                                   R"( ("Station", "Peer"))")))
        return query.lastError().text();
    return {};
}

bool InsertMessage(QSqlDatabase &db, const MessageRow &row)
{
    QSqlQuery query(db);
    query.prepare(
        QStringLiteral(R"(INSERT INTO "tblMessages" ("Station", "Peer", "Direction", "Number", "Text",)"
                       R"( "State", "Time", "Answered") VALUES (?, ?, ?, ?, ?, ?, ?, ?))"));
    for (const std::string_view text :
         {row.station, row.peer, row.direction, row.number, row.text, row.state})
        query.addBindValue(Text(text));
    query.addBindValue(Time(row.utcTime));
    query.addBindValue(Time(row.utcAnswered));
    return query.exec();
}

bool UpdateMessageState(QSqlDatabase &db, const MessageRow &row)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral(R"(UPDATE "tblMessages" SET "State" = ?, "Answered" = ? WHERE "Station" = ?)"
                                 R"( AND "Peer" = ? AND "Number" = ? AND "Direction" = 'out')"));
    query.addBindValue(Text(row.state));
    query.addBindValue(Time(row.utcAnswered));
    for (const std::string_view text : {row.station, row.peer, row.number})
        query.addBindValue(Text(text));
    return query.exec();
}

} // namespace kepaprs
