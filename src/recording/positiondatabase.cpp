#include "recording/positiondatabase.h"

#include "base/datenumber.h"
#include "base/prompts.h"
#include "recording/logfile.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlRecord>
#include <QUrl>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace kepaprs {

namespace {

// Connecting runs on the program's only thread: a server that does not answer must not hold it up
// for the system's minutes-long default.
constexpr int kConnectTimeoutSeconds = 5;
// Records written in one transaction on one turn of the event loop: after an outage the backlog goes
// out in pieces while the links keep being served.
constexpr std::size_t kWriteBatch = 2000;
// What the server item offers the first time: the user and database the README's set-up makes.
constexpr const char *kServerExample = "postgresql://kepaprs@localhost/aprs";

// The layout of this version. A table made by it needs none of the steps that bring an older one
// up to date, and each step finds that out for itself: a table can be made again under a version
// number that is already the newest (another program dropped it).
const QString kCreateTable = QStringLiteral(
    R"(CREATE TABLE IF NOT EXISTS "tblPositions" ("Callsign" TEXT, "lattitude" DOUBLE PRECISION,)"
    R"( "longitude" DOUBLE PRECISION, "Altitude" DOUBLE PRECISION, "Speed" DOUBLE PRECISION,)"
    R"( "heading" DOUBLE PRECISION, "Time" %1, "line" VARCHAR(50), "SymbolTable" VARCHAR(1),)"
    R"( "SymbolCode" VARCHAR(1)))");
const QString kColumns =
    QStringLiteral(R"("Callsign", "lattitude", "longitude", "Altitude", "Speed", "heading",)"
                   R"( "Time", "line", "SymbolTable", "SymbolCode")");

// A symbol character as a packet may carry it. Anything else (a control character, a blank) is
// not kept, so a record never replays as a line that breaks.
bool IsSymbolCharacter(char c)
{
    return c >= '!' && c <= '~';
}

QVariant SymbolValue(char c)
{
    return IsSymbolCharacter(c) ? QVariant(QString(QLatin1Char(c))) : QVariant(QMetaType(QMetaType::QString));
}

char SymbolOf(const QVariant &value)
{
    const QString text = value.toString();
    return text.size() == 1 && IsSymbolCharacter(text.front().toLatin1()) ? text.front().toLatin1() : 0;
}

} // namespace

PositionDatabase::PositionDatabase(Prompts &prompts, LogFile &log, QObject *parent)
    : QObject(parent), m_prompts(prompts), m_log(log),
      m_connectionName(QStringLiteral("positions-%1").arg(reinterpret_cast<quintptr>(this)))
{
    m_filenameAction.setObjectName(QStringLiteral("mnuDatabaseFilename"));
    m_filenameAction.setText(QStringLiteral("D&atabase Filename"));
    connect(&m_filenameAction, &QAction::triggered, this, &PositionDatabase::chooseFileName);
    m_serverAction.setObjectName(QStringLiteral("mnuDatabaseServer"));
    m_serverAction.setText(QStringLiteral("Database &Server URL"));
    connect(&m_serverAction, &QAction::triggered, this, &PositionDatabase::chooseServer);
    m_connectAction.setObjectName(QStringLiteral("mnuDatabaseConnect"));
    m_connectAction.setText(QStringLiteral("&Database Connect"));
    m_connectAction.setCheckable(true);
    connect(&m_connectAction, &QAction::triggered, this, &PositionDatabase::switchConnection);
    m_commitTimer.setSingleShot(true);
    m_commitTimer.setInterval(kCommitIntervalMs);
    connect(&m_commitTimer, &QTimer::timeout, this, [this] {
        if (m_queueing)
            writeQueueStep();
        else
            commit();
    });
    m_retryTimer.setSingleShot(true);
    connect(&m_retryTimer, &QTimer::timeout, this, &PositionDatabase::reconnect);
}

void PositionDatabase::setReconnectDelays(int firstMs, int longestMs)
{
    m_firstRetryMs = std::max(1, firstMs);
    m_longestRetryMs = std::max(m_firstRetryMs, longestMs);
}

PositionDatabase::~PositionDatabase()
{
    disconnectDatabase();
}

bool PositionDatabase::IsServerName(const QString &name)
{
    const QString scheme = QUrl(name).scheme();
    return scheme == QStringLiteral("postgresql") || scheme == QStringLiteral("postgres");
}

