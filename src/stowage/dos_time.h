// MS-DOS date and time words as ZIP headers store them, from local time.
#pragma once

#include <cstdint>
#include <ctime>

namespace quenlet::stowage {

struct DosDateTime {
    std::uint16_t time = 0;  // hour << 11 | minute << 5 | second / 2
    std::uint16_t date = 0;  // (year - 1980) << 9 | month << 5 | day
};

// The earliest and latest moments the words can hold.
inline constexpr DosDateTime kDosEarliest{0, (0 << 9) | (1 << 5) | 1};  // 1980-01-01 00:00:00
inline constexpr DosDateTime kDosLatest{(23 << 11) | (59 << 5) | 29,
                                        (127 << 9) | (12 << 5) | 31};  // 2107-12-31 23:59:58

// From a broken-down local time; times outside 1980..2107 are pinned to the
// nearest end of the range.
DosDateTime DosDateTimeFromCalendar(const std::tm& local);

// From seconds since 1970-01-01 UTC, through the local time zone. A time that
// the platform cannot convert is pinned the same way by its sign.
DosDateTime DosDateTimeFromEpoch(std::int64_t seconds);

}  // namespace quenlet::stowage
