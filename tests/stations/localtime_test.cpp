#include "stationsfixture.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace kepaprs::testing {
namespace {

TEST(LocalTime, TheBiasIsTheOffsetInForceNow)
{
    struct Case {
        QTimeZone zone;
        QDateTime utc;
        int bias;
        QTime local;
    };
    const QDateTime summer(QDate(2024, 7, 14), QTime(12, 0), Qt::UTC);
    const QDateTime winter(QDate(2024, 1, 14), QTime(12, 0), Qt::UTC);
    for (const auto &c : {
             Case{QTimeZone("Europe/Paris"), summer, -120, QTime(14, 0)},
             Case{QTimeZone("Europe/Paris"), winter, -60, QTime(13, 0)},
             Case{QTimeZone("Australia/Sydney"), summer, -600, QTime(22, 0)},
             Case{QTimeZone("Australia/Sydney"), winter, -660, QTime(23, 0)},
             Case{QTimeZone(-5 * 3600 - 30 * 60), summer, 330, QTime(6, 30)},
             Case{QTimeZone("UTC"), summer, 0, QTime(12, 0)},
         }) {
        ASSERT_TRUE(c.zone.isValid());
        FixedClock clock;
        clock.zone = c.zone;
        clock.msecs = c.utc.toMSecsSinceEpoch();
        LocalTime time(clock);
        SCOPED_TRACE(c.zone.id().toStdString());
        EXPECT_EQ(time.UtcBias(), c.bias);
        EXPECT_EQ(time.now().local, ToDateNumber(QDateTime(c.utc.date(), c.local, Qt::UTC)));
    }
}

// The general date format is the locale's; this pins one so the text can be compared.
class CLocale {
public:
    CLocale() { QLocale::setDefault(QLocale::c()); }
    ~CLocale() { QLocale::setDefault(m_previous); }

private:
    QLocale m_previous;
};

TEST(LocalTime, NowIsTakenToTheWholeSecondAndFollowsTheClock)
{
    const CLocale locale;
    FixedClock clock;
    LocalTime time(clock);
    EXPECT_EQ(time.now().local, Stations::LocalNow());
    // A plain local reading: no milliseconds, no zone name.
    EXPECT_EQ(time.now().text, "14 Jul 2024 14:34:56");

    clock.msecs += 200; // 12:34:56.989, the same second
    EXPECT_EQ(time.now().local, Stations::LocalNow());
    clock.msecs += 11; // 12:34:57.000
    EXPECT_EQ(time.now().local, ToDateNumber(QDateTime(QDate(2024, 7, 14), QTime(14, 34, 57), Qt::UTC)));

    // Summer time ends at 01:00 UTC on 27 October 2024.
    clock.msecs = QDateTime(QDate(2024, 10, 27), QTime(1, 0), Qt::UTC).toMSecsSinceEpoch();
    EXPECT_EQ(time.UtcBias(), -60);
    clock.msecs -= 1000;
    EXPECT_EQ(time.UtcBias(), -120);
}

// The text goes into station descriptions, which are bytes shown as Latin-1: a locale that spells
// dates with other letters must not turn them into question marks.
TEST(LocalTime, NowTextKeepsTheLocaleWhereLatin1HoldsItAndIsNeverQuestionMarks)
{
    struct Case {
        QLocale locale;
        const char *expected; // empty: any text without question marks
    };
    const QLocale previous;
    for (const auto &c : {
             Case{QLocale(QLocale::German, QLocale::Germany), "14.07.24 14:34:56"},
             Case{QLocale(QLocale::Russian, QLocale::Russia), "14.07.2024 14:34:56"},
             Case{QLocale(QLocale::Chinese, QLocale::China), "2024/7/14 14:34:56"},
             Case{QLocale(QLocale::Greek, QLocale::Greece), ""},
             Case{QLocale(QLocale::Arabic, QLocale::Egypt), "2024-07-14 14:34:56"},
         }) {
        QLocale::setDefault(c.locale);
        FixedClock clock;
        LocalTime time(clock);
        const std::string text = time.now().text;
        SCOPED_TRACE(c.locale.name().toStdString() + ": " + text);
        EXPECT_EQ(text.find('?'), std::string::npos);
        EXPECT_NE(text.find("14"), std::string::npos);
        if (*c.expected != 0) {
            EXPECT_EQ(text, c.expected);
        }
    }
    QLocale::setDefault(previous);
}

} // namespace
} // namespace kepaprs::testing
