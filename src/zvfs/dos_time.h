// MS-DOS dates and times, as ZIP headers store them, read as local time.
#pragma once

#include <cstdint>
#include <ctime>

namespace quenlet::zvfs {

// The broken-down fields of an MS-DOS date and time.
struct DosFields {
    int year, month, day, hour, minute, second;
};

DosFields SplitDosTime(std::uint16_t dosDate, std::uint16_t dosTime);

// Seconds since 1970: the fields replace those of the current local time and
// mktime converts the result, so the daylight-saving flag is the one in force
// at the moment of the call.
std::time_t DosTimeToUnix(std::uint16_t dosDate, std::uint16_t dosTime);

}  // namespace quenlet::zvfs