void PositionDatabase::chooseFileName()
{
    // A save dialog: the file the user names is made at the next connect when it is new. A URL is
    // no file to start the dialog from.
    const QString name = m_prompts.SaveFileName(QStringLiteral("Please enter full filename for the database"),
                                                IsServerName(m_fileName) ? QString() : m_fileName);
    if (!name.isEmpty())
        useName(name);
}

void PositionDatabase::chooseServer()
{
    const auto answer =
        m_prompts.InputBox(QStringLiteral("Please enter the URL of the PostgreSQL server: "
                                          "postgresql://user[:password]@host[:port]/database"),
                           QStringLiteral("Database Server"),
                           IsServerName(m_fileName) ? m_fileName : QString::fromLatin1(kServerExample));
    if (!answer || answer->trimmed().isEmpty())
        return;
    const QString name = answer->trimmed();
    const QUrl url(name, QUrl::StrictMode);
    const QString database = url.path().mid(1);
    if (!url.isValid() || !IsServerName(name) || url.host().isEmpty() || !url.path().startsWith(u'/') ||
        database.isEmpty() || database.contains(u'/')) {
        m_prompts.MsgBox(QStringLiteral("\"%1\" is no PostgreSQL URL; give it as "
                                        "postgresql://user[:password]@host[:port]/database")
                             .arg(name),
                         MessageKind::Warning);
        return;
    }
    useName(name);
}

void PositionDatabase::useName(const QString &name)
{
    m_fileName = name;
    emit fileNameChosen(name);
}

void PositionDatabase::switchConnection(bool on)
{
    // The action has already flipped its mark: it now says what the user wants.
    if (!on) {
        disconnectDatabase();
        return;
    }
    if (!connectDatabase())
        m_connectAction.setChecked(false);
}

bool PositionDatabase::connectDatabase()
{
    disconnectDatabase();
    const QUrl url(m_fileName);
    const bool server = IsServerName(m_fileName);
    m_db = QSqlDatabase::addDatabase(server ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"),
                                     m_connectionName);
    if (server) {
        m_db.setHostName(url.host());
        if (url.port() > 0)
            m_db.setPort(url.port());
        m_db.setUserName(url.userName());
        m_db.setPassword(url.password());
        m_db.setDatabaseName(url.path().mid(1));
        m_db.setConnectOptions(QStringLiteral("connect_timeout=%1").arg(kConnectTimeoutSeconds));
    } else {
        m_db.setDatabaseName(m_fileName);
    }
    QString reason;
    // The driver would only say it cannot open the file.
    const QFileInfo file(m_fileName);
    if (!server && !file.absoluteDir().exists()) {
        reason = QStringLiteral("the folder \"%1\" does not exist")
                     .arg(QDir::toNativeSeparators(file.absolutePath()));
    } else if (!m_db.isValid()) {
        reason = QStringLiteral("no database driver for it is installed");
    } else if (!m_db.open()) {
        reason = m_db.lastError().text();
    } else {
        reason = prepareSchema();
    }
    if (reason.isEmpty()) {
        m_queueing = server;
        return true;
    }
    const QString where = server ? url.toDisplayString(QUrl::RemovePassword) : m_fileName;
    disconnectDatabase();
    m_prompts.MsgBox(QStringLiteral("Could not open the database %1: %2").arg(where, reason),
                     MessageKind::Critical);
    return false;
}

