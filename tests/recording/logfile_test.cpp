#include "filesizelimit.h"
#include "recording/logfile.h"
#include "scriptedprompts.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace kepaprs::testing {
namespace {

QByteArray Contents(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

struct Log {
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    LogFile log{prompts, '.'};
    QString path = dir.filePath(QStringLiteral("kepaprs.txt"));

    Log() { log.setFileName(path); }
    void toggle() { log.mnuLogOpen()->trigger(); }
};

TEST(LogFile, OnOffOnAppendsWithoutLosingLines)
{
    Log l;
    {
        QFile earlier(l.path);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("from an earlier run\r\n");
    }
    l.toggle();
    ASSERT_TRUE(l.log.isOpen());
    l.log.text("one").endLine();
    l.toggle();
    EXPECT_FALSE(l.log.isOpen());
    l.log.text("while closed").endLine();
    l.toggle();
    l.log.text("two").endLine();
    EXPECT_EQ(Contents(l.path), "from an earlier run\r\none\r\ntwo\r\n");
}

TEST(LogFile, ANewNameTakesEffectAtTheNextOpening)
{
    Log l;
    const QString other = l.dir.filePath(QStringLiteral("other.txt"));
    QSignalSpy chosen(&l.log, &LogFile::fileNameChosen);
    l.toggle();
    l.log.text("before").endLine();

    l.prompts.answers.push_back(other);
    l.log.mnuLogFilename()->trigger();
    ASSERT_EQ(l.prompts.questions.size(), 1u);
    EXPECT_EQ(l.prompts.questions[0], "Please enter full filename for logging");
    EXPECT_EQ(l.prompts.offered[0], l.path);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen[0][0].toString(), other);
    EXPECT_EQ(l.log.fileName(), other);

    l.log.text("still the old file").endLine();
    l.toggle();
    l.toggle();
    l.log.text("now the new file").endLine();
    EXPECT_EQ(Contents(l.path), "before\r\nstill the old file\r\n");
    EXPECT_EQ(Contents(other), "now the new file\r\n");
}

TEST(LogFile, CancellingTheFileDialogKeepsTheName)
{
    Log l;
    QSignalSpy chosen(&l.log, &LogFile::fileNameChosen);
    l.log.mnuLogFilename()->trigger();
    EXPECT_EQ(l.log.fileName(), l.path);
    EXPECT_EQ(chosen.count(), 0);
}

TEST(LogFile, AFileThatCannotBeOpenedIsNamedAndLeavesLoggingOff)
{
    Log l;
    const QString bad = l.dir.filePath(QStringLiteral("missing/folder/kepaprs.txt"));
    l.log.setFileName(bad);
    l.toggle();
    EXPECT_FALSE(l.log.mnuLogOpen()->isChecked());
    EXPECT_FALSE(l.log.isOpen());
    ASSERT_EQ(l.prompts.messages.size(), 1u);
    EXPECT_TRUE(l.prompts.messages[0].contains(bad)) << l.prompts.messages[0].toStdString();
    l.log.text("nowhere").endLine();

    // The next click tries again rather than closing a log that never opened.
    l.log.setFileName(l.path);
    l.toggle();
    EXPECT_TRUE(l.log.isOpen());
    l.log.text("here").endLine();
    EXPECT_EQ(Contents(l.path), "here\r\n");
}

TEST(LogFile, NumbersInPrintStyle)
{
    Log l;
    l.toggle();
    l.log.text("BAD TNC,K1ABC,").number(0).text(",").number(-33.86).text(",").number(-0.0).text(",");
    l.log.number(151.2).endLine();
    EXPECT_EQ(Contents(l.path), "BAD TNC,K1ABC, 0 ,-33.86 , 0 , 151.2 \r\n");
}

TEST(LogFile, NumbersTakeTheDecimalSeparatorItWasGiven)
{
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    LogFile log(prompts, ',');
    log.setFileName(dir.filePath(QStringLiteral("kepaprs.txt")));
    log.mnuLogOpen()->trigger();
    log.number(1.5).number(-2.25).endLine();
    EXPECT_EQ(Contents(log.fileName()), " 1,5 -2,25 \r\n");
}

// The log is one stream of pieces: a writer that flushes without ending its line leaves it open,
// and the next writer's words follow on the same line. Logs from before read so; readers of the
// log (and its tests) see the line exactly as the writers made it.
TEST(LogFile, AnUnendedLineIsContinuedByTheNextWriter)
{
    Log l;
    l.toggle();
    l.log.text("wsArray Client").flush();
    l.log.text("AGWPE Client").text("K1ABC>APRS:>hi").endLine();
    EXPECT_EQ(Contents(l.path), "wsArray ClientAGWPE ClientK1ABC>APRS:>hi\r\n");
}

TEST(LogFile, WritesThatFailAreToldOnceWhileLoggingGoesOn)
{
    struct Case {
        const char *what;
        bool sizeLimit; // else the log is a device that is always full
    };
    for (const Case &c : {Case{"a file that may grow no more", true}, Case{"a full device", false}}) {
        SCOPED_TRACE(c.what);
        Log l;
        if (!c.sizeLimit) {
            if (!QFile::exists(QStringLiteral("/dev/full")))
                continue;
            l.log.setFileName(QStringLiteral("/dev/full"));
        }
        l.toggle();
        ASSERT_TRUE(l.log.isOpen());
        l.log.text("before").endLine();
        {
            // Room for the first line and a piece of the second.
            std::optional<FileSizeLimit> limit;
            if (c.sizeLimit) {
                limit.emplace(Contents(l.path).size() + 12);
                ASSERT_TRUE(limit->ok());
            }
            for (int i = 0; i < 20; ++i)
                l.log.text("line ").number(i).endLine();
            l.log.text("wsArray Client").flush();
        }
        QTest::qWait(0);
        ASSERT_EQ(l.prompts.messages.size(), 1U);
        const QString message = l.prompts.messages[0];
        EXPECT_TRUE(message.contains(l.log.fileName())) << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("Logging goes on"))) << message.toStdString();
        if (c.sizeLimit) {
            EXPECT_TRUE(Contents(l.path).startsWith("before\r\nline  0 \r\nli"))
                << Contents(l.path).toStdString();
        }
    }
}

