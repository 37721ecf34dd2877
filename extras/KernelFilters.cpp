#include "extras/KernelFilters.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/jobs/TilePlan.h"
#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/PixelAccess.h"
#include "extras/Rectangles.h"
#include "extras/TexelAccess.h"
#include "platform/MemoryRoutines.h"

namespace {

bool RadiiFilter(int32_t radiusBefore, int32_t radiusAfter) {
    return radiusBefore >= 0 && radiusAfter >= 0 && (radiusBefore > 0 || radiusAfter > 0);
}

int64_t Clamp64(int64_t v, int64_t lo, int64_t hi) { return std::min(std::max(v, lo), hi); }

// Sum of value(clamp(j, 0, last)) for j = a .. b, the clamped ends counted by multiplication.
template <typename Value>
int64_t ClampedWindowSum(int64_t a, int64_t b, int64_t last, Value value) {
    if (b < a) return 0;
    int64_t sum = 0;
    if (a < 0) sum += (std::min<int64_t>(b, -1) - a + 1) * value(0);
    if (b > last) sum += (b - std::max<int64_t>(a, last + 1) + 1) * value(last);
    for (int64_t j = std::max<int64_t>(a, 0); j <= std::min(b, last); ++j) sum += value(j);
    return sum;
}

// s plus v, `times` times over, each step rounded to float. Once a step changes nothing (or
// gives NaN) no further one can, so a huge count ends early with the same value.
float AddRepeated(float s, float v, int64_t times) {
    for (int64_t k = 0; k < times; ++k) {
        const float next = static_cast<float>(static_cast<double>(s) + v);
        if (next == s || std::isnan(next)) return next;
        s = next;
    }
    return s;
}

// The line filters' entry: the tile line holds the types they filter.
int32_t TileLineBytes(PixelType pixelType) { return static_cast<int32_t>(LineEntryBytes(pixelType)); }

void KernelFilterLine(const LineSegment& segment, KernelFilterState* state) {
    // Before a kernel is built the weights mean nothing and their sum is 0.
    if (!state || !state->line.lineBuffer) return;
    const int32_t r = state->kernelRadius;
    if (r < 1 || r > KernelMaxRadius || state->weightSum <= 0) return;
    int32_t first = 0;
    int32_t count = 0;
    if (!ClipSegment(segment, &first, &count)) return;
    ImagePyramid* image = segment.image;
    const int32_t level = segment.level;
    const int32_t line = segment.line;
    const bool column = segment.column;
    if (int64_t{count} * 4 * static_cast<int64_t>(sizeof(uint16_t)) > state->line.lineBufferSize) return;

    auto* out = static_cast<uint16_t*>(state->line.lineBuffer);
    for (int32_t i = 0; i < count; ++i) {
        const int64_t centre = int64_t{first} + i;
        int64_t sums[4] = {};
        for (int32_t j = -r; j <= r; ++j) {
            const int64_t along = Clamp64(centre + j, INT32_MIN, INT32_MAX);
            const int32_t x = column ? line : static_cast<int32_t>(along);
            const int32_t y = column ? static_cast<int32_t>(along) : line;
            int32_t c[4] = {};
            GetTexelChannels(x, y, image, level, &c[0], &c[1], &c[2], &c[3]);
            const int64_t w = state->kernelWeights[j + r];
            for (int k = 0; k < 4; ++k) sums[k] += c[k] * w;
        }
        for (int k = 0; k < 4; ++k) out[4 * i + k] = static_cast<uint16_t>(sums[k] / state->weightSum);
    }
    for (int32_t i = 0; i < count; ++i) {
        const int32_t x = column ? line : first + i;
        const int32_t y = column ? first + i : line;
        SetTexelChannels(x, y, image, level, out[4 * i], out[4 * i + 1], out[4 * i + 2], out[4 * i + 3]);
    }
}

}  // namespace

void AllocLineBuffer(ImagePyramid* image, KernelFilterState* state) {
    if (!state) return;
    FreeLineBufferOf(state);
    AllocLineBuffer(image, &state->line);
    state->kernelRadius = KernelNotBuilt;
    state->lineBufferId = -1;
}

void FreeLineBufferOf(KernelFilterState* state) {
    if (!state) return;
    int64_t id = state->lineBufferId;
    FreeBlock(&state->line.lineBuffer, &id, nullptr);
    state->lineBufferId = static_cast<int32_t>(id);
    state->line.lineBufferSize = 0;
}

