#include "zvfs/dos_time.h"

namespace quenlet::zvfs {

DosFields SplitDosTime(std::uint16_t dosDate, std::uint16_t dosTime) {
    return DosFields{1980 + (dosDate >> 9), (dosDate >> 5) & 15, dosDate & 31,
                     dosTime >> 11,         (dosTime >> 5) & 63, 2 * (dosTime & 31)};
}

std::time_t DosTimeToUnix(std::uint16_t dosDate, std::uint16_t dosTime) {
    const DosFields fields = SplitDosTime(dosDate, dosTime);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    local.tm_year = fields.year - 1900;
    local.tm_mon = fields.month - 1;
    local.tm_mday = fields.day;
    local.tm_hour = fields.hour;
    local.tm_min = fields.minute;
    local.tm_sec = fields.second;
    return std::mktime(&local);
}

}  // namespace quenlet::zvfs
