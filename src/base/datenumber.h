#pragma once

#include <QDateTime>

#include <string>
#include <string_view>

namespace kepaprs {

// Date-time numbers as the program stores them everywhere (table, state files, database): days
// since 30 December 1899 as a double, the fraction being the time of day. A number carries no
// zone; whether it reads local or UTC time is up to whoever keeps it.

// Milliseconds since 1 January 1970 00:00 of the same clock, as a date number.
double DateNumberOfMSecs(qint64 msecs);
// The wall-clock reading of a date-time, whatever zone it is given in.
double ToDateNumber(const QDateTime &dateTime);
// The wall-clock reading a number stands for, as a UTC date-time so no zone rule (a summer-time
// gap) shifts it. A number that is no number reads as day 0.
QDateTime FromDateNumber(double days);

// "YYYY-MM-DD HH:MM:SS.mmm", to the millisecond, for any year the number reaches.
std::string DateNumberText(double days);
// The reading of "YYYY-MM-DD HH:MM:SS[.mmm]" (also with a "T" between date and time); 0 when the
// text is no date and time.
double DateNumberFromText(std::string_view text);

} // namespace kepaprs
