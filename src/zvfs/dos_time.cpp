/*
 * Unpacks MS-DOS dates and times and converts them to time_t in local time through mktime, caching
 * the last one.
 */
#include "zvfs/dos_time.h"

namespace quenlet::zvfs {

DosFields SplitDosTime(std::uint16_t dosDate, std::uint16_t dosTime) {
    // Date bits are year-1980 in 15-9, month in 8-5, day in 4-0. Time bits are hour, minute and
    // halved seconds. For example, date 0x5021 gives 2020, month 1, day 1.
    return DosFields{1980 + (dosDate >> 9), (dosDate >> 5) & 15, dosDate & 31,
                     dosTime >> 11,         (dosTime >> 5) & 63, 2 * (dosTime & 31)};
}

std::time_t DosTimeConverter::Convert(std::uint16_t dosDate, std::uint16_t dosTime) {
    const std::uint32_t key = static_cast<std::uint32_t>(dosDate) << 16 | dosTime;
    if (hasLast_ && key == lastKey_) return last_;
    const DosFields fields = SplitDosTime(dosDate, dosTime);
    std::tm local{};
    local.tm_isdst = -1;  // whatever was in force at that date
    local.tm_year = fields.year - 1900;
    local.tm_mon = fields.month - 1;
    local.tm_mday = fields.day;
    local.tm_hour = fields.hour;
    local.tm_min = fields.minute;
    local.tm_sec = fields.second;
    last_ = std::mktime(&local);
    lastKey_ = key;
    hasLast_ = true;
    return last_;
}

std::time_t DosTimeToUnix(std::uint16_t dosDate, std::uint16_t dosTime) {
    return DosTimeConverter().Convert(dosDate, dosTime);
}

}  // namespace quenlet::zvfs
