#include "extras/DateRoutines.h"

namespace {
constexpr double TwoTo63 = 9223372036854775808.0;
constexpr double TwoTo64 = 18446744073709551616.0;
}  // namespace

uint64_t FileTimeFromDouble(double total) {
    if (!(total >= 0.0)) return 0;
    if (total >= TwoTo64) return UINT64_MAX;
    if (total >= TwoTo63) return static_cast<uint64_t>(static_cast<int64_t>(total - TwoTo63)) | (uint64_t{1} << 63);
    return static_cast<uint64_t>(static_cast<int64_t>(total));
}

PlatformSystemTime AddSecondsToTime(const PlatformSystemTime& time, double seconds) {
    PlatformSystemTime result = time;
    uint64_t fileTime = 0;
    if (!PlatformSystemTimeToFileTime(time, &fileTime)) return result;
    const double total = static_cast<double>(fileTime) + seconds / 1e-7;
    PlatformFileTimeToSystemTime(FileTimeFromDouble(total), &result);
    return result;
}

void CurrentUtcDate(int32_t* year, int32_t* month, int32_t* day, int32_t* hour, int32_t* minute, int32_t* second) {
    CurrentUtcDateOnly(nullptr, year, month, day, hour, minute, second);
}

void CurrentUtcDateOnly(void* /*unused*/, int32_t* year, int32_t* month, int32_t* day, int32_t* hour,
                        int32_t* minute, int32_t* second) {
    PlatformSystemTime now{};
    PlatformGetSystemTime(&now);
    *year = now.year;
    *month = now.month;
    *day = now.day;
    *hour = now.hour;
    *minute = now.minute;
    *second = now.second;
}

void UtcDatePlusSeconds(int32_t* year, int32_t* month, int32_t* day, int32_t* hour, int32_t seconds) {
    PlatformSystemTime now{};
    PlatformGetSystemTime(&now);
    const PlatformSystemTime later = AddSecondsToTime(now, seconds);
    *year = later.year;
    *month = later.month;
    *day = later.day;
    *hour = later.hour;
}
