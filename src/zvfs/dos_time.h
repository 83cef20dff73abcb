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

// Converts MS-DOS dates and times to seconds since 1970, read as local time: mktime
// decides whether daylight saving was in force at that date, so a summer time reads as
// summer time whenever it is converted. Remembers the last conversion, since the members
// of an archive often share their time.
class DosTimeConverter {
public:
    std::time_t Convert(std::uint16_t dosDate, std::uint16_t dosTime);

private:
    std::uint32_t lastKey_ = 0;
    std::time_t last_ = 0;
    bool hasLast_ = false;
};

// One conversion.
std::time_t DosTimeToUnix(std::uint16_t dosDate, std::uint16_t dosTime);

}  // namespace quenlet::zvfs
