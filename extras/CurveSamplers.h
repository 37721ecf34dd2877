// Samplers of curve tables at 15-bit positions: v / 128 is the position in table entries and
// v AND 127 the weight of the next entry, so a sample is 128 times the interpolated value.
#pragma once

#include <cstdint>

// Four curves of 256 bytes, interleaved (table[4 i + channel]) or one after another, each
// curve read from byte 4 channel (table[4 channel + i]). v is clamped to [0, 32768] and the
// channel to 0..3. At most 255 x 128 = 32640.
uint16_t SampleByteCurve(const uint8_t* table, int32_t v, int32_t channel, uint8_t interleaved);
// A curve of 256 values; v below 0 counts as 0. The entry is (v >> 7) AND 511, at most 255,
// so positions repeat every 65536. Negative samples give 0; samples beyond the int32 range
// its largest value.
int32_t SampleIntCurve(const int32_t* table, int32_t v);
// A curve of 4096 values; v below 0 counts as 0 and entries past 4095 read entry 4095.
int32_t SampleIntCurve4096(const int32_t* table, int32_t v);

constexpr int32_t HueTableEntries = 361;  // 0 to 360 degrees

// A table of 361 bytes, one a degree, v a degree times 128. Exact: the entry of degree v,
// clamped to 0..360. Otherwise the entry of degree v / 128 mixed with the next (360 followed
// by 1); v outside [0, 361 x 128) is first brought into [0, 360 x 128) as a hue.
int32_t SampleHueTable(const uint8_t* table, int32_t v, int32_t unused, uint8_t exact);
