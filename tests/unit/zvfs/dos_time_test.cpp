#include "zvfs/dos_time.h"

#include <gtest/gtest.h>

using namespace quenlet::zvfs;

TEST(DosTime, Fields) {
    const DosFields f = SplitDosTime(0x5A21, 0x6B3C);
    EXPECT_EQ(f.year, 2025);
    EXPECT_EQ(f.month, 1);
    EXPECT_EQ(f.day, 1);
    EXPECT_EQ(f.hour, 13);
    EXPECT_EQ(f.minute, 25);
    EXPECT_EQ(f.second, 56);
}

TEST(DosTime, ReadAsLocalTime) {
    const std::time_t t = DosTimeToUnix(0x5A21, 0x6B3C);
    std::tm local{};
    localtime_r(&t, &local);
    EXPECT_EQ(local.tm_year, 125);
    EXPECT_EQ(local.tm_mon, 0);
    EXPECT_EQ(local.tm_mday, 1);
    EXPECT_EQ(local.tm_hour, 13);
    EXPECT_EQ(local.tm_min, 25);
    EXPECT_EQ(local.tm_sec, 56);
}

TEST(DosTime, FieldsOfEveryMonthAndTheLateDays) {
    // The month field has four bits and the day field five: months 8 to 12 and days 16 to 31
    // need the top bit of theirs.
    for (int month = 1; month <= 12; ++month) {
        for (int day : {1, 15, 16, 28, 31}) {
            const auto date = static_cast<std::uint16_t>(((2031 - 1980) << 9) | (month << 5) | day);
            const auto time = static_cast<std::uint16_t>((23 << 11) | (59 << 5) | 29);
            const DosFields f = SplitDosTime(date, time);
            EXPECT_EQ(f.year, 2031);
            EXPECT_EQ(f.month, month) << month << "/" << day;
            EXPECT_EQ(f.day, day) << month << "/" << day;
            EXPECT_EQ(f.hour, 23);
            EXPECT_EQ(f.minute, 59);
            EXPECT_EQ(f.second, 58);
        }
    }
}