QString PositionDatabase::prepareSchema()
{
    const bool sqlite = m_db.driverName() == QStringLiteral("QSQLITE");
    QSqlQuery query(m_db);
    const auto run = [&query](const QString &text) { return query.exec(text); };
    // A write-ahead log lets playback read while recording writes, and a commit costs one sync of
    // the log instead of the whole file.
    if (sqlite && (!run(QStringLiteral("PRAGMA journal_mode=WAL")) ||
                   !run(QStringLiteral("PRAGMA synchronous=NORMAL"))))
        return query.lastError().text();
    // The server's notes on tables that exist already are no news.
    if (!sqlite)
        run(QStringLiteral("SET client_min_messages TO WARNING"));
    if (!run(kCreateTable.arg(sqlite ? QStringLiteral("TEXT") : QStringLiteral("TIMESTAMP"))) ||
        !run(QStringLiteral(
            R"(CREATE INDEX IF NOT EXISTS "tblPositions_Callsign_Time" ON "tblPositions" ("Callsign", "Time"))")) ||
        !run(
            QStringLiteral(R"(CREATE INDEX IF NOT EXISTS "tblPositions_Time" ON "tblPositions" ("Time"))")) ||
        !run(QStringLiteral(R"(CREATE TABLE IF NOT EXISTS "tblSchema" ("version" INTEGER))")) ||
        !run(QStringLiteral(R"(SELECT "version" FROM "tblSchema")")))
        return query.lastError().text();
    // Without a number the table is either new or from before the layout was numbered: it is
    // taken for the first layout, and the steps leave alone what it has already.
    int version = 1;
    if (query.next()) {
        version = query.value(0).toInt();
        query.finish(); // a statement still reading would hold the table against the migration
    } else {
        query.prepare(QStringLiteral(R"(INSERT INTO "tblSchema" ("version") VALUES (?))"));
        query.addBindValue(version);
        if (!query.exec())
            return query.lastError().text();
    }
    if (version > kSchemaVersion)
        return QStringLiteral("its layout (version %1) is newer than this program's (version %2)")
            .arg(version)
            .arg(kSchemaVersion);
    if (version < 1)
        return QStringLiteral("its layout has no known version (%1)").arg(version);
    if (const QString reason = migrate(version); !reason.isEmpty())
        return reason;
    if (const QString reason = CreateMessageTable(m_db); !reason.isEmpty())
        return reason;
    m_insert = std::make_unique<QSqlQuery>(m_db);
    if (!m_insert->prepare(
            QStringLiteral(R"(INSERT INTO "tblPositions" (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?))")
                .arg(kColumns)))
        return m_insert->lastError().text();
    return {};
}

QString PositionDatabase::migrate(int version)
{
    // Step n brings layout n to layout n + 1.
    static constexpr std::array kSteps{&PositionDatabase::addSymbolColumns};
    static_assert(kSteps.size() == kSchemaVersion - 1);
    for (; version < kSchemaVersion; ++version) {
        // Each step and its version number together, so a failed step leaves the layout it found.
        if (!m_db.transaction())
            return m_db.lastError().text();
        QString reason = (this->*kSteps[static_cast<std::size_t>(version - 1)])();
        QSqlQuery query(m_db);
        if (reason.isEmpty()) {
            query.prepare(QStringLiteral(R"(UPDATE "tblSchema" SET "version" = ?)"));
            query.addBindValue(version + 1);
            if (!query.exec())
                reason = query.lastError().text();
        }
        if (reason.isEmpty() && !m_db.commit())
            reason = m_db.lastError().text();
        if (!reason.isEmpty()) {
            m_db.rollback();
            return QStringLiteral("its layout could not be brought from version %1 to %2: %3")
                .arg(version)
                .arg(version + 1)
                .arg(reason);
        }
    }
    return {};
}

// Records made before have no symbol: the columns stay empty in them.
QString PositionDatabase::addSymbolColumns()
{
    const bool sqlite = m_db.driverName() == QStringLiteral("QSQLITE");
    QSqlQuery query(m_db);
    if (!query.exec(QStringLiteral(R"(SELECT * FROM "tblPositions" WHERE 0 = 1)")))
        return query.lastError().text();
    const QSqlRecord columns = query.record();
    // Stations sharing a server may all find the old layout at once; the second to get at the
    // table finds the columns there.
    const QString add =
        sqlite ? QStringLiteral(R"(ALTER TABLE "tblPositions" ADD COLUMN "%1" VARCHAR(1))")
               : QStringLiteral(R"(ALTER TABLE "tblPositions" ADD COLUMN IF NOT EXISTS "%1" VARCHAR(1))");
    for (const QString &column : {QStringLiteral("SymbolTable"), QStringLiteral("SymbolCode")}) {
        if (!columns.contains(column) && !query.exec(add.arg(column)))
            return query.lastError().text();
    }
    return {};
}

void PositionDatabase::disconnectDatabase()
{
    m_retryTimer.stop();
    commit();
    // Switched off (or leaving) while the server is away: what waited for it goes with the link.
    m_lost += m_queue.size();
    m_queue.clear();
    endOutage();
    m_queueing = false;
    m_serverAway = false;
    m_insert.reset();
    if (m_db.isValid()) {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
    }
}

