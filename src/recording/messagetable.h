#pragma once

#include <QSqlDatabase>
#include <QString>

#include <string_view>

namespace kepaprs {

// One of the user's messages as the database keeps it. Times are UTC date numbers.
struct MessageRow {
    std::string_view station;   // the user's login callsign: stations may share one database
    std::string_view peer;      // the other station; for a bulletin, its sender
    std::string_view direction; // "in", "out" or "bulletin"
    std::string_view number;    // for a bulletin, its addressee
    std::string_view text;
    std::string_view state; // "received", "waiting", "acknowledged", "rejected", "not answered"
    double utcTime = 0;
    double utcAnswered = 0; // 0: not answered
};

// The user's messages copied into the position database beside the positions: table
// "tblMessages" with "Station", "Peer", "Direction", "Number", "Text", "State" (text), "Time" and
// "Answered" (as the positions' "Time": ISO 8601 text in SQLite, a timestamp in PostgreSQL).
// Programs that know only the positions leave the table alone, so it needs no new layout number.
// The messages file stays the program's own record; the table is for the user's other tools.
QString CreateMessageTable(QSqlDatabase &db);
// False when the database would not take it; the reason is in db.lastError().
bool InsertMessage(QSqlDatabase &db, const MessageRow &row);
// The new state of a message of the user's (direction "out"), known by station, peer and number.
bool UpdateMessageState(QSqlDatabase &db, const MessageRow &row);

} // namespace kepaprs
