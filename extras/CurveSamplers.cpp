#include "extras/CurveSamplers.h"

#include <algorithm>
#include <limits>

namespace {

int32_t Saturate32(int64_t v) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The entry of a position: v >> 7, the entry whose span the weight v AND 127 belongs to.
// (Taking it from v + 1 would jump almost a whole entry ahead at every v = 127 mod 128.)
int32_t EntryOf(int32_t v) { return std::min((v >> 7) & 0x1FF, 255); }

}  // namespace

uint16_t SampleByteCurve(const uint8_t* table, int32_t v, int32_t channel, uint8_t interleaved) {
    v = std::clamp(v, 0, 32768);
    channel = std::clamp(channel, 0, 3);
    const int32_t i = EntryOf(v);
    const int32_t j = std::min(i + 1, 255);
    const int32_t f = v & 127;
    const int32_t sum = interleaved != 0 ? table[4 * i + channel] * (128 - f) + table[4 * j + channel] * f
                                         : table[4 * channel + i] * (128 - f) + table[4 * channel + j] * f;
    return static_cast<uint16_t>(std::max(sum, 0));
}

int32_t SampleIntCurve(const int32_t* table, int32_t v) {
    v = std::max(v, 0);
    const int32_t i = EntryOf(v);
    const int32_t j = std::min(i + 1, 255);
    const int32_t f = v & 127;
    return Saturate32(std::max<int64_t>((128 - f) * int64_t{table[i]} + f * int64_t{table[j]}, 0));
}

int32_t SampleIntCurve4096(const int32_t* table, int32_t v) {
    v = std::max(v, 0);
    const int32_t i = std::min(v >> 7, 4095);
    const int32_t j = std::min(i + 1, 4095);
    const int32_t f = v & 127;
    return Saturate32(std::max<int64_t>((128 - f) * int64_t{table[i]} + f * int64_t{table[j]}, 0));
}

int32_t SampleHueTable(const uint8_t* table, int32_t v, int32_t /*unused*/, uint8_t exact) {
    if (exact != 0) return table[std::clamp(v, 0, HueTableEntries - 1)];
    constexpr int32_t turn = 360 * 128;
    if (v < 0 || v >= HueTableEntries * 128) {
        v %= turn;
        if (v < 0) v += turn;
    }
    const int32_t i = v / 128;
    const int32_t f = v & 127;
    int32_t j = i + 1;
    if (j > 360) j -= 360;
    return table[i] * (128 - f) + table[j] * f;
}