void PositionDatabase::record(const PositionReport &position)
{
    if (m_queueing) {
        enqueue(position);
        return;
    }
    if (!m_insert)
        return;
    if (!m_inTransaction) {
        m_inTransaction = m_db.transaction();
        m_commitTimer.start(kCommitIntervalMs);
    }
    Fill(m_record, position);
    bindInsert(m_record);
    if (m_insert->exec()) {
        m_lastWriteOk = true;
        return;
    }
    writeFailed(m_insert->lastError().text());
}

void PositionDatabase::recordMessage(const MessageRow &row, bool isNew)
{
    if (!m_db.isOpen() || m_serverAway)
        return;
    if (!(isNew ? InsertMessage(m_db, row) : UpdateMessageState(m_db, row)))
        writeFailed(m_db.lastError().text());
}

void PositionDatabase::Fill(PositionRecord &record, const PositionReport &position)
{
    const PositionFix &fix = position.fix;
    record.callsign.assign(position.callsign);
    record.fix = fix;
    record.fix.stamp = fix.utc();
    record.fix.zoneMinutes = 0;
    record.line.assign(position.source.substr(0, kLineLength));
    if (record.line.size() < kLineLength) {
        record.line += '|';
        record.line.append(position.rawLine.substr(0, kLineLength - record.line.size()));
    }
    const bool symbol = IsSymbolCharacter(fix.symbolTable) && IsSymbolCharacter(fix.symbolCode);
    record.fix.symbolTable = symbol ? fix.symbolTable : 0;
    record.fix.symbolCode = symbol ? fix.symbolCode : 0;
}

void PositionDatabase::bindInsert(const PositionRecord &record)
{
    m_insert->bindValue(0, callsignValue(record.callsign));
    m_insert->bindValue(1, record.fix.latitude);
    m_insert->bindValue(2, record.fix.longitude);
    m_insert->bindValue(3, record.fix.altitude);
    m_insert->bindValue(4, record.fix.speed);
    m_insert->bindValue(5, record.fix.course);
    m_insert->bindValue(6, timeValue(record.fix.utc()));
    m_insert->bindValue(7,
                        QString::fromLatin1(record.line.data(), static_cast<qsizetype>(record.line.size())));
    m_insert->bindValue(8, SymbolValue(record.fix.symbolTable));
    m_insert->bindValue(9, SymbolValue(record.fix.symbolCode));
}

void PositionDatabase::commit()
{
    m_commitTimer.stop();
    if (m_queueing) {
        while (!m_serverAway && !m_queue.empty() && writeBatch()) {
        }
        return;
    }
    if (!m_inTransaction)
        return;
    m_inTransaction = false;
    if (!m_db.commit())
        writeFailed(m_db.lastError().text());
}

void PositionDatabase::enqueue(const PositionReport &position)
{
    if (m_queue.size() >= m_queueLimit) {
        // Told once here, and the count once the queue has been written.
        m_outage = true;
        if (m_lost++ == 0)
            tell(QStringLiteral("Database queue full: the %1 positions waiting for the server are kept, "
                                "those heard from now on are lost until it takes them")
                     .arg(m_queue.size()),
                 false);
        return;
    }
    Fill(m_queue.emplace_back(), position);
    if (!m_serverAway && !m_commitTimer.isActive())
        m_commitTimer.start(kCommitIntervalMs);
}

bool PositionDatabase::writeBatch()
{
    if (!m_insert)
        return false;
    const std::size_t count = std::min(m_queue.size(), kWriteBatch);
    QString reason;
    if (!m_db.transaction())
        reason = m_db.lastError().text();
    for (std::size_t i = 0; reason.isEmpty() && i < count; ++i) {
        bindInsert(m_queue[i]);
        if (!m_insert->exec())
            reason = m_insert->lastError().text();
    }
    if (reason.isEmpty() && !m_db.commit())
        reason = m_db.lastError().text();
    const auto written = m_queue.begin() + static_cast<std::ptrdiff_t>(count);
    if (reason.isEmpty()) {
        m_queue.erase(m_queue.begin(), written);
        m_lastWriteOk = true;
        if (m_queue.empty())
            endOutage();
        return true;
    }
    // A server that still answers refused the records themselves: waiting would not help them.
    if (m_db.isOpen() && m_db.rollback() && QSqlQuery(m_db).exec(QStringLiteral("SELECT 1"))) {
        m_queue.erase(m_queue.begin(), written);
        writeFailed(reason);
        return true;
    }
    serverLost(reason);
    return false;
}

