#include "base/datenumber.h"

#include <gtest/gtest.h>

namespace kepaprs {
namespace {

constexpr double kDay = 45487; // 14 July 2024
constexpr double kSecond = 1.0 / 86400;

TEST(DateNumber, CountsDaysFrom30December1899)
{
    struct Case {
        QDateTime dateTime;
        double days;
    };
    for (const auto &c : {
             Case{QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC), 0},
             Case{QDateTime(QDate(1900, 1, 1), QTime(18, 0), Qt::UTC), 2.75},
             Case{QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC), 25569},
             Case{QDateTime(QDate(2024, 7, 14), QTime(12, 0), Qt::UTC), 45487.5},
         }) {
        EXPECT_EQ(ToDateNumber(c.dateTime), c.days);
        EXPECT_EQ(FromDateNumber(c.days), c.dateTime);
    }
}

TEST(DateNumber, TextIsIsoToTheMillisecond)
{
    EXPECT_EQ(DateNumberText(kDay), "2024-07-14 00:00:00.000");
    EXPECT_EQ(DateNumberText(kDay + 0.5 + 0.123 * kSecond), "2024-07-14 12:00:00.123");
    EXPECT_EQ(DateNumberText(2), "1900-01-01 00:00:00.000");
    EXPECT_EQ(DateNumberText(60), "1900-02-28 00:00:00.000");
    for (const double time : {kDay, kDay + 0.999, 36526.75, 73050.0001})
        EXPECT_NEAR(DateNumberFromText(DateNumberText(time)), time, 0.0005 * kSecond);
    EXPECT_NEAR(DateNumberFromText("2024-07-14T06:00:00"), kDay + 0.25, 1e-9);
}

} // namespace
} // namespace kepaprs
