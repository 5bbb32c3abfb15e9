#pragma once

#include <string>

namespace kepaprs {

// Number texts as the program shows and logs them. `point` is the decimal separator: the locale's
// for texts a person reads, "." for anything a machine reads.

// General number: up to 15 significant digits, no trailing zeros, an exponent ("1E+16", "1E-05")
// only where fixed notation would be longer. Negative zero is "0".
void AppendGeneralNumber(std::string &out, double value, char point = '.');

// The form a print statement gives a number: a blank or the minus sign, the general number, one
// blank.
void AppendPrintNumber(std::string &out, double value, char point = '.');

// Rounded to `decimals` places (halves away from zero) and padded with leading zeros to at least
// `integerDigits` digits before the point, like the format "00.000". Decimals run from 0 to 9;
// with none there is no point, like "##0" (integerDigits 1) or "00".
void AppendFixedNumber(std::string &out, double value, int integerDigits, int decimals, char point = '.');

} // namespace kepaprs
