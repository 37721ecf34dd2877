// Date routines on the system time (Coordinated Universal Time, broken down as the Windows
// system-time record); arithmetic goes through the 64-bit file time.
#pragma once

#include <cstdint>

#include "platform/Platform.h"

// The time plus the seconds, added in double to the file time. A time that cannot be
// converted, or a sum the system cannot break down (2^63 and above), gives the time back.
PlatformSystemTime AddSecondsToTime(const PlatformSystemTime& time, double seconds);
// The file time of a double total: 2^63 and above through their top bit; NaN and negative
// totals are 0, totals of 2^64 and above the largest count.
uint64_t FileTimeFromDouble(double total);
// The current system time, each field widened to 32 bits.
void CurrentUtcDate(int32_t* year, int32_t* month, int32_t* day, int32_t* hour, int32_t* minute, int32_t* second);
// The same; the first argument is not read.
void CurrentUtcDateOnly(void* unused, int32_t* year, int32_t* month, int32_t* day, int32_t* hour, int32_t* minute,
                        int32_t* second);
// The current system time plus the seconds.
void UtcDatePlusSeconds(int32_t* year, int32_t* month, int32_t* day, int32_t* hour, int32_t seconds);
