/*
 * Checks the conversion of calendar times and epoch seconds into a pair of 16-bit DOS words. The
 * date word packs year − 1980 from bit 9, the month in bits 5–8 and the day in bits 0–4. The time
 * word packs the hour from bit 11, the minute in bits 5–10 and the seconds halved in bits 0–4.
 * Calendar times outside 1980–2107 are clamped to the ends of that range. The epoch conversion
 * goes through local time, so its fixture pins TZ and restores it afterwards.
 */
#include "stowage/dos_time.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace quenlet::stowage;

// tm_year counts from 1900 and tm_mon from zero. All other fields, such as tm_isdst, stay zero.
std::tm Calendar(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

// For 1980-01-01 the date is (0 << 9) | (1 << 5) | 1 = 0x0021. For 2107-12-31 23:59:59 it is (127
// << 9) | (12 << 5) | 31 = 0xFF9F, and the time is (23 << 11) | (59 << 5) | 29 = 0xBF7D. Both 31
// and 30 seconds store 15, because halving drops the odd second.
TEST(DosTime, FromCalendar) {
    struct Case {
        std::tm local;
        std::uint16_t date, time;
    } cases[] = {
        {Calendar(1980, 1, 1, 0, 0, 0), 0x0021, 0x0000},
        {Calendar(2024, 2, 29, 13, 45, 31), ((2024 - 1980) << 9) | (2 << 5) | 29,
         (13 << 11) | (45 << 5) | 15},
        {Calendar(2024, 2, 29, 13, 45, 30), ((2024 - 1980) << 9) | (2 << 5) | 29,
         (13 << 11) | (45 << 5) | 15},
        {Calendar(2107, 12, 31, 23, 59, 59), 0xFF9F, 0xBF7D},
        // every month from August on and the days after the 15th, whose top bits a wrong mask drops
        {Calendar(2023, 8, 16, 8, 8, 8), ((2023 - 1980) << 9) | (8 << 5) | 16, (8 << 11) | (8 << 5) | 4},
        {Calendar(2023, 9, 30, 9, 30, 58), ((2023 - 1980) << 9) | (9 << 5) | 30, (9 << 11) | (30 << 5) | 29},
        {Calendar(2023, 10, 31, 10, 31, 0), ((2023 - 1980) << 9) | (10 << 5) | 31, (10 << 11) | (31 << 5)},
        {Calendar(2023, 11, 17, 16, 47, 2), ((2023 - 1980) << 9) | (11 << 5) | 17, (16 << 11) | (47 << 5) | 1},
        {Calendar(2023, 12, 24, 23, 59, 58), ((2023 - 1980) << 9) | (12 << 5) | 24, (23 << 11) | (59 << 5) | 29},
        // outside the range of the words: pinned to its ends
        {Calendar(1979, 12, 31, 23, 59, 59), 0x0021, 0x0000},
        {Calendar(1970, 1, 1, 0, 0, 0), 0x0021, 0x0000},
        {Calendar(2108, 1, 1, 0, 0, 0), 0xFF9F, 0xBF7D},
    };
    for (const Case& c : cases) {
        const DosDateTime dos = DosDateTimeFromCalendar(c.local);
        EXPECT_EQ(dos.date, c.date) << c.local.tm_year;
        EXPECT_EQ(dos.time, c.time) << c.local.tm_year;
    }
}

// Saves TZ, switches to UTC0 for each test, and afterwards restores the old value or unsets it if
// there was none. tzset follows each change so the C library rereads the zone.
class DosTimeInZone : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        hadTz_ = tz != nullptr;
        if (hadTz_) oldTz_ = tz;
        setenv("TZ", "UTC0", 1);
        tzset();
    }
    void TearDown() override {
        if (hadTz_) {
            setenv("TZ", oldTz_.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    bool hadTz_ = false;
    std::string oldTz_;
};

// 315532800 + 3 stores time 1, since 3 / 2 = 1. Any instant before 1980 clamps to the lowest date.
// Under the POSIX rule "XXX-2" the sign is inverted, so local time is UTC+2: 1980-01-01 00:00 UTC
// becomes 02:00 local, stored as 2 << 11.
TEST_F(DosTimeInZone, FromEpochSecondsInLocalTime) {
    // 315532800 is 1980-01-01 00:00:00 UTC.
    EXPECT_EQ(DosDateTimeFromEpoch(315532800).date, 0x0021);
    EXPECT_EQ(DosDateTimeFromEpoch(315532800).time, 0);
    EXPECT_EQ(DosDateTimeFromEpoch(315532800 + 3).time, 1);   // odd second rounds down
    EXPECT_EQ(DosDateTimeFromEpoch(315532799).date, 0x0021);  // one second before 1980
    EXPECT_EQ(DosDateTimeFromEpoch(315532799).time, 0);
    EXPECT_EQ(DosDateTimeFromEpoch(-86400).date, 0x0021);  // before 1970
    EXPECT_EQ(DosDateTimeFromEpoch(0).date, 0x0021);

    setenv("TZ", "XXX-2", 1);  // two hours east of UTC
    tzset();
    EXPECT_EQ(DosDateTimeFromEpoch(315532800).time, (2 << 11));
}

}  // namespace
