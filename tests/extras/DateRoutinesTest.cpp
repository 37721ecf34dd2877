// The date routines and the system-time conversions under them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "extras/DateRoutines.h"

namespace {

// Compares every field, the day of the week and the milliseconds included, so a conversion that
// gets the date right but the weekday wrong still fails the round trip.
bool SameTime(const PlatformSystemTime& a, const PlatformSystemTime& b) {
    return a.year == b.year && a.month == b.month && a.dayOfWeek == b.dayOfWeek && a.day == b.day &&
           a.hour == b.hour && a.minute == b.minute && a.second == b.second && a.milliseconds == b.milliseconds;
}

// Formats a time as year-month-day hour:minute:second.milliseconds with the day of the week after
// it, for failure messages only; snprintf truncates rather than overrunning the 64-byte buffer.
std::string Show(const PlatformSystemTime& t) {
    char text[64];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u.%03u (day %u)", t.year, t.month, t.day, t.hour,
                  t.minute, t.second, t.milliseconds, t.dayOfWeek);
    return text;
}

// Pairs a broken-down time with the file time, in 100-nanosecond ticks since 1 January 1601, that
// it must convert to.
struct DatePoint {
    PlatformSystemTime time;
    uint64_t fileTime;
};

// Dates around the calendar's corners: the epoch of the file time, a century without a leap
// day, a leap day of a 400-year century, the end of 32-bit seconds, and the next century.
const DatePoint Dates[] = {
    {{1601, 1, 1, 1, 0, 0, 0, 0}, 0},                             // Monday
    {{1900, 3, 4, 1, 0, 0, 0, 0}, 94405824000000000},             // Thursday
    {{2000, 2, 2, 29, 0, 0, 0, 0}, 125962560000000000},           // Tuesday
    {{2038, 1, 2, 19, 3, 14, 8, 0}, 137919572480000000},          // Tuesday
    {{2100, 3, 1, 1, 0, 0, 0, 0}, 157520160000000000},            // Monday
    {{2021, 1, 5, 1, 0, 0, 0, 0}, 132539328000000000},            // Friday
    {{2024, 12, 2, 31, 23, 59, 59, 999}, 133801631999990000},     // Tuesday
};

// Checks both directions for each table entry.
TEST(DateRoutines, SystemTimeAndFileTimeAgree) {
    for (const DatePoint& d : Dates) {
        // Seeded with 1 so that a call returning true without writing fails, even for the epoch
        // entry whose expected value is 0.
        uint64_t fileTime = 1;
        ASSERT_TRUE(PlatformSystemTimeToFileTime(d.time, &fileTime)) << Show(d.time);
        EXPECT_EQ(fileTime, d.fileTime) << Show(d.time);
        PlatformSystemTime back{};
        // Converts back from the table's value, not the computed one, so a fault in one direction
        // cannot be hidden by the other.
        ASSERT_TRUE(PlatformFileTimeToSystemTime(d.fileTime, &back));
        EXPECT_TRUE(SameTime(back, d.time)) << Show(back) << " for " << Show(d.time);
    }
}