TEST(LogFile, ALineWrittenAfterAFailureMakesTheNextFailureNewsAgain)
{
    Log l;
    l.toggle();
    l.log.text("first").endLine();
    const auto full = [&] { return FileSizeLimit(static_cast<rlim_t>(Contents(l.path).size())); };
    {
        const FileSizeLimit limit = full();
        l.log.text("lost").endLine();
        l.log.text("lost too").endLine();
    }
    l.log.text("written again").endLine();
    QTest::qWait(0);
    EXPECT_EQ(l.prompts.messages.size(), 1U);
    {
        const FileSizeLimit limit = full();
        l.log.text("lost again").endLine();
    }
    QTest::qWait(0);
    EXPECT_EQ(l.prompts.messages.size(), 2U);
    EXPECT_EQ(Contents(l.path), "first\r\nwritten again\r\n");
}

// Past its limit the log moves to NAME.1 and starts afresh: whatever arrives, it holds at most
// twice the limit on disk, and the newest lines are always there, whole.
TEST(LogFile, PastItsLimitTheLogMovesToOneOlderFile)
{
    Log l;
    QFile(l.path + QStringLiteral(".1")).open(QIODevice::WriteOnly); // an old one is replaced
    l.log.setSizeLimit(1);                                           // raised to the smallest limit
    ASSERT_EQ(l.log.sizeLimit(), LogFile::kMinimumSizeLimit);
    l.toggle();
    const std::string line(99, 'x'); // 101 bytes with its end
    const int lines = 3 * LogFile::kMinimumSizeLimit / 101;
    for (int i = 0; i < lines; ++i)
        l.log.text(line).endLine();
    l.log.text("last").endLine();
    l.toggle();
    const QByteArray current = Contents(l.path);
    const QByteArray older = Contents(l.path + QStringLiteral(".1"));
    EXPECT_LE(current.size(), LogFile::kMinimumSizeLimit);
    EXPECT_GT(older.size(), LogFile::kMinimumSizeLimit - 101);
    EXPECT_LE(older.size(), LogFile::kMinimumSizeLimit);
    EXPECT_TRUE(current.endsWith("x\r\nlast\r\n"));
    EXPECT_EQ((current.size() + older.size() - 6) % 101, 0) << "only whole lines";
    EXPECT_TRUE(older.startsWith(QByteArray(line.c_str()) + "\r\n"));

    // Opened again, it counts what the file already holds.
    l.toggle();
    for (int i = 0; i < lines; ++i)
        l.log.text(line).endLine();
    EXPECT_LE(QFileInfo(l.path).size(), LogFile::kMinimumSizeLimit);
    EXPECT_TRUE(l.prompts.messages.empty());
}

} // namespace
} // namespace kepaprs::testing
