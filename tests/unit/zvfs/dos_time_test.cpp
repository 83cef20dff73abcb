#include "zvfs/dos_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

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

// Noon in Berlin is 10:00 UTC in summer and 11:00 UTC in winter, whatever the season at
// the moment of conversion: the converter must not carry the current daylight-saving
// flag over to another date. Both dates are converted with one converter, in both orders.
void ExpectBerlinNoons(const char* tz) {
    const char* old = std::getenv("TZ");
    const std::string saved = old ? old : "";
    setenv("TZ", tz, 1);
    tzset();
    const std::uint16_t noon = 12 << 11;
    const std::uint16_t july1 = (45 << 9) | (7 << 5) | 1, january1 = (45 << 9) | (1 << 5) | 1;
    DosTimeConverter forward, backward;
    EXPECT_EQ(forward.Convert(july1, noon), 1751364000) << tz;
    EXPECT_EQ(forward.Convert(january1, noon), 1735729200) << tz;
    EXPECT_EQ(backward.Convert(january1, noon), 1735729200) << tz;
    EXPECT_EQ(backward.Convert(july1, noon), 1751364000) << tz;
    if (old) {
        setenv("TZ", saved.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

TEST(DosTime, DaylightSavingOfTheMembersOwnDate) {
    ExpectBerlinNoons("CET-1CEST,M3.5.0,M10.5.0/3");
}

TEST(DosTime, DaylightSavingInTheBerlinZone) {
    if (!std::ifstream("/usr/share/zoneinfo/Europe/Berlin")) GTEST_SKIP() << "no time-zone database";
    ExpectBerlinNoons("Europe/Berlin");
}