// Each time in the list has one field out of range: a year before 1601, month 13 or 0, 31 April,
// day 0, hour 24, minute 60, second 60 or 1000 milliseconds.
TEST(DateRoutines, ConversionsRefuseWhatWindowsRefuses) {
    const PlatformSystemTime bad[] = {
        {1600, 12, 0, 31, 0, 0, 0, 0}, {2021, 13, 0, 1, 0, 0, 0, 0}, {2021, 0, 0, 1, 0, 0, 0, 0},
        {2021, 4, 0, 31, 0, 0, 0, 0}, {2021, 1, 0, 0, 0, 0, 0, 0},
        {2021, 1, 0, 1, 24, 0, 0, 0},  {2021, 1, 0, 1, 0, 60, 0, 0}, {2021, 1, 0, 1, 0, 0, 60, 0},
        {2021, 1, 0, 1, 0, 0, 0, 1000},
    };
    for (const PlatformSystemTime& t : bad) {
        // The sentinel 77 shows that a refused conversion leaves the output untouched.
        uint64_t fileTime = 77;
        EXPECT_FALSE(PlatformSystemTimeToFileTime(t, &fileTime)) << Show(t);
        EXPECT_EQ(fileTime, 77u);
    }
#ifndef _WIN32
    // No leap day outside leap years, nor in a century year that 400 does not divide (Wine takes
    // either for 1 March).
    for (uint16_t year : {2021, 2100}) {
        uint64_t leapDay = 77;
        EXPECT_FALSE(PlatformSystemTimeToFileTime({year, 2, 0, 29, 0, 0, 0, 0}, &leapDay)) << year;
        EXPECT_EQ(leapDay, 77u);
    }
#endif
    // The day of the week is not read.
    uint64_t fileTime = 0;
    // The day of the week given is 6, though 29 February 2000 was a Tuesday (2), and the result
    // still matches the table.
    EXPECT_TRUE(PlatformSystemTimeToFileTime({2000, 2, 6, 29, 0, 0, 0, 0}, &fileTime));
    // 125962560000000000 ticks is 12596256000 seconds, exactly 145790 days after the epoch.
    EXPECT_EQ(fileTime, 125962560000000000u);

    // Seeded with 1999 so the two refused calls below can be shown not to write.
    PlatformSystemTime kept{1999, 1, 5, 1, 0, 0, 0, 0};
    // File times with the top bit set are refused; the largest below 2^63 still breaks down, into
    // the year 30828.
    EXPECT_FALSE(PlatformFileTimeToSystemTime(uint64_t{1} << 63, &kept));
    EXPECT_FALSE(PlatformFileTimeToSystemTime(UINT64_MAX, &kept));
    EXPECT_EQ(kept.year, 1999);
    EXPECT_TRUE(PlatformFileTimeToSystemTime((uint64_t{1} << 63) - 1, &kept));
    EXPECT_EQ(kept.year, 30828);
}

TEST(DateRoutines, AddSeconds) {
    // 1 January 2021, a Friday (5, counting Sunday as 0).
    const PlatformSystemTime newYear{2021, 1, 5, 1, 0, 0, 0, 0};
    struct Case {
        PlatformSystemTime from;
        double seconds;
        PlatformSystemTime to;
    } cases[] = {
        {newYear, 86400.0, {2021, 1, 6, 2, 0, 0, 0, 0}},         // a Saturday
        {newYear, -1.0, {2020, 12, 4, 31, 23, 59, 59, 0}},      // a Thursday
        {newYear, 0.0, newYear},
        {newYear, 0.25, {2021, 1, 5, 1, 0, 0, 0, 250}},
        {{2020, 2, 5, 28, 12, 0, 0, 0}, 86400.0, {2020, 2, 6, 29, 12, 0, 0, 0}},
        {{2038, 1, 2, 19, 3, 14, 7, 0}, 1.0, {2038, 1, 2, 19, 3, 14, 8, 0}},
        {{1601, 1, 1, 1, 0, 0, 1, 0}, -1.0, {1601, 1, 1, 1, 0, 0, 0, 0}},
        // Before the file time's epoch: the total is taken as 0.
        {{1601, 1, 1, 1, 0, 0, 1, 0}, -10.0, {1601, 1, 1, 1, 0, 0, 0, 0}},
        {newYear, -std::numeric_limits<double>::infinity(), {1601, 1, 1, 1, 0, 0, 0, 0}},
        {newYear, std::nan(""), {1601, 1, 1, 1, 0, 0, 0, 0}},
        // Beyond what the system breaks down: the time comes back as it was.
        {newYear, 1e300, newYear},
        {newYear, std::numeric_limits<double>::infinity(), newYear},
        // A time that does not convert comes back as it was.
        {{2021, 2, 0, 30, 0, 0, 0, 0}, 60.0, {2021, 2, 0, 30, 0, 0, 0, 0}},
    };
    // The weekday is part of each expected result: one day after Friday gives 6, one second before
    // gives Thursday 31 December 2020.
    for (const Case& c : cases) {
        const PlatformSystemTime got = AddSecondsToTime(c.from, c.seconds);
        EXPECT_TRUE(SameTime(got, c.to)) << Show(c.from) << " + " << c.seconds << " gave " << Show(got);
    }
}

