#pragma once

#include "base/positionfix.h"
#include "recording/messagetable.h"

#include <QAction>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QTimer>

#include <cstddef>
#include <deque>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kepaprs {

class LogFile;
class Prompts;

// One recorded position.
struct PositionRecord {
    std::string callsign;
    // Its time is UTC (zone 0); its symbol is 0 for records made before symbols were kept and for
    // stations without one.
    PositionFix fix;
    std::string line; // data-source label, "|", the line as received; at most 50 characters
};

// One position to record, as the station table has just stored it; it is recorded at the fix's
// UTC time.
struct PositionReport {
    std::string_view callsign;
    PositionFix fix;
    std::string_view source;
    std::string_view rawLine; // as received
};

// The positions the program has stored, kept in a database for playback: a SQLite file, or a
// PostgreSQL server when the name is a URL (postgresql://user[:password]@host[:port]/database),
// so that several receiving stations can record into one database.
//
// Layout: table "tblPositions" with "Callsign" (text), "lattitude", "longitude", "Altitude",
// "Speed", "heading" (double), "Time" (UTC; in SQLite ISO 8601 text "YYYY-MM-DD HH:MM:SS.mmm",
// which sorts in time order and reads as a date-time in other tools; in PostgreSQL a timestamp),
// "line" (text), "SymbolTable" and "SymbolCode" (one character each, empty in records made before
// the second layout). Indexes on ("Callsign", "Time") and ("Time"). Table "tblSchema" holds the
// layout's version number; connecting brings an older database up to date in place, one version
// at a time, and refuses a newer one.
//
// Records are written in transactions of up to a second, so recording never holds up the program;
// every value is bound, never pasted into the query text. `mnuDatabaseConnect` is the switch.
//
// A server can go away (a restart, a network fault) for longer than a station stays quiet. Records
// for a server therefore wait in memory until their transaction is committed; while the server is
// away they keep waiting, up to queueLimit() of them, and the connection is tried again after a
// pause that doubles from a second to a minute. What waited is written once the server is back.
// Records that found the queue full are counted and the count told once when the queue is empty
// again (or the database is switched off). A SQLite file does not go away: its records go straight
// into the open transaction.
class PositionDatabase : public QObject {
    Q_OBJECT
public:
    static constexpr int kSchemaVersion = 2;
    static constexpr std::size_t kLineLength = 50;
    static constexpr int kCommitIntervalMs = 1000;
    static constexpr std::size_t kQueueLimit = 100000;
    static constexpr int kFirstRetryMs = 1000;
    static constexpr int kLongestRetryMs = 60000;

    PositionDatabase(Prompts &prompts, LogFile &log, QObject *parent = nullptr);
    // Commits what is pending: nothing recorded is lost at exit.
    ~PositionDatabase() override;

    // Names a SQLite file, new or existing; an existing one is used, never replaced.
    QAction *mnuDatabaseFilename() { return &m_filenameAction; }
    // Names a PostgreSQL server by its URL.
    QAction *mnuDatabaseServer() { return &m_serverAction; }
    QAction *mnuDatabaseConnect() { return &m_connectAction; }

    QString fileName() const { return m_fileName; }
    // Takes effect at the next connect.
    void setFileName(const QString &name) { m_fileName = name; }
    bool isConnected() const { return m_db.isOpen(); }
    // "QSQLITE" or "QPSQL" while connected.
    QString driverName() const { return m_db.driverName(); }
    // Whether a database name is a server's URL rather than a file name.
    static bool IsServerName(const QString &name);

    // How many records may wait for a server that went away; those beyond are lost and counted.
    void setQueueLimit(std::size_t records) { m_queueLimit = records; }
    std::size_t queueLimit() const { return m_queueLimit; }
    // The pause before the first try to reach a server that went away, and the longest it grows to.
    void setReconnectDelays(int firstMs, int longestMs);
    // The pause before the next try while the server is away.
    int reconnectDelayMs() const { return m_retryDelayMs; }
    // Records held in memory for a server, not yet committed.
    std::size_t waiting() const { return m_queue.size(); }
    bool serverAway() const { return m_serverAway; }

