#pragma once

#include <string>

namespace kepaprs {

struct StationRow;

// The sentences that drive the map program's moving map from a tracked station, as a GPS receiver
// would send them but without checksums. Numbers always use "." whatever the locale.
//
//   $GPRMC,HHMMSS.000,A,DDMM.mmm,N,DDDMM.mmm,E,<speed>,<heading>,DDMMYY,,<CR><LF>
//   $GPGGA,000000.000,DDMM.mmm,N,DDDMM.mmm,E,1,04,24.4,<altitude m 00000.00>,M,,,,0000
//
// Times and dates are the row's DateSerial (UTC); speed and heading are the row's cell texts.
void BuildRmc(const StationRow &row, std::string &sentence);
void BuildGga(const StationRow &row, std::string &sentence);

} // namespace kepaprs
