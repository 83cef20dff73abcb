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