    // Appends one position (while connected).
    void record(const PositionReport &position);
    // Copies one of the user's messages in, or its new state (while connected and the server is
    // there; the messages file keeps them all the same).
    void recordMessage(const MessageRow &row, bool isNew);
    // Writes out the records of the open transaction, or those waiting for the server while it is
    // there.
    void commit();

    // Playback. Windows include their start and exclude their end (UTC date numbers).
    std::vector<std::string> callsignsBetween(double start, double end);
    std::vector<std::pair<std::string, double>> callsignTimesBetween(double start, double end);
    // Each callsign of callsignsBetween, in its order, with how many of its records hold a position
    // (both coordinates other than zero).
    std::vector<std::pair<std::string, int>> positionCountsBetween(double start, double end);
    std::vector<PositionRecord> recordsAt(std::string_view callsign, double time);
    std::vector<PositionRecord> trackBetween(std::string_view callsign, double start, double end);
    // Every callsign with the time of its newest record.
    std::vector<std::pair<std::string, double>> latestTimes();

signals:
    // The user chose a new name; the settings store keeps it.
    void fileNameChosen(const QString &name);
    // What the user should know about the link to a database server, for the status line.
    void statusChanged(const QString &text);

private:
    void chooseFileName();
    void chooseServer();
    void useName(const QString &name);
    void switchConnection(bool on);
    bool connectDatabase();
    void disconnectDatabase();
    // Creates what is missing; the reason when the database cannot be used.
    QString prepareSchema();
    // Brings the layout from `version` up to kSchemaVersion.
    QString migrate(int version);
    QString addSymbolColumns();
    QVariant timeValue(double dateNumber) const;
    double timeOf(const QVariant &value) const;
    void writeFailed(const QString &reason);
    // The record as it is written: "line" made of the source and the line, cut to its length.
    static void Fill(PositionRecord &record, const PositionReport &position);
    void bindInsert(const PositionRecord &record);
    void enqueue(const PositionReport &position);
    // Writes the oldest waiting records in one transaction; false when the server has gone away.
    bool writeBatch();
    void writeQueueStep();
    void serverLost(const QString &reason);
    void reconnect();
    // The server is back and everything that waited is written, or the database is switched off.
    void endOutage();
    void tell(const QString &text, bool message);
    QString awayStatus() const;
    // A query of playback, run on what has been recorded so far; none when not connected or it failed.
    std::optional<QSqlQuery> select(const QString &text, std::initializer_list<QVariant> values);
    static QVariant callsignValue(std::string_view callsign);
    std::vector<PositionRecord> records(std::optional<QSqlQuery> query) const;
    std::vector<std::pair<std::string, double>> callsignTimes(std::optional<QSqlQuery> query) const;

    Prompts &m_prompts;
    LogFile &m_log;
    QString m_fileName;
    QString m_connectionName;
    QSqlDatabase m_db;
    std::unique_ptr<QSqlQuery> m_insert; // prepared while connected
    QAction m_filenameAction;
    QAction m_serverAction;
    QAction m_connectAction;
    QTimer m_commitTimer;
    bool m_inTransaction = false;
    bool m_lastWriteOk = true;
    PositionRecord m_record; // the record being written, its texts' memory kept from one to the next

    // A server's records, oldest first, and the link to it.
    bool m_queueing = false; // connected to a server
    bool m_serverAway = false;
    bool m_outage = false; // from the server going away until what waited is written
    std::deque<PositionRecord> m_queue;
    std::size_t m_queueLimit = kQueueLimit;
    std::size_t m_lost = 0; // records that found the queue full during this outage
    QTimer m_retryTimer;
    int m_firstRetryMs = kFirstRetryMs;
    int m_longestRetryMs = kLongestRetryMs;
    int m_retryDelayMs = kFirstRetryMs;
};

} // namespace kepaprs