// Totals are truncated toward zero (12345.9 gives 12345), negatives and NaN give 0, and 2^64 or
// infinity saturate at UINT64_MAX.
TEST(DateRoutines, DoubleTotalsToFileTimes) {
    // 2^63 is exact in a double; doubles just below it are 1024 apart and just above it 2048
    // apart, so the offsets used keep each total exact.
    const double twoTo63 = 9223372036854775808.0;
    struct Case {
        double total;
        uint64_t fileTime;
    } cases[] = {
        {0.0, 0},
        {12345.9, 12345},
        {-0.5, 0},
        {-1e20, 0},
        {std::nan(""), 0},
        {twoTo63 - 1024.0, (uint64_t{1} << 63) - 1024},
        {twoTo63, uint64_t{1} << 63},
        {twoTo63 + 4096.0, (uint64_t{1} << 63) | 4096},
        {2.0 * twoTo63, UINT64_MAX},
        {std::numeric_limits<double>::infinity(), UINT64_MAX},
    };
    for (const Case& c : cases) EXPECT_EQ(FileTimeFromDouble(c.total), c.fileTime) << c.total;
}

// Each test sets clockSeconds before reading the date; TearDown removes the override so later
// tests see the real clock.
struct ClockFixture : ::testing::Test {
    // Static because the override takes a plain function pointer, which cannot reach a fixture
    // instance.
    static int64_t clockSeconds;
    static int64_t Clock() { return clockSeconds; }
    void SetUp() override { PlatformSetClockOverride(&Clock); }
    void TearDown() override { PlatformSetClockOverride(nullptr); }
};
int64_t ClockFixture::clockSeconds = 0;

TEST_F(ClockFixture, CurrentDateFromTheClock) {
    // 1609459200 is midnight UTC on 1 January 2021; adding 12 * 3600 + 34 * 60 + 56 = 45296 gives
    // this value.
    clockSeconds = 1609504496;  // 2021-01-01 12:34:56
    int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    CurrentUtcDate(&year, &month, &day, &hour, &minute, &second);
    EXPECT_EQ(year, 2021);
    EXPECT_EQ(month, 1);
    EXPECT_EQ(day, 1);
    EXPECT_EQ(hour, 12);
    EXPECT_EQ(minute, 34);
    EXPECT_EQ(second, 56);
    // Cleared so that values left by the first call cannot pass the second call's checks.
    year = month = day = hour = minute = second = 0;
    int unused = 0;
    CurrentUtcDateOnly(&unused, &year, &month, &day, &hour, &minute, &second);
    EXPECT_EQ(year * 10000 + month * 100 + day, 20210101);
    EXPECT_EQ(hour * 10000 + minute * 100 + second, 123456);

    // The broken-down system time comes from the same override: a Friday, with 0 milliseconds
    // because the clock counts whole seconds.
    PlatformSystemTime now{};
    PlatformGetSystemTime(&now);
    EXPECT_EQ(now.dayOfWeek, 5);  // a Friday
    EXPECT_EQ(now.milliseconds, 0);
}

// Offsets are added to the overridden clock; taking 12 hours 35 minutes from 12:34:56 crosses back
// into 31 December 2020 at 23:59:56.
TEST_F(ClockFixture, DatePlusSeconds) {
    clockSeconds = 1609504496;  // 2021-01-01 12:34:56
    struct Case {
        int32_t seconds;
        int32_t year, month, day, hour;
    } cases[] = {
        {0, 2021, 1, 1, 12},
        {3600, 2021, 1, 1, 13},
        {-12 * 3600 - 35 * 60, 2020, 12, 31, 23},
        {INT32_MAX, 2089, 1, 19, 15},
        {INT32_MIN, 1952, 12, 14, 9},
    };
    for (const Case& c : cases) {
        int32_t year = 0, month = 0, day = 0, hour = 0;
        UtcDatePlusSeconds(&year, &month, &day, &hour, c.seconds);
        EXPECT_EQ(year, c.year) << c.seconds;
        EXPECT_EQ(month, c.month) << c.seconds;
        EXPECT_EQ(day, c.day) << c.seconds;
        EXPECT_EQ(hour, c.hour) << c.seconds;
    }
}

// Runs against the real clock, so it checks only a lower bound on the year and that the current
// time converts.
TEST(DateRoutines, RealClockGivesAPlausibleDate) {
    PlatformSystemTime now{};
    PlatformGetSystemTime(&now);
    EXPECT_GE(now.year, 2024);
    EXPECT_LE(now.milliseconds, 999);
    uint64_t fileTime = 0;
    EXPECT_TRUE(PlatformSystemTimeToFileTime(now, &fileTime));
}

}  // namespace
