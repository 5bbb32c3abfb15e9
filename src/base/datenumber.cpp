/*
 * Converts between date numbers, Qt date-times and text. The Qt conversions go through Unix
 * milliseconds shifted by the epoch day. The text forms split a number into whole days and
 * milliseconds of the day, and turn the days into a civil date with the two private integer
 * routines, which are inverses of each other.
 */
#include "base/datenumber.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace kepaprs {

namespace {

constexpr std::int64_t kMsPerDay = 86400000;
// Day number of 1970-01-01 counted from 30 December 1899.
constexpr std::int64_t kUnixEpochDay = 25569;

// Days since 1970-01-01 to a civil date (proleptic Gregorian), in integers so that years far from
// today come out exact.
void CivilFromDays(std::int64_t z, int &year, unsigned &month, unsigned &day)
{
    z += 719468;
    // C++ division truncates toward zero, so a negative count is shifted first to make the era
    // round down instead.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = doy - (153 * mp + 2) / 5 + 1;
    // The year is counted from March, so January and February belong to the following calendar
    // year.
    month = mp < 10 ? mp + 3 : mp - 9;
    year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

std::int64_t DaysFromCivil(int year, unsigned month, unsigned day)
{
    // The inverse shift: January and February count as months of the year before.
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yoe = static_cast<unsigned>(year - era * 400);
    const unsigned doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

} // namespace

double DateNumberOfMSecs(qint64 msecs)
{
    return static_cast<double>(kUnixEpochDay) + static_cast<double>(msecs) / static_cast<double>(kMsPerDay);
}

double ToDateNumber(const QDateTime &dateTime)
{
    // Rebuilding the date-time in UTC from its own date and time keeps the wall-clock reading and
    // drops the offset: 12:00 on 1970-01-01 in any zone gives 25569.5.
    return DateNumberOfMSecs(QDateTime(dateTime.date(), dateTime.time(), Qt::UTC).toMSecsSinceEpoch());
}

QDateTime FromDateNumber(double days)
{
    if (!std::isfinite(days))
        days = 0;
    const auto msecs = static_cast<qint64>(
        std::llround((days - static_cast<double>(kUnixEpochDay)) * static_cast<double>(kMsPerDay)));
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
}

std::string DateNumberText(double days)
{
    // Rounding to whole milliseconds first keeps a fraction just under a second from printing as a
    // 60th second.
    const auto ms = static_cast<std::int64_t>(std::llround(days * static_cast<double>(kMsPerDay)));
    std::int64_t whole = ms / kMsPerDay;
    std::int64_t rest = ms % kMsPerDay;
    // Borrowing a day keeps the time of day positive: -0.25 becomes day -1 at 18:00, which prints
    // as 1899-12-29 18:00:00.000.
    if (rest < 0) {
        rest += kMsPerDay;
        --whole;
    }
    int year = 0;
    unsigned month = 0;
    unsigned day = 0;
    // Example: 25569.5 gives 25569 days and 43200000 ms, so day 0 from 1970 and "1970-01-01
    // 12:00:00.000".
    CivilFromDays(whole - kUnixEpochDay, year, month, day);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d.%03d", year, month, day,
                  static_cast<int>(rest / 3600000), static_cast<int>(rest / 60000 % 60),
                  static_cast<int>(rest / 1000 % 60), static_cast<int>(rest % 1000));
    return text;
}

double DateNumberFromText(std::string_view text)
{
    int year = 0;
    unsigned month = 0;
    unsigned day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int milli = 0;
    const std::string copy(text);
    // The separator is matched but not counted, and the milliseconds are optional, so six fields
    // are enough: "1970-01-01T12:00:00" reads as 25569.5.
    if (std::sscanf(copy.c_str(), "%d-%u-%u%*1[ T]%d:%d:%d.%d", &year, &month, &day, &hour, &minute, &second,
                    &milli) < 6)
        return 0;
    const std::int64_t ms = (DaysFromCivil(year, month, day) + kUnixEpochDay) * kMsPerDay +
                            ((hour * 60 + minute) * 60 + second) * 1000 + milli;
    return static_cast<double>(ms) / static_cast<double>(kMsPerDay);
}

} // namespace kepaprs