void PositionDatabase::writeQueueStep()
{
    if (m_serverAway || m_queue.empty())
        return;
    // The rest waits for the next turn of the event loop, so the links are served in between.
    if (writeBatch() && !m_queue.empty())
        m_commitTimer.start(0);
}

void PositionDatabase::serverLost(const QString &reason)
{
    m_commitTimer.stop();
    m_insert.reset();
    m_db.close();
    m_serverAway = true;
    m_outage = true;
    m_retryDelayMs = m_firstRetryMs;
    m_retryTimer.start(m_retryDelayMs);
    QString text = QStringLiteral("Database server lost: %1").arg(reason.trimmed());
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    tell(text + QStringLiteral(". Positions wait for it in memory (at most %1).").arg(m_queueLimit), false);
    emit statusChanged(awayStatus());
}

void PositionDatabase::reconnect()
{
    const QString reason = m_db.open() ? prepareSchema() : m_db.lastError().text();
    if (!reason.isEmpty()) {
        m_insert.reset();
        m_db.close();
        m_retryDelayMs = m_retryDelayMs > m_longestRetryMs / 2 ? m_longestRetryMs : m_retryDelayMs * 2;
        m_retryTimer.start(m_retryDelayMs);
        emit statusChanged(awayStatus());
        return;
    }
    m_serverAway = false;
    tell(QStringLiteral("Database server back: writing the %1 positions that waited").arg(m_queue.size()),
         false);
    if (m_queue.empty())
        endOutage();
    else
        m_commitTimer.start(0);
}

void PositionDatabase::endOutage()
{
    if (!m_outage)
        return;
    m_outage = false;
    if (m_lost == 0) {
        emit statusChanged(QStringLiteral("Database: every position that waited is written"));
        return;
    }
    tell(QStringLiteral("Database: %1 positions were not recorded while the server was away "
                        "(at most %2 wait for it)")
             .arg(m_lost)
             .arg(m_queueLimit),
         true);
    m_lost = 0;
}

QString PositionDatabase::awayStatus() const
{
    QString text = QStringLiteral("Database server away: %1 positions waiting").arg(m_queue.size());
    if (m_lost > 0)
        text += QStringLiteral(", %1 lost").arg(m_lost);
    return text + QStringLiteral("; next try in %1 s").arg((m_retryDelayMs + 999) / 1000);
}

void PositionDatabase::tell(const QString &text, bool message)
{
    const QByteArray bytes = text.toLatin1();
    if (m_log.isOpen())
        m_log.text(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))).endLine();
    emit statusChanged(text);
    if (!message)
        return;
    // Not from inside the caller's work: the message waits for the event loop.
    QMetaObject::invokeMethod(
        this, [this, text] { m_prompts.MsgBox(text, MessageKind::Warning); }, Qt::QueuedConnection);
}

void PositionDatabase::writeFailed(const QString &reason)
{
    // The record is lost, but not silently: once per run of failures, in the log and to the user.
    if (!m_lastWriteOk)
        return;
    m_lastWriteOk = false;
    const QByteArray text = QStringLiteral("Database write failed: %1").arg(reason).toLatin1();
    if (m_log.isOpen())
        m_log.text(std::string_view(text.constData(), static_cast<std::size_t>(text.size()))).endLine();
    // Not from inside the caller's work: the message waits for the event loop.
    QMetaObject::invokeMethod(
        this, [this, text] { m_prompts.MsgBox(QString::fromLatin1(text), MessageKind::Critical); },
        Qt::QueuedConnection);
}

QVariant PositionDatabase::timeValue(double dateNumber) const
{
    return QString::fromLatin1(DateNumberText(dateNumber));
}

double PositionDatabase::timeOf(const QVariant &value) const
{
    if (value.metaType().id() == QMetaType::QDateTime)
        return ToDateNumber(value.toDateTime());
    return DateNumberFromText(value.toString().toStdString());
}

