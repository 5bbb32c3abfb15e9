/*
 * Tests the state unit, which saves each table row's raw line as a quoted record with its quotes
 * doubled, reads records back through a line sink, turns position-file items into APRS lines, and
 * runs the menu items, prompts and auto-save timer around these. The States fixture owns a
 * Stations core and a StateFile that uses the fixture itself as its LineSink. Each loaded line
 * then goes either to the real processor or only into a list with its source. Tests write files
 * directly or through SaveState, load them, and compare the handed-over lines, table rows and
 * prompt messages.
 */
#include "filesizelimit.h"
#include "stationsfixture.h"

#include "stations/linesink.h"
#include "stations/statefile.h"

#include <QDir>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace kepaprs::testing {
namespace {

// Three position lines with distinct callsigns, so that processing them through the real processor
// gives three separate rows.
const std::string kA = "K1AAA>APRS,WIDE1-1:!4903.50N/07201.75W-Station A";
const std::string kB = "K1BBB>APRS:!4904.50N/07201.75W>Station B";
const std::string kC = "K1CCC>APRS:=4905.50N/07201.75W_090/010g015t068Station C";

// The titles the scripted prompts must be asked with; the menu test compares each question against
// one of these.
const QString kStateTitle = QStringLiteral("Please enter full filename for the save state file");
const QString kPosTitle = QStringLiteral("Please enter full filename for the Overlay file");

// One call to processLine as the sink received it; defaulted equality compares line and source
// together, so a test can check both in one comparison.
struct Seen {
    std::string line;
    std::string source;
    bool operator==(const Seen &) const = default;
};

// An unopenable file reads as "<missing>" rather than as empty, so a missing file never matches an
// expected empty one.
QByteArray ReadAll(const QString &name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// True only when the file opens and every byte is written.
bool WriteAll(const QString &name, const QByteArray &bytes)
{
    QFile file(name);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The state unit over the station core of the fixture, with processLine either the real one or one
// that only keeps what it was given.
struct States : LineSink {
    // Holds the temporary folder, the table, the prompts and the real processor that every test
    // here reads.
    Stations s;
    std::vector<Seen> seen;
    // When set, lines are only recorded and never decoded, so a test sees exactly what the state
    // unit handed over.
    bool recordOnly = false;
    // Declared after s because it is built from s's table and prompts; the sink is this object, so
    // loads come back through processLine below.
    StateFile state{s.table, s.prompts, *this};

    // The default state file is kepstate.txt in the fixture's folder, which the failed-save test
    // expects to be the only file there.
    States() { state.setStateFilename(file("kepstate.txt")); }
    void processLine(std::string &line, std::string_view source, double stamp, int zone) override
    {
        if (recordOnly) {
            seen.push_back({line, std::string(source)});
            return;
        }
        s.processor.processLine(line, source, stamp, zone);
    }
    // Still asks the real processor even in record-only mode.
    bool GavePosition() const override { return s.processor.GavePosition(); }
    QString file(const char *name) const { return s.dir.filePath(QString::fromLatin1(name)); }
    // A row holding this raw line, as processLine leaves one.
    void addRow(const std::string &name, const std::string &line)
    {
        s.table.row(s.table.AddRow(name)).setTexts("\r\nx\r\n", line);
    }
    std::vector<std::string> seenLines() const
    {
        std::vector<std::string> lines;
        for (const Seen &item : seen)
            lines.push_back(item.line);
        return lines;
    }
};

// Each record is the line in quotes with every quote doubled, followed by CR LF; a lone CR inside
// the line is written as it is. For the line made of one quote, the record is four quotes then CR
// LF.
TEST(StateFile, RecordsAreTheLineInQuotesWithQuotesDoubled)
{
    struct Case {
        std::string line;
        std::string record;
    };
    for (const Case &c : {Case{"", "\"\"\r\n"}, Case{kA, "\"" + kA + "\"\r\n"},
                          Case{"A>B:>say \"hi\"", "\"A>B:>say \"\"hi\"\"\"\r\n"}, Case{"\"", "\"\"\"\"\r\n"},
                          Case{"A>B:x\rC>D:y", "\"A>B:x\rC>D:y\"\r\n"}}) {
        std::string record;
        StateFile::AppendRecord(record, c.line);
        EXPECT_EQ(record, c.record) << c.line;
    }
}

TEST(StateFile, EveryLineComesBackAsItWasSaved)
{
    // Quotes anywhere, line ends of the line's own (the tails processLine split off) beside
    // quotes, empty lines of the filter markers, and every byte value.
    std::string bytes;
    // Byte values from 1 to 255; the loop starts at 1, so NUL is not part of the line.
    for (int c = 1; c < 256; ++c)
        bytes.push_back(static_cast<char>(c));
    const std::vector<std::string> lines = {kA,
                                            "",
                                            "A>B:>\"quoted\" status",
                                            "\"A>B:>\"",
                                            "A>B:>ends in a quote\"",
                                            "A>B:>\"\"two\"\"",
                                            "A>B:>quote then CR\"\rC>D:!tail\"",
                                            "A>B:>\"x\"\r\nC>D:!t\"\"\n",
                                            "A>B:x\r\nC>D:y\n",
                                            "A>B:, commas, \"quoted, too\",",
                                            bytes};
    States t;
    for (std::size_t i = 0; i < lines.size(); ++i)
        t.addRow("ROW" + std::to_string(i), lines[i]);
    ASSERT_TRUE(t.state.SaveState(t.state.StateFilename()));
    // Switched on only after saving, so the rows are written from the table but the loaded lines
    // are only recorded.
    t.recordOnly = true;
    ASSERT_TRUE(t.state.LoadState(t.state.StateFilename()));
    EXPECT_EQ(t.seenLines(), lines);
    for (const Seen &item : t.seen)
        EXPECT_EQ(item.source, "Save State");
    EXPECT_TRUE(t.s.prompts.messages.empty());
}

// A quote, a line end of the line's own and another quote look, once doubled, like the end of a
// record written before quotes were doubled and the start of the next; a file of ours must not be
// read that way.
TEST(StateFile, LinesWithQuotesAroundTheirOwnLineEndsComeBackWhole)
{
    // Each of these, once its quotes are doubled, contains a quote, a CR or LF and a quote in a
    // row, the pattern the reader must not take as a record boundary.
    const std::vector<std::string> tricky = {
        "\"\r\"",
        "\"\n\"",
        "\"\r\n\"",
        "\"\"\r\"\"",
        "A>B:>say \"x\"\r\"C>D:!tail\"",
        "A>B:>\"\r\nC>D:>\"q\"\r\n",
        "\"\r",
        "\r\"",
    };
    for (const std::string &line : tricky) {
        SCOPED_TRACE(::testing::PrintToString(line));
        // Among other rows, so the records after it are seen to start where they should.
        const std::vector<std::string> lines = {kA, line, kB, line, ""};
        States t;
        for (std::size_t i = 0; i < lines.size(); ++i)
            t.addRow("ROW" + std::to_string(i), lines[i]);
        ASSERT_TRUE(t.state.SaveState(t.state.StateFilename()));
        t.recordOnly = true;
        ASSERT_TRUE(t.state.LoadState(t.state.StateFilename()));
        EXPECT_EQ(t.seenLines(), lines);
        EXPECT_TRUE(t.s.prompts.messages.empty());
    }
}

// Files whose inner quotes are single must still be read as their writer meant; the comparison of
// recorded lines shows where each record was taken to end.
TEST(StateFile, FilesWrittenBeforeQuotesWereDoubledAreReadAsWritten)
{
    struct Case {
        QByteArray file;
        std::vector<std::string> lines;
    };
    // A single-quoted "hi" inside the line is kept as it stands rather than splitting the record.
    for (const Case &c :
         {Case{"\"A>B:>say \"hi\" now\"\r\n\"" + QByteArray::fromStdString(kB) + "\"\r\n",
               {"A>B:>say \"hi\" now", kB}},
          // A line that ends in a quote: the next record, or the end of the file, follows its line
          // end, where the tail of a line would start with a callsign.
          Case{"\"A>B:>\"quoted\"\"\r\n", {"A>B:>\"quoted\""}},
          Case{"\"A>B:>\"quoted\"\"", {"A>B:>\"quoted\""}},
          Case{"\"A>B:>\"quoted\"\"\r\n\"" + QByteArray::fromStdString(kB) + "\"\r\n",
               {"A>B:>\"quoted\"", kB}},
          // A record without quotes is the whole line; a missing CR LF at the end loses nothing.
          Case{QByteArray::fromStdString(kA) + "\r\n\"" + QByteArray::fromStdString(kB) + "\"", {kA, kB}},
          Case{"\n\r\n\"" + QByteArray::fromStdString(kC) + "\"\n", {kC}}}) {
        States t;
        t.recordOnly = true;
        ASSERT_TRUE(WriteAll(t.state.StateFilename(), c.file));
        EXPECT_TRUE(t.state.LoadState(t.state.StateFilename()));
        EXPECT_EQ(t.seenLines(), c.lines) << c.file.toStdString();
    }
}

// An empty table writes zero bytes; loading that file adds no row and, with the log open, writes
// nothing to the log.
TEST(StateFile, AnEmptyTableSavesAnEmptyFileWhichLoadsNothing)
{
    States t;
    ASSERT_TRUE(t.state.SaveState(t.state.StateFilename()));
    EXPECT_EQ(ReadAll(t.state.StateFilename()), QByteArray());
    t.s.openLog();
    EXPECT_TRUE(t.state.LoadState(t.state.StateFilename()));
    EXPECT_EQ(t.s.table.count(), 0);
    EXPECT_EQ(t.s.logText(), QByteArray());
}

// Round trip through the real processor: the loading fixture's clock runs one hour ahead, so every
// loaded row must carry the load time, not the saved time.
TEST(StateFile, StationsComeBackWithTheirPositionsAndDescriptionsAndTheTimeOfLoading)
{
    States before;
    for (const std::string &line : {kA, kB, kC})
        before.s.process(line, "TNC");
    ASSERT_EQ(before.s.table.count(), 3);
    ASSERT_TRUE(before.state.SaveState(before.state.StateFilename()));

    States after;
    // 3600 * 1000 ms is one hour, which the check below expects as 1/24 in lastUpdated.
    after.s.clock.msecs += 3600 * 1000;
    ASSERT_TRUE(after.state.LoadState(before.state.StateFilename()));
    ASSERT_EQ(after.s.table.count(), 3);
    // The description embeds a "Last Heard" date built from the update time; removing it lets the
    // rest be compared, and the check fails if that text is absent.
    const auto withoutLastHeard = [](std::string_view description, double time, const LocalTime &local) {
        std::string text(description);
        const std::string heard = "Last Heard: " + local.GeneralDate(time).toStdString();
        const auto at = text.find(heard);
        EXPECT_NE(at, std::string::npos) << text;
        if (at != std::string::npos)
            text.erase(at, heard.size());
        return text;
    };
    for (std::int32_t row = 1; row <= 3; ++row) {
        const StationRow &old = before.s.table.row(row);
        const StationRow &now = after.s.table.row(row);
        SCOPED_TRACE(old.name);
        EXPECT_EQ(now.name, old.name);
        EXPECT_EQ(now.latitude, old.latitude);
        EXPECT_EQ(now.longitude, old.longitude);
        EXPECT_EQ(now.speed, old.speed);
        EXPECT_EQ(now.heading, old.heading);
        EXPECT_EQ(now.color, old.color);
        EXPECT_EQ(now.line(), old.line());
        EXPECT_EQ(now.dataSource, "Save State");
        // One hour in lastUpdated's units is 1/24, so this difference shows the load took the
        // fixture's clock.
        EXPECT_NEAR(now.lastUpdated - old.lastUpdated, 1.0 / 24, 1e-6);
        EXPECT_EQ(withoutLastHeard(now.description(), now.lastUpdated, after.s.localTime),
                  withoutLastHeard(old.description(), old.lastUpdated, before.s.localTime));
    }
}

// A position-file item "CALL!rest" becomes "CALL>APRS:!rest", with "POS FILE" as its source and no
// prompt message; an empty file gives no lines.
TEST(StateFile, PositionFileItemsBecomeLinesFromTheCallsignToAprs)
{
    struct Case {
        QByteArray file;
        std::vector<std::string> lines;
    };
    for (const Case &c : {
             Case{"VK2XYZ!3351.00S/15112.00E-PHG2360 a position\r\n",
                  {"VK2XYZ>APRS:!3351.00S/15112.00E-PHG2360 a position"}},
             // Items without "!" are passed over; the next one is still read.
             Case{"no position here\r\nVK2XYZ!3351.00S/15112.00E-\r\n", {"VK2XYZ>APRS:!3351.00S/15112.00E-"}},
             // Commas separate items as line ends do; quotes keep commas in an item.
             Case{"A1A!1.00N/1.00E-,B1B!2.00N/2.00E-\r\n\"C1C!3.00N/3.00E-one, two\" , D1D!4.00N/4.00E-",
                  {"A1A>APRS:!1.00N/1.00E-", "B1B>APRS:!2.00N/2.00E-", "C1C>APRS:!3.00N/3.00E-one, two",
                   "D1D>APRS:!4.00N/4.00E-"}},
             // Only the first "!" splits.
             Case{"E1E!5.00N/5.00E-wow!\n\n", {"E1E>APRS:!5.00N/5.00E-wow!"}},
             Case{"", {}},
         }) {
        States t;
        t.recordOnly = true;
        ASSERT_TRUE(WriteAll(t.file("ui.pos"), c.file));
        EXPECT_TRUE(t.state.LoadPosFile(t.file("ui.pos")));
        EXPECT_EQ(t.seenLines(), c.lines) << c.file.toStdString();
        for (const Seen &item : t.seen)
            EXPECT_EQ(item.source, "POS FILE");
        EXPECT_TRUE(t.s.prompts.messages.empty());
    }
}

// Here the real processor decodes the item: 3351.00S is 33 degrees 51 minutes south, so latitude
// is -(33 + 51/60), about -33.85.
TEST(StateFile, APositionFileItemPutsTheStationInTheTable)
{
    States t;
    ASSERT_TRUE(WriteAll(t.file("ui.pos"), "VK2XYZ!3351.00S/15112.00E-Sydney\r\n"));
    EXPECT_TRUE(t.state.LoadPosFile(t.file("ui.pos")));
    ASSERT_EQ(t.s.table.count(), 1);
    EXPECT_EQ(t.s.row("VK2XYZ").dataSource, "POS FILE");
    EXPECT_EQ(t.s.row("VK2XYZ").line(), "VK2XYZ>APRS:!3351.00S/15112.00E-Sydney");
    EXPECT_EQ(t.s.row("VK2XYZ").latitude, -(33 + 51.0 / 60));
}

TEST(StateFile, ASaveThatFailsLeavesThePreviousStateAsItWas)
{
    States t;
    t.addRow("K1AAA", kA);
    const QString name = t.state.StateFilename();
    ASSERT_TRUE(t.state.SaveState(name));
    const QByteArray good = ReadAll(name);
    // 2000 more rows of kB make the save far larger than the 4096-byte limit set below.
    for (int i = 0; i < 2000; ++i)
        t.addRow("N" + std::to_string(i), kB);
    {
        // The limit holds only within this block, so the save after it has room again.
        FileSizeLimit full(4096);
        ASSERT_TRUE(full.ok());
        EXPECT_FALSE(t.state.SaveState(name));
    }
    EXPECT_EQ(ReadAll(name), good);
    // Nothing half-written is left beside it.
    EXPECT_EQ(QDir(t.s.dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("kepstate.txt")});
    // The failure gives exactly one message, which names the file and says it cannot be written.
    ASSERT_EQ(t.s.prompts.messages.size(), 1u);
    EXPECT_TRUE(t.s.prompts.messages[0].contains(name)) << t.s.prompts.messages[0].toStdString();
    EXPECT_TRUE(t.s.prompts.messages[0].contains(QStringLiteral("cannot be written")));

    // With room again the whole table is written.
    EXPECT_TRUE(t.state.SaveState(name));
    // One CR LF per record: the first row plus the 2000 added gives 2001.
    EXPECT_EQ(ReadAll(name).count("\r\n"), 2001);
}

// Each load or save below fails, gives one message naming the file in quotes with the reason, and
// leaves the single table row untouched.
TEST(StateFile, FilesThatCannotBeReadOrWrittenAreNamedWithTheReasonAndChangeNothing)
{
    States t;
    t.addRow("K1AAA", kA);
    const QString missing = t.file("missing.txt");
    const QString noFolder = t.file("no/such/folder/kepstate.txt");
    const QString folder = t.file("folder");
    ASSERT_TRUE(QDir().mkpath(folder));
    struct Case {
        const char *what;
        std::function<bool()> run;
        QString name;
        QString reason;
    };
    const Case cases[] = {
        {"load missing", [&] { return t.state.LoadState(missing); }, missing,
         QStringLiteral("cannot be read")},
        {"load folder", [&] { return t.state.LoadState(folder); }, folder, QStringLiteral("cannot be read")},
        {"position file missing", [&] { return t.state.LoadPosFile(missing); }, missing,
         QStringLiteral("cannot be read")},
        {"position file folder", [&] { return t.state.LoadPosFile(folder); }, folder,
         QStringLiteral("cannot be read")},
        {"save without folder", [&] { return t.state.SaveState(noFolder); }, noFolder,
         QStringLiteral("cannot be written")},
        {"save onto a folder", [&] { return t.state.SaveState(folder); }, folder,
         QStringLiteral("cannot be written")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        t.s.prompts.messages.clear();
        EXPECT_FALSE(c.run());
        ASSERT_EQ(t.s.prompts.messages.size(), 1u);
        const QString &message = t.s.prompts.messages[0];
        // The expected text is the quoted name, a space, the reason, then ": ".
        EXPECT_TRUE(message.contains(QLatin1Char('"') + c.name + QStringLiteral("\" ") + c.reason + ": "))
            << message.toStdString();
        // The reason the system gave follows the name.
        EXPECT_GT(message.size(), message.indexOf(c.reason) + c.reason.size() + 4) << message.toStdString();
        ASSERT_EQ(t.s.table.count(), 1);
        EXPECT_EQ(t.s.table.row(1).line(), kA);
    }
    // Trying to save onto the folder leaves it a folder.
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

// A 4 MiB item is skipped and counted; the lines around it still come through, and one message
// gives the count and names the file.
TEST(StateFile, GiganticItemsAreSkippedAndCountedWithoutHoldingThemWhole)
{
    const QByteArray huge(4 * 1024 * 1024, 'x');
    const QByteArray a = QByteArray::fromStdString(kA);
    const QByteArray b = QByteArray::fromStdString(kB);
    struct Case {
        bool positionFile;
        QByteArray file;
        std::vector<std::string> lines;
    };
    const std::string posA = "K1AAA>APRS:!4903.50N/07201.75W-";
    for (const Case &c : {
             // Cases: a quoted huge record between two good ones, the same unquoted, a quoted huge
             // record never closed to the end of the file, a file that is only a huge item, and a
             // position file with one huge item unquoted and one quoted.
             Case{false, "\"" + a + "\"\r\n\"" + huge + "\"\r\n\"" + b + "\"\r\n", {kA, kB}},
             Case{false, a + "\r\n" + huge + "\r\n" + b + "\r\n", {kA, kB}},
             // Never closed, never ended: up to the end of the file.
             Case{false, "\"" + a + "\"\r\n\"" + huge, {kA}},
             Case{false, huge, {}},
             Case{true, "K1AAA!4903.50N/07201.75W-," + huge + ",\"" + huge + "\"", {posA}},
         }) {
        States t;
        t.recordOnly = true;
        ASSERT_TRUE(WriteAll(t.file("big.txt"), c.file));
        EXPECT_TRUE(c.positionFile ? t.state.LoadPosFile(t.file("big.txt"))
                                   : t.state.LoadState(t.file("big.txt")));
        EXPECT_EQ(t.seenLines(), c.lines);
        // The position-file case holds two huge items, so it reports 2; each state-file case
        // reports 1.
        const int skipped = c.positionFile ? 2 : 1;
        ASSERT_EQ(t.s.prompts.messages.size(), 1u);
        EXPECT_TRUE(t.s.prompts.messages[0].startsWith(QStringLiteral("Skipped %1 item(s)").arg(skipped)))
            << t.s.prompts.messages[0].toStdString();
        EXPECT_TRUE(t.s.prompts.messages[0].contains(t.file("big.txt")));
    }
}

TEST(StateFile, AnItemAtTheBoundIsKept)
{
    States t;
    t.recordOnly = true;
    // "A>B:>" is 5 characters, so this line is exactly kMaxItem long; the second record's line is
    // one longer and is the one skipped.
    const std::string longest = "A>B:>" + std::string(StateFile::kMaxItem - 5, 'y');
    std::string file;
    StateFile::AppendRecord(file, longest);
    StateFile::AppendRecord(file, longest + "z");
    ASSERT_TRUE(WriteAll(t.state.StateFilename(), QByteArray::fromStdString(file)));
    EXPECT_TRUE(t.state.LoadState(t.state.StateFilename()));
    EXPECT_EQ(t.seenLines(), std::vector<std::string>{longest});
    EXPECT_EQ(t.s.prompts.messages.size(), 1u);
}

// autoSaveTick writes nothing unless the auto-save item is checked; checking it starts a 60000 ms
// timer, and each tick rewrites the whole file from the current table.
TEST(StateFile, AutomaticSavingRunsEveryMinuteWhileItsItemIsChecked)
{
    States t;
    t.addRow("K1AAA", kA);
    const QString name = t.state.StateFilename();
    t.state.autoSaveTick();
    EXPECT_FALSE(QFile::exists(name));

    t.state.mnuStateAutoSave()->trigger();
    ASSERT_TRUE(t.state.mnuStateAutoSave()->isChecked());
    EXPECT_TRUE(t.state.stateTimer().isActive());
    EXPECT_EQ(t.state.stateTimer().interval(), 60000);
    t.state.autoSaveTick();
    EXPECT_EQ(ReadAll(name), QByteArray::fromStdString("\"" + kA + "\"\r\n"));
    t.addRow("K1BBB", kB);
    t.state.autoSaveTick();
    EXPECT_EQ(ReadAll(name), QByteArray::fromStdString("\"" + kA + "\"\r\n\"" + kB + "\"\r\n"));

    // A second trigger unchecks the item and stops the timer, after which ticks write nothing
    // again.
    t.state.mnuStateAutoSave()->trigger();
    EXPECT_FALSE(t.state.stateTimer().isActive());
    QFile::remove(name);
    t.state.autoSaveTick();
    EXPECT_FALSE(QFile::exists(name));
}

// Repeated failing automatic saves give one message; a save asked for from the menu always gives
// its own, and after a successful automatic save the next failure is reported again, bringing the
// count to three.
TEST(StateFile, AnAutomaticSaveThatKeepsFailingIsToldOnceUntilOneSucceeds)
{
    States t;
    t.addRow("K1AAA", kA);
    t.state.setStateFilename(t.file("later/kepstate.txt"));
    t.state.mnuStateAutoSave()->trigger();
    t.state.autoSaveTick();
    t.state.autoSaveTick();
    EXPECT_EQ(t.s.prompts.messages.size(), 1u);
    // A save asked for by the user is always answered.
    t.state.mnuStateSave()->trigger();
    EXPECT_EQ(t.s.prompts.messages.size(), 2u);

    ASSERT_TRUE(QDir().mkpath(t.file("later")));
    t.state.autoSaveTick();
    EXPECT_TRUE(QFile::exists(t.state.StateFilename()));
    ASSERT_TRUE(QDir(t.file("later")).removeRecursively());
    t.state.autoSaveTick();
    EXPECT_EQ(t.s.prompts.messages.size(), 3u);
}

TEST(StateFile, MenuItemsAskWithTheirTitleAndTheStateFileAsTheProposedName)
{
    // A pointer to the member that returns the menu item, the title it must ask with, and whether
    // the scripted prompt supplies an answer.
    struct Case {
        QAction *(StateFile::*item)();
        QString title;
        bool answered;
    };
    for (const Case &c : {
             Case{&StateFile::mnuStateSaveFilename, kStateTitle, true},
             Case{&StateFile::mnuStateLoadFilename, kStateTitle, true},
             Case{&StateFile::mnuStateFilename, kStateTitle, true},
             Case{&StateFile::mnuStatePos, kPosTitle, true},
             Case{&StateFile::mnuStateSaveFilename, kStateTitle, false},
             Case{&StateFile::mnuStateLoadFilename, kStateTitle, false},
             Case{&StateFile::mnuStateFilename, kStateTitle, false},
             Case{&StateFile::mnuStatePos, kPosTitle, false},
         }) {
        States t;
        t.recordOnly = true;
        t.addRow("K1AAA", kA);
        const QString proposed = t.state.StateFilename();
        const QString chosen = t.file("chosen.txt");
        // The chosen file holds a quoted kC record and an unquoted position item, so loading it as
        // state and as a position file give different lines.
        ASSERT_TRUE(WriteAll(chosen, "\"" + QByteArray::fromStdString(kC) + "\"\r\nK1DDD!1.00N/1.00E-\r\n"));
        QSignalSpy named(&t.state, &StateFile::fileNameChosen);
        // Without a pushed answer the prompt is cancelled, and nothing may be saved, loaded or
        // renamed.
        if (c.answered)
            t.s.prompts.answers.push_back(chosen);
        QAction *item = (t.state.*c.item)();
        SCOPED_TRACE(item->objectName().toStdString() + (c.answered ? " answered" : " cancelled"));
        item->trigger();

        EXPECT_EQ(t.s.prompts.questions, std::vector<QString>{c.title});
        // Every item proposes the current state file name, and none of them creates that file.
        EXPECT_EQ(t.s.prompts.offered, std::vector<QString>{proposed});
        EXPECT_TRUE(t.s.prompts.messages.empty());
        EXPECT_FALSE(QFile::exists(proposed));
        const QString name = item->objectName();
        const bool saves = c.answered && name == QStringLiteral("mnuStateSaveFilename");
        EXPECT_EQ(ReadAll(chosen).startsWith("\"" + QByteArray::fromStdString(kA)), saves);
        std::vector<Seen> loaded;
        if (c.answered && name == QStringLiteral("mnuStateLoadFilename"))
            loaded = {{kC, "Save State"}, {"K1DDD!1.00N/1.00E-", "Save State"}};
        if (c.answered && name == QStringLiteral("mnuStatePos"))
            loaded = {{"K1DDD>APRS:!1.00N/1.00E-", "POS FILE"}};
        EXPECT_EQ(t.seen, loaded);
        const bool renames = c.answered && name == QStringLiteral("mnuStateFilename");
        // Only mnuStateFilename changes the state file name, and only it emits fileNameChosen,
        // once.
        EXPECT_EQ(t.state.StateFilename(), renames ? chosen : proposed);
        EXPECT_EQ(named.count(), renames ? 1 : 0);
    }
}

// The plain save and load items use the state file without asking any question.
TEST(StateFile, SaveAndLoadUseTheStateFile)
{
    States t;
    t.addRow("K1AAA", kA);
    t.state.mnuStateSave()->trigger();
    EXPECT_EQ(ReadAll(t.state.StateFilename()), QByteArray::fromStdString("\"" + kA + "\"\r\n"));
    t.recordOnly = true;
    t.state.mnuStateLoad()->trigger();
    EXPECT_EQ(t.seen, (std::vector<Seen>{{kA, "Save State"}}));
    EXPECT_TRUE(t.s.prompts.questions.empty());
}

} // namespace
} // namespace kepaprs::testing
