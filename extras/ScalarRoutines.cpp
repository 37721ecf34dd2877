#include "extras/ScalarRoutines.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

uint32_t BitsOf(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

}  // namespace

int32_t FloatExponent(uint32_t bits) { return static_cast<int32_t>((bits >> 23) & 255u) - 127; }

float IntLog2(int32_t n) {
    static const float table[21] = {
        0.0f, 0.0f, 1.0f, 1.584962500721156f,
        2.0f, 2.321928094887362f, 2.584962500721156f, 2.807354922057604f,
        3.0f, 3.169925001442312f, 3.321928094887362f, 3.4594316186372973f,
        3.584962500721156f, 3.700439718141092f, 3.807354922057604f, 3.9068905956085187f,
        4.0f, 4.087462841250339f, 4.169925001442312f, 4.247927513443585f,
        4.321928094887363f,
    };
    if (n < 0) return 0.0f;
    if (n <= 20) return table[n];
    return static_cast<float>(std::log2(static_cast<double>(n)));
}

float FastLog2(float x) {
    if (!(x > 1.0f)) return 0.0f;
    const uint32_t bits = BitsOf(x);
    const float e = static_cast<float>((bits >> 23) & 255u);
    const float m = static_cast<float>(bits & 0x7FFFFFu) * (1.0f / 8388608.0f);
    const float d = m - 0.5f;
    return (e - 126.9f) + m - 0.4f * (d * d);
}

uint8_t FloatToByte(float v) {
    const int32_t b = TruncSaturated(v * 255.0f);
    return static_cast<uint8_t>(b < 0 ? 0 : (b > 255 ? 255 : b));
}

uint8_t FloatToByteSqrt(float v) {
    if (!(v >= 0.0f)) v = 0.0f;  // NaN too
    if (v > 65535.0f) v = 65535.0f;
    const int32_t b = TruncSaturated(std::sqrt(v) * 255.0f);
    return static_cast<uint8_t>(b > 255 ? 255 : b);
}

int32_t NextPowerOfTwo(int32_t n) {
    for (int32_t p = 1;; p *= 2) {
        if (p >= n) return p;
        if (p == 1 << 30) return 0;
    }
}

int32_t TruncSaturated(float v) {
    if (!(v == v)) return 0;
    if (v >= 2147483648.0f) return INT32_MAX;
    if (v <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(v);
}
