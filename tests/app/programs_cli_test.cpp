// Each built program asked for its help, its version, and given an option it does not know, as a
// user or a manual-page generator asks: each answers at once, and kepaprs without a display and
// without touching its settings.
#include "app/keywords.h"
#include "programrun.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace kepaprs {
namespace {

struct ProgramOutput {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// The program run in a fresh home, with no display and no platform named.
ProgramOutput RunProgram(testing::ProgramRun &program, const QStringList &arguments)
{
    program.setOutputCaptured(true);
    program.unsetEnvironment(QStringLiteral("DISPLAY"));
    program.unsetEnvironment(QStringLiteral("WAYLAND_DISPLAY"));
    program.unsetEnvironment(QStringLiteral("QT_QPA_PLATFORM"));
    ProgramOutput run;
    if (!program.start({}, arguments) || !program.process().waitForFinished(20000) ||
        program.process().exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = program.process().exitCode();
    run.out = program.process().readAllStandardOutput();
    run.err = program.process().readAllStandardError();
    return run;
}

QByteArray ReadAll(const QString &name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(ProgramsCommandLine, HelpVersionAndUnknownOptions)
{
    struct Program {
        const char *path;
        const char *name;
    };
    const Program programs[] = {
        {KEPAPRS_PROGRAM, "kepaprs"},
        {APRSDECODE_PROGRAM, "aprsdecode"},
        {TRAKBOX_PROGRAM, "trakbox"},
        {UIVIEW_PUBLISH_PROGRAM, "uiview-publish"},
    };
    struct Case {
        const char *argument;
        int exitCode;
    };
    const Case cases[] = {{"--help", 0}, {"-h", 0}, {"--version", 0}, {"--bogus", 2}};
    for (const Program &p : programs) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(p.name) + " " + c.argument);
            testing::ProgramRun program(QString::fromLatin1(p.path));
            const ProgramOutput run = RunProgram(program, {QString::fromLatin1(c.argument)});
            EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
            const QByteArray name(p.name);
            if (c.exitCode == 2) {
                EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
                EXPECT_TRUE(run.err.contains("bogus")) << run.err.toStdString();
                EXPECT_TRUE(run.err.contains(name + " --help")) << run.err.toStdString();
            } else if (QByteArray(c.argument) == "--version") {
                EXPECT_EQ(run.out, name + " " KEPAPRS_VERSION "\n");
            } else {
                // A manual page is made of it: the synopsis first, then the options.
                EXPECT_TRUE(run.out.startsWith("Usage: " + name + " ")) << run.out.toStdString();
                EXPECT_TRUE(run.out.contains("\nOptions:\n")) << run.out.toStdString();
                // kepaprs also takes -v, as a newcomer types it.
                const char *version = name == "kepaprs" ? "  -v, --version " : "  --version ";
                for (const char *option : {"  -h, --help ", version})
                    EXPECT_TRUE(run.out.contains(option)) << option;
            }
        }
    }
}

TEST(ProgramsCommandLine, KepaprsTakesVAsTheVersion)
{
    testing::ProgramRun program(QStringLiteral(KEPAPRS_PROGRAM));
    const ProgramOutput run = RunProgram(program, {QStringLiteral("-v")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, "kepaprs " KEPAPRS_VERSION "\n");
}

TEST(ProgramsCommandLine, KepaprsWithoutADisplaySaysSoAndPointsToHeadless)
{
    testing::ProgramRun program(QStringLiteral(KEPAPRS_PROGRAM));
    const ProgramOutput run = RunProgram(program, {QStringLiteral("hub")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "kepaprs: there is no display to show the windows on (neither DISPLAY nor "
                       "WAYLAND_DISPLAY is set).\nTo run without windows, as a service: kepaprs --headless "
                       "KEYWORDS (see kepaprs --help).\n");
}

TEST(ProgramsCommandLine, KepaprsHelpListsEveryKeywordAndLeavesTheSettingsAlone)
{
    testing::ProgramRun program(QStringLiteral(KEPAPRS_PROGRAM));
    const QString settings = program.homeFile(QStringLiteral(".config/KepAPRS/KepAPRS.conf"));
    const ProgramOutput run = RunProgram(program, {QStringLiteral("--help"), QStringLiteral("hub")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.err, QByteArray());
    const QByteArray keywords = run.out.mid(run.out.indexOf("\nKeywords:\n"));
    for (const Keyword &keyword : kKeywords) {
        const QByteArray word(keyword.word);
        EXPECT_TRUE(
            keywords.contains("\n  " + word + (keyword.hasNoForm ? ", NO" + word : QByteArray()) + " "))
            << keyword.word;
    }
    // The settings file holds only what the test wrote, and the program made no data folder, as
    // its start does first.
    const QByteArray stored = ReadAll(settings);
    EXPECT_TRUE(stored.startsWith("[hub]\nlogintimeout=3600\n\n[uiview]\n")) << stored.toStdString();
    EXPECT_EQ(stored.count('['), 2) << stored.toStdString();
    EXPECT_FALSE(QDir(program.homeFile(QStringLiteral(".local"))).exists());
}

} // namespace
} // namespace kepaprs
