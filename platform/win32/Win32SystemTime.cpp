// The system time: Windows' own calls. While a test sets a clock override, the current time
// is that second, broken down by the system's conversion.
#include <windows.h>

#include "platform/PlatformCommon.h"

namespace {

// File times count 100-nanosecond ticks, ten million to the second.
constexpr int64_t TicksPerSecond = 10000000;
constexpr int64_t UnixEpochTicks = 116444736000000000;  // 1 January 1970 as a file time

SYSTEMTIME ToWindows(const PlatformSystemTime& t) {
    SYSTEMTIME s;
    s.wYear = t.year;
    s.wMonth = t.month;
    s.wDayOfWeek = t.dayOfWeek;
    s.wDay = t.day;
    s.wHour = t.hour;
    s.wMinute = t.minute;
    s.wSecond = t.second;
    s.wMilliseconds = t.milliseconds;
    return s;
}

PlatformSystemTime FromWindows(const SYSTEMTIME& s) {
    return PlatformSystemTime{s.wYear, s.wMonth, s.wDayOfWeek, s.wDay, s.wHour, s.wMinute, s.wSecond, s.wMilliseconds};
}

}  // namespace

void PlatformGetSystemTime(PlatformSystemTime* time) {
    // The override gives whole seconds since 1970: 86400 becomes 864000000000 + UnixEpochTicks
    // ticks, which is 2 January 1970 at 00:00:00. A failed conversion leaves the zeros set just
    // before it.
    if (PlatformClock clock = PlatformCurrentClockOverride()) {
        *time = PlatformSystemTime{};
        PlatformFileTimeToSystemTime(static_cast<uint64_t>(clock() * TicksPerSecond + UnixEpochTicks), time);
        return;
    }
    SYSTEMTIME now;
    GetSystemTime(&now);
    *time = FromWindows(now);
}

// Returns false, with fileTime unchanged, when SystemTimeToFileTime rejects the fields, such as a
// month of 13.
bool PlatformSystemTimeToFileTime(const PlatformSystemTime& time, uint64_t* fileTime) {
    const SYSTEMTIME s = ToWindows(time);
    FILETIME f;
    if (!SystemTimeToFileTime(&s, &f)) return false;
    *fileTime = (static_cast<uint64_t>(f.dwHighDateTime) << 32) | f.dwLowDateTime;
    return true;
}

bool PlatformFileTimeToSystemTime(uint64_t fileTime, PlatformSystemTime* time) {
    FILETIME f;
    // The low and high 32 bits go back into FILETIME's two halves, the reverse of the join above.
    f.dwLowDateTime = static_cast<DWORD>(fileTime & 0xFFFFFFFFu);
    f.dwHighDateTime = static_cast<DWORD>(fileTime >> 32);
    SYSTEMTIME s;
    if (!FileTimeToSystemTime(&f, &s)) return false;
    *time = FromWindows(s);
    return true;
}