void BoxBlurSerial(ImagePyramid* image, int32_t radius, VRect rect, int32_t level, KernelFilterState* state,
                   int32_t /*unused*/) {
    if (!image || !state || level < 0 || level > image->lastLevel) return;
    // The radius is kept here, apart from the state, whose set-up resets the kernel's.
    const int32_t r = radius;
    VRect area;
    IntersectVRect(&area, GetLevelRect(image, level), rect);
    if (area.bottom <= area.top || area.right <= area.left || r < 1) return;
    AllocLineBuffer(image, state);
    for (int32_t y = area.top; y < area.bottom; ++y)
        FilterLine(LineSegment{image, level, y, area.left, area.right, false}, &state->line, r, r);
    for (int32_t x = area.left; x < area.right; ++x)
        FilterLine(LineSegment{image, level, x, area.top, area.bottom, true}, &state->line, r, r);
    FreeAndClear(&state->line.lineBuffer);
    state->line.lineBufferSize = 0;
}

void BoxBlurSplit(ImagePyramid* image, int32_t radius, VRect rect, int32_t level, KernelFilterState* state,
                  int32_t unused) {
    BoxBlurSerial(image, radius - radius / 2, rect, level, state, unused);
    BoxBlurSerial(image, radius / 2, rect, level, state, unused);
}

void FilterRowOf(ImagePyramid* image, int32_t y, KernelFilterState* state, int32_t x0, int32_t x1, int32_t level,
                 int32_t radiusBefore, int32_t radiusAfter) {
    if (!state) return;
    FilterLine(LineSegment{image, level, y, x0, x1, false}, &state->line, radiusBefore, radiusAfter);
}

void FilterColumnOf(ImagePyramid* image, int32_t x, KernelFilterState* state, int32_t y0, int32_t y1, int32_t level,
                    int32_t radiusBefore, int32_t radiusAfter) {
    if (!state) return;
    FilterLine(LineSegment{image, level, x, y0, y1, true}, &state->line, radiusBefore, radiusAfter);
}

void FilterRowByState(ImagePyramid* image, int32_t y, KernelFilterState* state, int32_t x0, int32_t x1,
                      int32_t level) {
    if (!state) return;
    FilterLine(LineSegment{image, level, y, x0, x1, false}, &state->line, state->kernelRadius, state->kernelRadius);
}

void FilterColumnByState(ImagePyramid* image, int32_t x, KernelFilterState* state, int32_t y0, int32_t y1,
                         int32_t level) {
    if (!state) return;
    FilterLine(LineSegment{image, level, x, y0, y1, true}, &state->line, state->kernelRadius, state->kernelRadius);
}

void InitKernelState(ImagePyramid* image, int32_t radius, KernelFilterState* state, uint8_t build,
                     int32_t /*unused*/) {
    if (!image || !state) return;
    int32_t peak = 1000;
    const bool sixteenBit = image->pixelType == PixelType::PixelTypeGray16 || image->pixelType == PixelType::PixelTypeRgba16;
    if (sixteenBit && radius > 20) peak = 20000 / radius;
    if (build) {
        const int32_t r = std::min(std::max(radius, 1), KernelMaxRadius);
        state->weightSum = 0;
        state->kernelRadius = r;
        for (int32_t i = 0; i <= 2 * r; ++i) {
            // A bell over t in [-1.4, 1.4]: 2^(-2 t^2), 2^-3.92 at the ends.
            const float position = static_cast<float>(i) / static_cast<float>(2 * r);
            const float t = static_cast<float>((static_cast<double>(position) * 4.0 - 2.0) * 0.7);
            const double t2 = static_cast<double>(t) * t;
            const int32_t w = static_cast<int32_t>(std::trunc(std::exp2(-2.0 * t2) * peak));
            state->kernelWeights[i] = w;
            state->weightSum += w;
        }
    }
    FreeLineBufferOf(state);
    const int64_t size = static_cast<int64_t>(std::max({image->levelWidth[0], image->levelHeight[0], 0})) * 128;
    int64_t id = 0;
    state->line.lineBuffer = size > 0 ? AllocBlock(static_cast<size_t>(size), &id, nullptr) : nullptr;
    state->lineBufferId = static_cast<int32_t>(id);
    state->line.tableWindow = -1;
    state->line.lineBufferSize = state->line.lineBuffer ? size : 0;
}

void InitKernelStateBuilt(ImagePyramid* image, int32_t radius, KernelFilterState* state, int32_t unused) {
    InitKernelState(image, radius, state, 1, unused);
}

void KernelFilterRow(ImagePyramid* image, int32_t y, KernelFilterState* state, int32_t x0, int32_t x1,
                     int32_t level) {
    KernelFilterLine(LineSegment{image, level, y, x0, x1, false}, state);
}

