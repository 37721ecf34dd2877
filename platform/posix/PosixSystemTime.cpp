// The system time for Linux: the calendar clock broken down into the Windows system-time
// record by our own proleptic Gregorian arithmetic, with the day of the week, and the
// file-time conversions with Windows' own range checks.
#include <ctime>

#include "platform/PlatformCommon.h"

namespace {

constexpr int64_t TicksPerSecond = 10000000;
constexpr int64_t TicksPerMillisecond = 10000;
constexpr int64_t SecondsPerDay = 86400;
// Days from 1 January 1601 to 1 January 1970.
constexpr int64_t DaysFrom1601To1970 = 134774;

// Gregorian rule: 1900 is not a leap year, 2000 is.
bool IsLeapYear(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int64_t year, int month) {
    static const int Days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // month must be 1..12, since it indexes Days directly.
    return month == 2 && IsLeapYear(year) ? 29 : Days[month - 1];
}

// Days since 1 January 1970 of a civil date (years counted from March, so that the leap day
// ends the year).
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day) {
    year -= month <= 2 ? 1 : 0;
    // Division truncates toward zero, so negative years are shifted by 399 to round down to their
    // 400-year era.
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // Trace for 1 January 1970: year 1969, era 4, yearOfEra 369, dayOfYear 306, dayOfEra 135080,
    // and 4 * 146097 + 135080 - 719468 gives 0.
    return era * 146097 + dayOfEra - 719468;
}

void CivilFromDays(int64_t days, int64_t* year, int* month, int* day) {
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    // The subtractions undo the leap days of the 4-, 100- and 400-year cycles, so the division by
    // 365 yields the year within the era.
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t monthIndex = (5 * dayOfYear + 2) / 153;  // 0 is March
    *day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    *month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    *year = yearOfEra + era * 400 + (*month <= 2 ? 1 : 0);
}

PlatformSystemTime FromUnixTicks(int64_t seconds, int64_t milliseconds) {
    // Unix second 0 becomes 134774 * 86400 * 10^7 = 116444736000000000 ticks.
    uint64_t fileTime = static_cast<uint64_t>((seconds + DaysFrom1601To1970 * SecondsPerDay) * TicksPerSecond +
                                              milliseconds * TicksPerMillisecond);
    // The record starts zeroed, so a tick count the conversion rejects returns all zeros.
    PlatformSystemTime time{};
    PlatformFileTimeToSystemTime(fileTime, &time);
    return time;
}

}  // namespace

void PlatformGetSystemTime(PlatformSystemTime* time) {
    if (PlatformClock clock = PlatformCurrentClockOverride()) {
        *time = FromUnixTicks(clock(), 0);
        return;
    }
    timespec now{};
    // Nanoseconds are truncated to whole milliseconds.
    clock_gettime(CLOCK_REALTIME, &now);
    *time = FromUnixTicks(static_cast<int64_t>(now.tv_sec), static_cast<int64_t>(now.tv_nsec / 1000000));
}

bool PlatformSystemTimeToFileTime(const PlatformSystemTime& time, uint64_t* fileTime) {
    // Through short-circuiting, the month checks come before DaysInMonth, so it never indexes
    // outside Days.
    if (time.year < 1601 || time.year > 30827 || time.month < 1 || time.month > 12 || time.day < 1 ||
        time.day > DaysInMonth(time.year, time.month) || time.hour > 23 || time.minute > 59 || time.second > 59 ||
        time.milliseconds > 999) {
        return false;
    }
    // DaysFromCivil counts from 1970, so the offset makes days count from 1601, the file-time
    // epoch.
    const int64_t days = DaysFromCivil(time.year, time.month, time.day) + DaysFrom1601To1970;
    const int64_t seconds = days * SecondsPerDay + time.hour * 3600 + time.minute * 60 + time.second;
    *fileTime = static_cast<uint64_t>(seconds * TicksPerSecond + time.milliseconds * TicksPerMillisecond);
    return true;
}

bool PlatformFileTimeToSystemTime(uint64_t fileTime, PlatformSystemTime* time) {
    // Rejecting the top bit keeps ticks non-negative, so every division and remainder below rounds
    // down.
    if (fileTime >= (uint64_t{1} << 63)) return false;
    const int64_t ticks = static_cast<int64_t>(fileTime);
    const int64_t seconds = ticks / TicksPerSecond;
    const int64_t days = seconds / SecondsPerDay;
    const int64_t secondOfDay = seconds % SecondsPerDay;
    int64_t year = 0;
    int month = 0, day = 0;
    CivilFromDays(days - DaysFrom1601To1970, &year, &month, &day);
    time->year = static_cast<uint16_t>(year);
    time->month = static_cast<uint16_t>(month);
    // Day 0 gives 1, Monday. 1 January 1970, day 134774, gives 134775 % 7 = 4, Thursday.
    time->dayOfWeek = static_cast<uint16_t>((days + 1) % 7);  // 1 January 1601 was a Monday
    time->day = static_cast<uint16_t>(day);
    time->hour = static_cast<uint16_t>(secondOfDay / 3600);
    time->minute = static_cast<uint16_t>(secondOfDay / 60 % 60);
    time->second = static_cast<uint16_t>(secondOfDay % 60);
    // Ticks finer than a millisecond are dropped.
    time->milliseconds = static_cast<uint16_t>(ticks % TicksPerSecond / TicksPerMillisecond);
    return true;
}
