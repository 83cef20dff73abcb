// MS-DOS date and time words: see dos_time.h.
#include "stowage/dos_time.h"

namespace quenlet::stowage {

DosDateTime DosDateTimeFromCalendar(const std::tm& local) {
    const int year = local.tm_year + 1900;
    if (year < 1980) return kDosEarliest;
    if (year > 2107) return kDosLatest;
    DosDateTime dos;
    dos.date = static_cast<std::uint16_t>(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
    // A leap second (60) would overflow the two-second field; hold it at 58.
    const int second = local.tm_sec > 59 ? 59 : local.tm_sec;
    dos.time = static_cast<std::uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (second / 2));
    return dos;
}

DosDateTime DosDateTimeFromEpoch(std::int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (localtime_r(&t, &local) == nullptr) return seconds < 0 ? kDosEarliest : kDosLatest;
    return DosDateTimeFromCalendar(local);
}

}  // namespace quenlet::stowage
