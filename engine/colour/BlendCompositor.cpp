#include "engine/colour/BlendCompositor.h"

#include <cmath>

namespace {

constexpr float kFixedToFloat = 3.0517578e-5f;  // 2^-15

// trunc(value * 32768) as a signed 32-bit integer. A value beyond the integer range (a deep
// document can hold any float) saturates and NaN counts as 0, rather than being undefined.
int32_t ToFixed(float value) {
    float scaled = std::trunc(value * 32768.0f);
    if (!(scaled == scaled)) return 0;
    if (scaled >= 2147483648.0f) return INT32_MAX;
    if (scaled < -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(scaled);
}

}  // namespace

void BlendPixel(float colour[4], const float base[4], float out[4], int32_t mode) {
    if (mode == BlendModeCopy) {
        // The only mode of a filter run: no quantisation at all.
        out[0] = colour[0];
        out[1] = colour[1];
        out[2] = colour[2];
        out[3] = colour[3];
        return;
    }

    int32_t a[3], r[3];
    [[maybe_unused]] int32_t b[3];  // read by the modes that combine the two
    for (int i = 0; i < 3; ++i) {
        a[i] = ToFixed(colour[i]);
        b[i] = ToFixed(base[i]);
        r[i] = a[i];
    }

    switch (mode) {
        default:
            // No mode of its own: the colour stays quantised.
            break;
    }

    const float alpha = colour[3];
    for (int i = 0; i < 3; ++i) out[i] = static_cast<float>(r[i]) * kFixedToFloat;
    out[3] = alpha;
}