void KernelFilterColumn(ImagePyramid* image, int32_t x, KernelFilterState* state, int32_t y0, int32_t y1,
                        int32_t level) {
    KernelFilterLine(LineSegment{image, level, x, y0, y1, true}, state);
}

void BoxFilterLineGray16Old(const uint16_t* in, const void* /*unused1*/, const void* /*unused2*/,
                            KernelFilterState* state, int32_t start, int32_t end, int32_t /*unused3*/,
                            int32_t radiusBefore, int32_t radiusAfter) {
    if (!in || !state || !state->line.lineBuffer || !RadiiFilter(radiusBefore, radiusAfter)) return;
    const int64_t count = int64_t{end} - start;
    if (count < 1 || count * static_cast<int64_t>(sizeof(uint16_t)) > state->line.lineBufferSize) return;
    const int64_t n = int64_t{radiusBefore} + radiusAfter + 1;
    if (state->line.tableWindow != n) BoxDivisorTable16(&state->line, n);
    // The input holds the segment from its first pixel on: indices relative to start.
    const int64_t last = count - 1;
    auto value = [&](int64_t j) -> int64_t { return in[Clamp64(j, 0, last)]; };
    auto* out = static_cast<uint16_t*>(state->line.lineBuffer);
    int64_t sum = ClampedWindowSum(-int64_t{radiusBefore}, radiusAfter, last, value);
    out[0] = static_cast<uint16_t>(sum / n);
    for (int64_t i = 1; i < count; ++i) {
        sum += value(i + radiusAfter) - value(i - radiusBefore - 1);
        out[i] = static_cast<uint16_t>(sum / n);
    }
}

void BoxFilterColumnGray8Direct(ImagePyramid* image, int32_t x, KernelFilterState* state, int32_t y0, int32_t y1,
                                int32_t level, int32_t radiusBefore, int32_t radiusAfter) {
    if (!RadiiFilter(radiusBefore, radiusAfter) || !state || !state->line.lineBuffer || state->kernelRadius < 1)
        return;
    if (!image || image->pixelType != PixelType::PixelTypeGray8) return;
    int32_t first = 0;
    int32_t count = 0;
    if (!ClipSegment(LineSegment{image, level, x, y0, y1, true}, &first, &count)) return;
    if (count > state->line.lineBufferSize) return;
    const int64_t n = int64_t{radiusBefore} + radiusAfter + 1;
    if (state->line.tableWindow != n || state->line.shift2 != -1) BoxDivisorTable8(&state->line, n);
    // Rows entering and leaving the window are clamped alike, to the level's rows.
    const int64_t last = image->levelHeight[level] - 1;
    auto value = [&](int64_t j) -> int64_t {
        return GetTexelU8(x, static_cast<int32_t>(Clamp64(j, 0, last)), image, level);
    };
    auto quotient = [&](int64_t s) {
        int64_t q = state->line.table1[s >> state->line.shift1];
        if (q * n + n - 1 < s) ++q;  // floor(s / n) exactly
        return static_cast<uint8_t>(q);
    };
    auto* out = static_cast<uint8_t*>(state->line.lineBuffer);
    int64_t sum = ClampedWindowSum(int64_t{first} - radiusBefore, int64_t{first} + radiusAfter, last, value);
    out[0] = quotient(sum);
    for (int32_t i = 1; i < count; ++i) {
        const int64_t y = int64_t{first} + i;
        sum += value(y + radiusAfter) - value(y - radiusBefore - 1);
        out[i] = quotient(sum);
    }
    for (int32_t i = 0; i < count; ++i) SetTexelU8(x, first + i, image, level, out[i]);
}

void BoxFilterColumnFloatDirect(ImagePyramid* image, int32_t x, KernelFilterState* state, int32_t y0, int32_t y1,
                                int32_t level, int32_t radiusBefore, int32_t radiusAfter) {
    if (!state || !state->line.lineBuffer || !RadiiFilter(radiusBefore, radiusAfter)) return;
    if (!image || image->pixelType != PixelType::PixelTypeGrayFloat) return;
    int32_t first = 0;
    int32_t count = 0;
    if (!ClipSegment(LineSegment{image, level, x, y0, y1, true}, &first, &count)) return;
    if (static_cast<int64_t>(count) * static_cast<int64_t>(sizeof(float)) > state->line.lineBufferSize) return;
    const int64_t n = int64_t{radiusBefore} + radiusAfter + 1;
    const float k = static_cast<float>(1.0 / static_cast<double>(n));
    const int64_t last = image->levelHeight[level] - 1;
    auto value = [&](int64_t j) { return GetFloatClamped(x, static_cast<int32_t>(Clamp64(j, 0, last)), image, level); };
    // The window one row above the first output's, summed in order, each step rounded to float.
    const int64_t a = int64_t{first} - radiusBefore - 1;
    const int64_t b = int64_t{first} + radiusAfter - 1;
    float sum = 0.0f;
    if (a < 0) sum = AddRepeated(sum, value(0), std::min<int64_t>(b, -1) - a + 1);
    for (int64_t j = std::max<int64_t>(a, 0); j <= std::min(b, last); ++j)
        sum = static_cast<float>(static_cast<double>(sum) + value(j));
    if (b > last) sum = AddRepeated(sum, value(last), b - std::max<int64_t>(a, last + 1) + 1);
    auto* out = static_cast<float*>(state->line.lineBuffer);
    for (int32_t i = 0; i < count; ++i) {
        const int64_t y = int64_t{first} + i;
        sum = sum - value(y - radiusBefore - 1) + value(y + radiusAfter);
        out[i] = sum * k;
    }
    for (int32_t i = 0; i < count; ++i) SetFloatUnchecked(x, first + i, image, level, out[i]);
}