std::vector<PositionRecord> PositionDatabase::records(std::optional<QSqlQuery> query) const
{
    std::vector<PositionRecord> out;
    while (query && query->next()) {
        PositionRecord r;
        r.callsign = query->value(0).toString().toLatin1().toStdString();
        PositionFix &fix = r.fix;
        fix.latitude = query->value(1).toDouble();
        fix.longitude = query->value(2).toDouble();
        fix.altitude = query->value(3).toDouble();
        fix.speed = query->value(4).toDouble();
        fix.course = query->value(5).toDouble();
        fix.stamp = timeOf(query->value(6));
        r.line = query->value(7).toString().toLatin1().toStdString();
        fix.symbolTable = SymbolOf(query->value(8));
        fix.symbolCode = SymbolOf(query->value(9));
        if (fix.symbolTable == 0 || fix.symbolCode == 0)
            fix.symbolTable = fix.symbolCode = 0;
        out.push_back(std::move(r));
    }
    return out;
}

std::optional<QSqlQuery> PositionDatabase::select(const QString &text, std::initializer_list<QVariant> values)
{
    if (!isConnected())
        return std::nullopt;
    // What is still in the open transaction belongs in the answer.
    commit();
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    query.prepare(text);
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec())
        return std::nullopt;
    return query;
}

QVariant PositionDatabase::callsignValue(std::string_view callsign)
{
    return QString::fromLatin1(callsign.data(), static_cast<qsizetype>(callsign.size()));
}

std::vector<std::pair<std::string, double>>
PositionDatabase::callsignTimes(std::optional<QSqlQuery> query) const
{
    std::vector<std::pair<std::string, double>> out;
    while (query && query->next())
        out.emplace_back(query->value(0).toString().toLatin1().toStdString(), timeOf(query->value(1)));
    return out;
}

std::vector<std::string> PositionDatabase::callsignsBetween(double start, double end)
{
    std::vector<std::string> out;
    auto query = select(QStringLiteral(R"(SELECT DISTINCT "Callsign" FROM "tblPositions")"
                                       R"( WHERE "Time" >= ? AND "Time" < ? ORDER BY "Callsign")"),
                        {timeValue(start), timeValue(end)});
    while (query && query->next())
        out.push_back(query->value(0).toString().toLatin1().toStdString());
    return out;
}

std::vector<std::pair<std::string, double>> PositionDatabase::callsignTimesBetween(double start, double end)
{
    return callsignTimes(
        select(QStringLiteral(R"(SELECT DISTINCT "Callsign", "Time" FROM "tblPositions")"
                              R"( WHERE "Time" >= ? AND "Time" < ? ORDER BY "Time", "Callsign")"),
               {timeValue(start), timeValue(end)}));
}

std::vector<std::pair<std::string, int>> PositionDatabase::positionCountsBetween(double start, double end)
{
    std::vector<std::pair<std::string, int>> out;
    auto query =
        select(QStringLiteral(R"(SELECT "Callsign", SUM(CASE WHEN "lattitude" <> 0 AND "longitude" <> 0)"
                              R"( THEN 1 ELSE 0 END) FROM "tblPositions" WHERE "Time" >= ? AND "Time" < ?)"
                              R"( GROUP BY "Callsign" ORDER BY "Callsign")"),
               {timeValue(start), timeValue(end)});
    while (query && query->next())
        out.emplace_back(query->value(0).toString().toLatin1().toStdString(), query->value(1).toInt());
    return out;
}

std::vector<PositionRecord> PositionDatabase::recordsAt(std::string_view callsign, double time)
{
    return records(select(
        QStringLiteral(R"(SELECT %1 FROM "tblPositions" WHERE "Callsign" = ? AND "Time" = ?)").arg(kColumns),
        {callsignValue(callsign), timeValue(time)}));
}

std::vector<PositionRecord> PositionDatabase::trackBetween(std::string_view callsign, double start,
                                                           double end)
{
    return records(
        select(QStringLiteral(R"(SELECT %1 FROM "tblPositions" WHERE "Callsign" = ? AND "Time" >= ?)"
                              R"( AND "Time" < ? ORDER BY "Time")")
                   .arg(kColumns),
               {callsignValue(callsign), timeValue(start), timeValue(end)}));
}

std::vector<std::pair<std::string, double>> PositionDatabase::latestTimes()
{
    return callsignTimes(select(QStringLiteral(R"(SELECT "Callsign", MAX("Time") FROM "tblPositions")"
                                               R"( GROUP BY "Callsign" ORDER BY "Callsign")"),
                                {}));
}

} // namespace kepaprs
