#include "engine/sampling/LanczosTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/PixelAccess.h"

namespace {

// ---- The table.

constexpr double WindowPi = 3.141592653;

// Lanczos-2: sinc(pi x) sinc(pi x / 2) on (-2, 2).
double LanczosWindow(double x) {
    if (x <= -2.0 || x >= 2.0) return 0.0;
    if (x == 0.0) return 1.0;
    const double a = WindowPi * x;
    const double b = WindowPi * x / 2.0;
    return (std::sin(a) / a) * (std::sin(b) / b);
}

LanczosTable ComputeLanczosTable() {
    LanczosTable table;
    for (int32_t p = 0; p < LanczosPhases; ++p) {
        // The window is averaged over twenty sub-positions a 21st of a pixel apart, the sums
        // kept in float.
        const float t = static_cast<float>(static_cast<double>(p) / 128.0 - 2.0);
        float sum[LanczosWeightSets] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
        for (int32_t s = 0; s < 20; ++s) {
            const float xs = static_cast<float>(static_cast<double>(t) - static_cast<double>(s) / 21.0);
            for (int32_t k = 0; k < LanczosWeightSets; ++k) {
                sum[k] = static_cast<float>(static_cast<double>(sum[k]) + LanczosWindow(static_cast<double>(xs) + k));
            }
        }
        const float total = (((sum[1] + sum[0]) + sum[2]) + sum[3]) + sum[4];
        const float inv = static_cast<float>(1.0 / static_cast<double>(total));
        float w[LanczosWeightSets];
        for (int32_t k = 0; k < 4; ++k) w[k] = inv * sum[k];
        w[4] = 1.0f - (((w[1] + w[0]) + w[2]) + w[3]);

        // Fixed point: the first four truncated, the last one taking up the rest, so that
        // every phase sums exactly to one.
        int32_t sum8 = 0;
        int32_t sum16 = 0;
        for (int32_t k = 0; k < 4; ++k) {
            table.weights8[k][p] = static_cast<int32_t>(w[k] * 2048.0f);
            table.weights16[k][p] = static_cast<int32_t>(w[k] * 32768.0f);
            sum8 += table.weights8[k][p];
            sum16 += table.weights16[k][p];
        }
        table.weights8[4][p] = 2048 - sum8;
        table.weights16[4][p] = 32768 - sum16;
        for (int32_t k = 0; k < LanczosWeightSets; ++k) {
            table.weights[k][p] = w[k];
            table.weightsFloat[k][p] = w[k];
        }
    }
    return table;
}

// ---- Tap positions.

// Whole part and phase of a position in a level's pixels: i = trunc(x + 0.5), the phase from
// the remaining fraction. Positions left of -0.5 (which no caller makes) take phase 0, and
// far-away or non-finite positions are brought within 2^30, so no conversion overflows and
// no phase falls outside the table.
void SplitTapPosition(float x, int32_t* whole, int32_t* phase) {
    constexpr float limit = 1073741824.0f;
    float shifted = static_cast<float>(static_cast<double>(x) + 0.5);
    if (!(shifted == shifted)) shifted = 0.0f;
    shifted = std::min(std::max(shifted, -limit), limit);
    *whole = static_cast<int32_t>(shifted);
    const float fraction = shifted - static_cast<float>(*whole);
    const int32_t p = static_cast<int32_t>(static_cast<double>(fraction) * 128.0);
    *phase = std::min(std::max(p, 0), LanczosPhases - 1);
}

// The 5 x 5 window of one kernel evaluation: where its 25 texels are read.
struct TapWindow {
    int32_t level;
    int32_t phaseX;
    int32_t phaseY;
    bool fast;                // all 25 texels inside one tile of the level
    const uint8_t* origin;    // fast: the top-left texel of the window in its tile
    int32_t columns[5];       // otherwise: the coordinates read, through the clamping getters
    int32_t rows[5];
};

// Wrap of the window's columns (or rows) for the wrapping tap-edge modes: the centre is
// taken modulo the size, and only its neighbours are moved back in by one period.
void WrapTaps(int32_t centre, int32_t size, int32_t taps[5]) {
    const int32_t c = centre % size;
    for (int32_t i = 0; i < 5; ++i) taps[i] = c - 2 + i;
    for (int32_t i = 0; i < 2; ++i) {
        if (taps[i] < 0) taps[i] += size;
    }
    for (int32_t i = 3; i < 5; ++i) {
        if (taps[i] > size - 1) taps[i] -= size;
    }
}

TapWindow PlaceWindow(const ImagePyramid* image, int32_t level, float x, float y) {
    TapWindow window;
    window.level = level;
    int32_t ix;
    int32_t iy;
    SplitTapPosition(x, &ix, &window.phaseX);
    SplitTapPosition(y, &iy, &window.phaseY);
    const int32_t maxX = image->levelMaxX[level];
    const int32_t maxY = image->levelMaxY[level];
    const bool insideLevel = ix >= 2 && ix <= maxX - 2 && iy >= 2 && iy <= maxY - 2;
    window.fast = insideLevel && ((ix - 2) & PyramidTileMask) <= PyramidTileSize - 5 &&
                  ((iy - 2) & PyramidTileMask) <= PyramidTileSize - 5;
    window.origin = nullptr;
    if (window.fast) {
        const int32_t left = ix - 2;
        const int32_t top = iy - 2;
        const TileEntry& tile = image->tileTable[image->tilesPerRow[level] * (top >> PyramidTileShift) +
                                                 image->firstTile[level] + (left >> PyramidTileShift)];
        const size_t index = (static_cast<size_t>(top & PyramidTileMask) << PyramidTileShift) +
                             static_cast<size_t>(left & PyramidTileMask);
        window.origin = static_cast<const uint8_t*>(tile.data) + index * static_cast<size_t>(image->bytesPerPixel);
        return window;
    }
    if (insideLevel || image->tapEdgeMode == TapEdgeMode::TapEdgeClamp) {
        // Each tap on its own, clamped to the level by the getters.
        for (int32_t i = 0; i < 5; ++i) {
            window.columns[i] = ix - 2 + i;
            window.rows[i] = iy - 2 + i;
        }
        return window;
    }
    WrapTaps(ix, maxX + 1, window.columns);
    if (image->tapEdgeMode == TapEdgeMode::TapEdgeWrapX) {
        for (int32_t i = 0; i < 5; ++i) window.rows[i] = iy - 2 + i;
    } else {
        WrapTaps(iy, maxY + 1, window.rows);
    }
    return window;
}

// Texel readers for the two addressing paths: `Tile` reads the window straight from its
// tile, `Taps` reads each tap at its own coordinates through the clamping getters. Each
// returns the texel of window column i, row j as the kernel's arithmetic wants it. The
// kernels are written once over them, so the two paths cannot differ.
struct IntTexel4 {
    int32_t c[4];
};
struct FloatTexel4 {
    float c[4];
};
struct IntTexel1 {
    int32_t c[1];
};
struct FloatTexel1 {
    float c[1];
};

template <typename T>
T LoadAt(const uint8_t* p) {
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// Start of window texel (i, j) in the tile; `bytes` per pixel.
inline const uint8_t* TileTexel(const TapWindow& w, int32_t i, int32_t j, size_t bytes) {
    return w.origin + (static_cast<size_t>(j) * PyramidTileSize + static_cast<size_t>(i)) * bytes;
}

// A texel stored as `Channels` plain samples of type `Sample`, read straight from the tile.
template <typename Texel, typename Sample>
struct PlainTile {
    static constexpr int32_t Channels = sizeof(Texel::c) / sizeof(Texel::c[0]);
    static Texel Fetch(const ImagePyramid*, const TapWindow& w, int32_t i, int32_t j) {
        const uint8_t* p = TileTexel(w, i, j, Channels * sizeof(Sample));
        Texel t;
        for (int32_t ch = 0; ch < Channels; ++ch) t.c[ch] = LoadAt<Sample>(p + ch * sizeof(Sample));
        return t;
    }
};

// An RGBA texel read through a clamping getter of its four channels.
template <typename Texel, typename Channel,
          void (*Get)(int32_t, int32_t, const ImagePyramid*, int32_t, Channel*, Channel*, Channel*, Channel*)>
struct RgbaTaps {
    static Texel Fetch(const ImagePyramid* image, const TapWindow& w, int32_t i, int32_t j) {
        Texel t;
        Get(w.columns[i], w.rows[j], image, w.level, &t.c[0], &t.c[1], &t.c[2], &t.c[3]);
        return t;
    }
};

// A gray integer texel read through a clamping getter.
template <int32_t (*Get)(int32_t, int32_t, const ImagePyramid*, int32_t)>
struct GrayTaps {
    static IntTexel1 Fetch(const ImagePyramid* image, const TapWindow& w, int32_t i, int32_t j) {
        return IntTexel1{{Get(w.columns[i], w.rows[j], image, w.level)}};
    }
};

// 8-bit RGBA is one word per texel, red in its top byte.
struct Rgba8Tile {
    static IntTexel4 Fetch(const ImagePyramid*, const TapWindow& w, int32_t i, int32_t j) {
        const uint32_t word = LoadAt<uint32_t>(TileTexel(w, i, j, 4));
        return IntTexel4{{Rgba8Channel(word, 0), Rgba8Channel(word, 1), Rgba8Channel(word, 2), Rgba8Channel(word, 3)}};
    }
};
using Rgba8Taps = RgbaTaps<IntTexel4, int32_t, GetTexelRgba8>;
using Rgba16Tile = PlainTile<IntTexel4, uint16_t>;
using Rgba16Taps = RgbaTaps<IntTexel4, int32_t, GetTexelRgba16>;
using RgbaFloatTile = PlainTile<FloatTexel4, float>;
using RgbaFloatTaps = RgbaTaps<FloatTexel4, float, GetTexelRgbaFloat>;
using Gray8Tile = PlainTile<IntTexel1, uint8_t>;
using Gray8Taps = GrayTaps<GetTexelU8>;
using Gray16Tile = PlainTile<IntTexel1, uint16_t>;
using Gray16Taps = GrayTaps<GetTexelU16>;
using GrayFloatTile = PlainTile<FloatTexel1, float>;
// A gray float texel's bits come through the 32-bit getter.
struct GrayFloatTaps {
    static FloatTexel1 Fetch(const ImagePyramid* image, const TapWindow& w, int32_t i, int32_t j) {
        const uint32_t bits = GetTexelU32(w.columns[i], w.rows[j], image, w.level);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return FloatTexel1{{value}};
    }
};

// Weights of the window's columns (or rows) left to right: column ix - 2 + i takes set 4 - i.
template <typename T>
void WindowWeights(const T (&sets)[LanczosWeightSets][LanczosPhases], int32_t phase, T weights[5]) {
    for (int32_t i = 0; i < 5; ++i) weights[i] = sets[4 - i][phase];
}

// 8-bit: 11-bit weights, signed 32-bit sums (they cannot overflow for 8-bit texels).
template <int Channels, typename Texels>
struct Kernel8 {
    static void Run(const ImagePyramid* image, const TapWindow& w, float out[]) {
        int32_t wx[5];
        int32_t wy[5];
        WindowWeights(image->lanczos.weights8, w.phaseX, wx);
        WindowWeights(image->lanczos.weights8, w.phaseY, wy);
        int32_t total[Channels] = {};
        for (int32_t j = 0; j < 5; ++j) {
            int32_t row[Channels] = {};
            for (int32_t i = 0; i < 5; ++i) {
                const auto texel = Texels::Fetch(image, w, i, j);
                for (int32_t ch = 0; ch < Channels; ++ch) row[ch] += texel.c[ch] * wx[i];
            }
            for (int32_t ch = 0; ch < Channels; ++ch) total[ch] += row[ch] * wy[j];
        }
        for (int32_t ch = 0; ch < Channels; ++ch) out[ch] = static_cast<float>(total[ch]) * 0x1p-22f;
    }
};

// 16-bit: 15-bit weights; each row sum is brought back to texel scale (truncating toward
// zero) before it is weighted. The sums are 32-bit and wrap as two's complement would for
// texels far beyond full scale.
template <int Channels, typename Texels>
struct Kernel16 {
    static void Run(const ImagePyramid* image, const TapWindow& w, float out[]) {
        int32_t wx[5];
        int32_t wy[5];
        WindowWeights(image->lanczos.weights16, w.phaseX, wx);
        WindowWeights(image->lanczos.weights16, w.phaseY, wy);
        uint32_t total[Channels] = {};
        for (int32_t j = 0; j < 5; ++j) {
            uint32_t row[Channels] = {};
            for (int32_t i = 0; i < 5; ++i) {
                const auto texel = Texels::Fetch(image, w, i, j);
                for (int32_t ch = 0; ch < Channels; ++ch) {
                    row[ch] += static_cast<uint32_t>(texel.c[ch]) * static_cast<uint32_t>(wx[i]);
                }
            }
            for (int32_t ch = 0; ch < Channels; ++ch) {
                const int32_t scaled = static_cast<int32_t>(row[ch]) / 32768;
                total[ch] += static_cast<uint32_t>(scaled) * static_cast<uint32_t>(wy[j]);
            }
        }
        for (int32_t ch = 0; ch < Channels; ++ch) out[ch] = static_cast<float>(static_cast<int32_t>(total[ch])) * 0x1p-15f;
    }
};

template <int Channels, typename Texels>
struct KernelFloat {
    static void Run(const ImagePyramid* image, const TapWindow& w, float out[]) {
        float wx[5];
        float wy[5];
        WindowWeights(image->lanczos.weightsFloat, w.phaseX, wx);
        WindowWeights(image->lanczos.weightsFloat, w.phaseY, wy);
        float total[Channels] = {};
        for (int32_t j = 0; j < 5; ++j) {
            float row[Channels] = {};
            for (int32_t i = 0; i < 5; ++i) {
                const auto texel = Texels::Fetch(image, w, i, j);
                for (int32_t ch = 0; ch < Channels; ++ch) row[ch] += texel.c[ch] * wx[i];
            }
            for (int32_t ch = 0; ch < Channels; ++ch) total[ch] += row[ch] * wy[j];
        }
        for (int32_t ch = 0; ch < Channels; ++ch) out[ch] = total[ch];
    }
};

// One kernel evaluation at (x, y) of a level: the in-tile path or the per-tap path. An image
// without pixel storage, or whose pixels are not the kernel's texels (so that the window
// would reach past its tiles), gives zeros.
template <template <int, typename> class Arithmetic, int Channels, size_t Bytes, typename Tile, typename Taps>
void RunKernel(const ImagePyramid* image, int32_t level, float x, float y, float out[]) {
    if (!image->tileTable || image->bytesPerPixel != static_cast<int32_t>(Bytes)) {
        for (int32_t ch = 0; ch < Channels; ++ch) out[ch] = 0.0f;
        return;
    }
    const TapWindow w = PlaceWindow(image, level, x, y);
    if (w.fast) {
        Arithmetic<Channels, Tile>::Run(image, w, out);
    } else {
        Arithmetic<Channels, Taps>::Run(image, w, out);
    }
}

// ---- Level samplers.

// The finer of the two levels a sample reads: never the coarsest, so that the next one exists.
int32_t SampleLevel(const ImagePyramid* image, int32_t level) {
    return std::max(std::min(level, image->lastLevel - 1), 0);
}

float LevelX(const ImagePyramid* image, int32_t level, float u) { return u * image->levelScaleX[level] - 0.5f; }
float LevelY(const ImagePyramid* image, int32_t level, float v) { return v * image->levelScaleY[level] - 0.5f; }

template <typename Kernel>
float SampleGray(const ImagePyramid* image, int32_t level, float fraction, float u, float v, Kernel kernel) {
    const int32_t l = SampleLevel(image, level);
    const float a = kernel(image, l, LevelX(image, l, u), LevelY(image, l, v));
    if (fraction == 0.0f) return a;
    const float b = kernel(image, l + 1, LevelX(image, l + 1, u), LevelY(image, l + 1, v));
    return a + (b - a) * fraction;
}

template <typename Kernel>
void SampleRgba(const ImagePyramid* image, int32_t level, float fraction, float u, float v, float colour[4],
                Kernel kernel) {
    const int32_t l = SampleLevel(image, level);
    kernel(image, l, LevelX(image, l, u), LevelY(image, l, v), colour);
    if (fraction == 0.0f) return;
    float b[4];
    kernel(image, l + 1, LevelX(image, l + 1, u), LevelY(image, l + 1, v), b);
    for (int32_t ch = 0; ch < 4; ++ch) colour[ch] = colour[ch] + (b[ch] - colour[ch]) * fraction;
}

// fl(a): the whole number at or below a, except that a negative whole number maps to the
// one below it.
float WrapFloor(float a) { return a >= 0.0f ? std::trunc(a) : std::trunc(a - 1.0f); }

float Clamp01(float a) {
    if (!(a >= 0.0f)) return 0.0f;  // NaN included
    return a > 1.0f ? 1.0f : a;
}

// Period-2 mirror: into [0, 2), then the upper half folded back.
float MirrorFold(float u) {
    u = 2.0f * (u / 2.0f - std::floor(u / 2.0f));
    if (u > 1.0f) u = 2.0f - u;
    return u;
}

}  // namespace

void BuildLanczosTable(LanczosTable* table) {
    // Every image carries its own copy of the same weights.
    static const LanczosTable weights = ComputeLanczosTable();
    *table = weights;
}

float LanczosKernelGray8(const ImagePyramid* image, int32_t level, float x, float y) {
    float out[1];
    RunKernel<Kernel8, 1, 1, Gray8Tile, Gray8Taps>(image, level, x, y, out);
    return out[0];
}

float LanczosKernelGray16(const ImagePyramid* image, int32_t level, float x, float y) {
    float out[1];
    RunKernel<Kernel16, 1, 2, Gray16Tile, Gray16Taps>(image, level, x, y, out);
    return out[0];
}

float LanczosKernelGrayFloat(const ImagePyramid* image, int32_t level, float x, float y) {
    float out[1];
    RunKernel<KernelFloat, 1, 4, GrayFloatTile, GrayFloatTaps>(image, level, x, y, out);
    return out[0];
}

void LanczosKernelRgba8(const ImagePyramid* image, int32_t level, float x, float y, float colour[4]) {
    RunKernel<Kernel8, 4, 4, Rgba8Tile, Rgba8Taps>(image, level, x, y, colour);
}

void LanczosKernelRgba16(const ImagePyramid* image, int32_t level, float x, float y, float colour[4]) {
    RunKernel<Kernel16, 4, 8, Rgba16Tile, Rgba16Taps>(image, level, x, y, colour);
}

void LanczosKernelRgbaFloat(const ImagePyramid* image, int32_t level, float x, float y, float colour[4]) {
    RunKernel<KernelFloat, 4, 16, RgbaFloatTile, RgbaFloatTaps>(image, level, x, y, colour);
}

float LanczosSampleGray8(const ImagePyramid* image, int32_t level, float fraction, float u, float v) {
    return SampleGray(image, level, fraction, u, v, LanczosKernelGray8);
}

float LanczosSampleGray16(const ImagePyramid* image, int32_t level, float fraction, float u, float v) {
    return SampleGray(image, level, fraction, u, v, LanczosKernelGray16);
}

float LanczosSampleGrayFloat(const ImagePyramid* image, int32_t level, float fraction, float u, float v) {
    // No blend: a fractional level reads the coarser level alone.
    const int32_t l = SampleLevel(image, level) + (fraction == 0.0f ? 0 : 1);
    return LanczosKernelGrayFloat(image, l, LevelX(image, l, u), LevelY(image, l, v));
}

void LanczosSampleRgba8(const ImagePyramid* image, int32_t level, float fraction, float u, float v, float colour[4]) {
    SampleRgba(image, level, fraction, u, v, colour, LanczosKernelRgba8);
}

void LanczosSampleRgba16(const ImagePyramid* image, int32_t level, float fraction, float u, float v, float colour[4]) {
    SampleRgba(image, level, fraction, u, v, colour, LanczosKernelRgba16);
}

void LanczosSampleRgbaFloat(const ImagePyramid* image, int32_t level, float fraction, float u, float v,
                            float colour[4]) {
    SampleRgba(image, level, fraction, u, v, colour, LanczosKernelRgbaFloat);
}

void LanczosSample(const ImagePyramid* image, int32_t level, float fraction, float u, float v, float colour[4]) {
    switch (image->pixelType) {
        case PixelType::PixelTypeRgba8:
            LanczosSampleRgba8(image, level, fraction, u, v, colour);
            return;
        case PixelType::PixelTypeRgbaFloat:
            LanczosSampleRgbaFloat(image, level, fraction, u, v, colour);
            return;
        case PixelType::PixelTypeRgba16:
            LanczosSampleRgba16(image, level, fraction, u, v, colour);
            return;
        case PixelType::PixelTypeGray8:
            colour[0] = colour[1] = colour[2] = LanczosSampleGray8(image, level, fraction, u, v);
            colour[3] = 255.0f;
            return;
        case PixelType::PixelTypeGray16:
            colour[0] = colour[1] = colour[2] = LanczosSampleGray16(image, level, fraction, u, v);
            colour[3] = 32768.0f;
            return;
        case PixelType::PixelTypeGrayFloat:
            colour[0] = colour[1] = colour[2] = LanczosSampleGrayFloat(image, level, fraction, u, v);
            colour[3] = 1.0f;
            return;
        default:
            colour[0] = colour[1] = colour[2] = colour[3] = 0.5f;
            return;
    }
}

void LanczosSampleNormalized(const ImagePyramid* image, int32_t level, float fraction, float u, float v,
                             float colour[4]) {
    LanczosSample(image, level, fraction, u, v, colour);
    for (int32_t ch = 0; ch < 4; ++ch) colour[ch] *= image->invFullScale;
}

void LanczosSampleAtPixel(const ImagePyramid* image, int32_t level, float fraction, int32_t x, int32_t y,
                          float colour[4]) {
    // The caller's level sets the texel size, before the sampler's own clamp.
    const int32_t l = std::max(std::min(level, PyramidMaxLevels - 1), 0);
    const float u = (static_cast<float>(x) + 0.5f) * image->invLevelWidth[l];
    const float v = (static_cast<float>(y) + 0.5f) * image->invLevelHeight[l];
    LanczosSampleNormalized(image, level, fraction, u, v, colour);
}

int32_t ResolveWrap(float* u, float* v, float* lod, WrapMode wrapMode, const ImagePyramid* image) {
    // Closed in u, half-open in v.
    if (*u >= 0.0f && *u <= 1.0f && *v >= 0.0f && *v < 1.0f) return 0;
    switch (wrapMode) {
        case WrapMode::WrapModeTransparent:
            return WrapOutsideTransparent | WrapResolved;
        case WrapMode::WrapModeMirrorXFadeTop: {
            float over = 0.0f;
            if (*v < 0.0f) {
                over = -*v;
                *v = 0.0f;
            } else if (*v > 1.0f) {
                *v = 1.0f;
            }
            if (*u < 0.0f) *u = MirrorFold(*u);
            if (*u > 1.0f) *u = MirrorFold(*u);
            *u = Clamp01(*u);
            over = std::min(over, 1.0f);
            if (over > 0.0f) {
                // Above the top the sample fades toward the coarsest level.
                const float fade = static_cast<float>(1.0 - std::exp2(-3.0 * static_cast<double>(over)));
                *lod = *lod + fade * (static_cast<float>(image->lastLevel) - *lod);
                return WrapLodMoved | WrapResolved;
            }
            return WrapResolved;
        }
        case WrapMode::WrapModeClamp:
            *u = Clamp01(*u);
            *v = Clamp01(*v);
            return WrapResolved;
        case WrapMode::WrapModeRepeatXClampY:
            *u = *u - WrapFloor(*u);
            *v = Clamp01(*v);
            return WrapResolved;
        case WrapMode::WrapModeRepeat:
        case WrapMode::WrapModeRepeatNoFold:
            *u = *u - WrapFloor(*u);
            *v = *v - WrapFloor(*v);
            return WrapResolved;
        case WrapMode::WrapModeRepeatFlipBands: {
            const float band = WrapFloor(*v);
            *v = *v - band;
            if (std::fmod(band, 2.0f) != 0.0f) {
                *v = 1.0f - *v;
                *u = 0.5f - *u;
            }
            *u = *u - WrapFloor(*u);
            return WrapResolved;
        }
        default:  // WrapModeNone and unknown modes
            return 0;
    }
}