void CopyTileLine(void* tile, void* line, int32_t toTile, const ImagePyramid* image, int32_t /*unused1*/,
                  int32_t /*unused2*/, int32_t start, int32_t end, int32_t column) {
    if (!tile || !line || !image) return;
    const size_t bytes = static_cast<size_t>(TileLineBytes(image->pixelType));
    const int64_t count = int64_t{end} - start;
    if (bytes == 0 || count < 1) return;
    auto* t = static_cast<uint8_t*>(tile);
    auto* l = static_cast<uint8_t*>(line);
    if (!column) {
        const size_t total = static_cast<size_t>(count) * bytes;
        if (toTile)
            std::memmove(t, l, total);
        else
            std::memmove(l, t, total);
        return;
    }
    const size_t step = static_cast<size_t>(PyramidTileSize) * bytes;
    for (int64_t k = 0; k < count; ++k) {
        uint8_t* texel = t + static_cast<size_t>(k) * step;
        uint8_t* entry = l + static_cast<size_t>(k) * bytes;
        if (toTile)
            std::memcpy(texel, entry, bytes);
        else
            std::memcpy(entry, texel, bytes);
    }
}

void CopyTileRow(void* tile, void* line, int32_t toTile, const ImagePyramid* image, int32_t unused1, int32_t unused2,
                 int32_t start, int32_t end) {
    CopyTileLine(tile, line, toTile, image, unused1, unused2, start, end, 0);
}

void CopyTileColumn(void* tile, void* line, int32_t toTile, const ImagePyramid* image, int32_t unused1,
                    int32_t unused2, int32_t start, int32_t end) {
    CopyTileLine(tile, line, toTile, image, unused1, unused2, start, end, 1);
}

void RecursiveGaussianLineRgba8(uint32_t* line, const JobParams& params) {
    const int64_t count = int64_t{params.region.right} - params.region.left;
    const float sigma = params.sigma;
    // Below 0.5 the coefficients lose their meaning, as for the float lines.
    if (!line || count < 1 || !std::isfinite(sigma) || sigma < 0.5f) return;
    const GaussianCoefficients k = RecursiveGaussianCoefficients(sigma);
    const size_t n = static_cast<size_t>(count);
    std::vector<float> forward(n);
    std::vector<uint32_t> packed(n, 255u);
    for (int shift = 24; shift >= 8; shift -= 8) {
        auto input = [&](size_t i) { return static_cast<float>((line[i] >> shift) & 255u); };
        // The recursion carries floats; each output is truncated once, when it is stored.
        float w1 = input(0);
        float w2 = w1;
        float w3 = w1;
        for (size_t i = 0; i < n; ++i) {
            const float w = (k.b1 * w1 + k.b2 * w2 + k.b3 * w3) / k.b0 + k.B * input(i);
            forward[i] = w;
            w3 = w2;
            w2 = w1;
            w1 = w;
        }
        float z1 = input(n - 1);
        float z2 = z1;
        float z3 = z1;
        for (size_t i = n; i-- > 0;) {
            const float z = (k.b1 * z1 + k.b2 * z2 + k.b3 * z3) / k.b0 + k.B * forward[i];
            z3 = z2;
            z2 = z1;
            z1 = z;
            // Clamped before packing, so that no channel reaches into its neighbour.
            const float v = std::trunc(z);
            const uint32_t byte = v >= 255.0f ? 255u : (v >= 0.0f ? static_cast<uint32_t>(v) : 0u);
            packed[i] |= byte << shift;
        }
    }
    std::memcpy(line, packed.data(), n * sizeof(uint32_t));
}
