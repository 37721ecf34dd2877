#include "extras/Upsamplers.h"

#include "engine/pyramid/PixelAccess.h"
#include "extras/TexelAccess.h"

namespace {

constexpr int64_t Tap[3] = {1, 16, 1};

// Texel reads by the routine's own rule; the kernel sums them in 64 bits.
template <typename Read>
int64_t KernelSum(int32_t x, int32_t y, Read read, int64_t* divisor) {
    const int32_t cx = x >> 1, cy = y >> 1;
    const bool oddX = (x & 1) != 0, oddY = (y & 1) != 0;
    int64_t sum = 0;
    if (!oddX && !oddY) {
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) sum += Tap[i] * Tap[j] * read(cx - 1 + i, cy - 1 + j);
        *divisor = 324;
    } else if (oddX && !oddY) {
        for (int j = 0; j < 3; ++j) sum += Tap[j] * (read(cx, cy - 1 + j) + read(cx + 1, cy - 1 + j));
        *divisor = 36;
    } else if (!oddX && oddY) {
        for (int i = 0; i < 3; ++i) sum += Tap[i] * (read(cx - 1 + i, cy) + read(cx - 1 + i, cy + 1));
        *divisor = 36;
    } else {
        sum = read(cx, cy) + read(cx + 1, cy) + read(cx, cy + 1) + read(cx + 1, cy + 1);
        *divisor = 4;
    }
    return sum;
}

// The neighbour after i on a periodic axis of n texels.
int32_t Wrapped(int32_t i, int32_t n) {
    if (n < 1) return i;
    const int32_t r = static_cast<int32_t>((int64_t{i} + 1) % n);
    return r < 0 ? r + n : r;
}

void UpsampleRgba8(int32_t x, int32_t y, const ImagePyramid* image, int32_t level, bool periodic, int32_t* c1,
                   int32_t* c2, int32_t* c3, int32_t* c4) {
    int32_t c[4] = {0, 0, 0, 0};
    if (image->bytesPerPixel >= 4) {  // 8-bit RGBA words; narrower pixels hold none
        const int32_t cx = x >> 1, cy = y >> 1;
        const int32_t right = periodic ? Wrapped(cx, image->levelWidth[level]) : cx + 1;
        const int32_t below = periodic ? Wrapped(cy, image->levelHeight[level]) : cy + 1;
        auto pair = [&](int32_t row, int32_t out[4]) {
            GetTexelRgba8(cx, row, image, level, &out[0], &out[1], &out[2], &out[3]);
            if (x & 1) {
                int32_t n[4];
                GetTexelRgba8(right, row, image, level, &n[0], &n[1], &n[2], &n[3]);
                for (int i = 0; i < 4; ++i) out[i] = (out[i] + n[i]) >> 1;
            }
        };
        pair(cy, c);
        if (y & 1) {
            int32_t lower[4];
            pair(below, lower);
            for (int i = 0; i < 4; ++i) c[i] = (c[i] + lower[i]) >> 1;
        }
    }
    *c1 = c[0];
    *c2 = c[1];
    *c3 = c[2];
    *c4 = c[3];
}

}  // namespace

void UpsampleChannels(int32_t x, int32_t y, const ImagePyramid* image, int32_t level, int32_t* c1, int32_t* c2,
                      int32_t* c3, int32_t* c4) {
    int32_t* out[4] = {c1, c2, c3, c4};
    for (int channel = 0; channel < 4; ++channel) {
        auto read = [&](int32_t tx, int32_t ty) -> int64_t {
            int32_t c[4] = {0, 0, 0, 0};
            GetTexelChannels(tx, ty, image, level, &c[0], &c[1], &c[2], &c[3]);
            return c[channel];
        };
        int64_t divisor = 1;
        const int64_t sum = KernelSum(x, y, read, &divisor);
        *out[channel] = static_cast<int32_t>(sum / divisor);
    }
}

uint32_t UpsampleValue(int32_t x, int32_t y, const ImagePyramid* image, int32_t level) {
    auto read = [&](int32_t tx, int32_t ty) -> int64_t {
        switch (image->pixelType) {
            case PixelType::PixelTypeGray8:
            case PixelType::PixelTypeRgba8:
                return GetTexelU8(tx, ty, image, level);
            case PixelType::PixelTypeGrayFloat:
            case PixelType::PixelTypeRgbaFloat:
                return GetTexelU32(tx, ty, image, level);
            default:
                return GetTexelU16(tx, ty, image, level);
        }
    };
    int64_t divisor = 1;
    const int64_t sum = KernelSum(x, y, read, &divisor);
    return static_cast<uint32_t>(sum / divisor);
}

void UpsampleRgba8Linear(int32_t x, int32_t y, const ImagePyramid* image, int32_t level, int32_t* c1, int32_t* c2,
                         int32_t* c3, int32_t* c4) {
    UpsampleRgba8(x, y, image, level, false, c1, c2, c3, c4);
}

void UpsampleRgba8Wrap(int32_t x, int32_t y, const ImagePyramid* image, int32_t level, int32_t* c1, int32_t* c2,
                       int32_t* c3, int32_t* c4) {
    UpsampleRgba8(x, y, image, level, true, c1, c2, c3, c4);
}

int32_t UpsampleGray8Wrap(int32_t x, int32_t y, const ImagePyramid* image, int32_t level) {
    const int32_t cx = x >> 1, cy = y >> 1;
    const int32_t right = Wrapped(cx, image->levelWidth[level]);
    const int32_t below = Wrapped(cy, image->levelHeight[level]);
    auto pair = [&](int32_t row) {
        int32_t v = GetTexelU8(cx, row, image, level);
        if (x & 1) v = (v + GetTexelU8(right, row, image, level)) >> 1;
        return v;
    };
    int32_t v = pair(cy);
    if (y & 1) v = (v + pair(below)) >> 1;
    return v;
}
