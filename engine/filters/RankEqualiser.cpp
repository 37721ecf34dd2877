#include "engine/filters/RankEqualiser.h"

#include <algorithm>
#include <cstddef>

#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/PixelAccess.h"
#include "platform/MemoryRoutines.h"

namespace {

constexpr int32_t FullScale16 = 32768;

bool IsGray8(PixelType pixelType) { return pixelType == PixelType::PixelTypeGray8; }
bool IsGray16(PixelType pixelType) { return pixelType == PixelType::PixelTypeGray16 || pixelType == PixelType::PixelTypeGray16Raw; }

// What one row works on: the clamped radius and the columns that can be written.
struct RowSpan {
    int32_t radius;
    int32_t x0;
    int32_t x1;
};

// False when the row writes nothing: images that are missing, the same, without storage or
// of another type; a level missing from either; a row outside the source's level; no column
// inside the destination's level (pixels outside it would be written nowhere).
bool PrepareRow(const ImagePyramid* source, const ImagePyramid* destination, int32_t level, int32_t y,
                int32_t radius, int32_t x0, int32_t x1, bool (*typeOk)(PixelType), RowSpan* span) {
    if (!source || !destination || source == destination) return false;
    if (!source->tileTable || !destination->tileTable) return false;
    if (!typeOk(source->pixelType) || !typeOk(destination->pixelType)) return false;
    if (level < 0 || level > source->lastLevel || level > destination->lastLevel) return false;
    if (y < 0 || y > source->levelMaxY[level] || y > destination->levelMaxY[level]) return false;
    span->radius = std::min(std::max(radius, RankRadiusMin), RankRadiusMax);
    span->x0 = std::max(x0, 0);
    span->x1 = std::min(x1, destination->levelWidth[level]);
    return span->x0 < span->x1;
}

// The sliding window over one row. The window's rows are clamped to the level and counted
// as often as they occur; its columns are clamped by the reads. Moving one pixel to the right
// removes the column leaving the window and adds the one entering it, row by row.
// Histogram: Add(v), Remove(v), Rank(c, n) -> value; Sample(x, y) reads the source.
template <typename Histogram>
void SlideRow(const ImagePyramid* source, ImagePyramid* destination, int32_t level, int32_t y, const RowSpan& span,
              Histogram& histogram) {
    const int32_t r = span.radius;
    const int32_t size = 2 * r + 1;
    const int32_t lastRow = source->levelHeight[level] - 1;
    const int64_t lastColumn = source->levelWidth[level] - 1;
    int32_t rows[2 * RankRadiusMax + 1];
    for (int32_t k = 0; k < size; ++k) rows[k] = std::min(std::max(y - r + k, 0), lastRow);

    for (int32_t k = 0; k < size; ++k)
        for (int32_t x = span.x0 - r; x <= span.x0 + r; ++x) histogram.Add(histogram.Sample(x, rows[k]));

    const int32_t n = size * size;
    for (int32_t x = span.x0; x < span.x1; ++x) {
        histogram.Write(destination, x, y, histogram.Rank(histogram.Sample(x, y), n));
        const int32_t leaving = std::max(x - r, 0);
        const int32_t entering = static_cast<int32_t>(std::min<int64_t>(int64_t{x} + r + 1, lastColumn));
        for (int32_t k = 0; k < size; ++k) {
            histogram.Remove(histogram.Sample(leaving, rows[k]));
            histogram.Add(histogram.Sample(entering, rows[k]));
        }
    }
}

struct Histogram8 {
    const ImagePyramid* source;
    int32_t level;
    int32_t count[256];

    int32_t Sample(int32_t x, int32_t y) const { return GetTexelU8(x, y, source, level); }
    void Add(int32_t v) { ++count[v]; }
    void Remove(int32_t v) { --count[v]; }
    // Counted from the nearer end of the histogram; the two halves round in opposite
    // directions.
    int32_t Rank(int32_t c, int32_t n) const {
        int64_t k = 0;
        int32_t value;
        if (c > 127) {
            for (int32_t v = c; v < 256; ++v) k += count[v];
            value = 255 - static_cast<int32_t>(255 * k / n);
        } else {
            for (int32_t v = 0; v < c; ++v) k += count[v];
            value = static_cast<int32_t>(255 * k / n);
        }
        return std::min(std::max(value, 0), 255);
    }
    void Write(ImagePyramid* destination, int32_t x, int32_t y, int32_t value) const {
        SetTexelU8(x, y, destination, level, value);
    }
};

// Counters for every value 0 to full scale, and for every 128 values, so that a rank costs
// at most 256 coarse and 127 fine additions.
struct Histogram16 {
    const ImagePyramid* source;
    int32_t level;
    int32_t fine[FullScale16 + 1];
    int32_t coarse[(FullScale16 >> 7) + 1];

    // Samples above full scale count as full scale: the counters end there.
    int32_t Sample(int32_t x, int32_t y) const { return std::min(GetTexelU16(x, y, source, level), FullScale16); }
    void Add(int32_t v) {
        ++fine[v];
        ++coarse[v >> 7];
    }
    void Remove(int32_t v) {
        --fine[v];
        --coarse[v >> 7];
    }
    int32_t Rank(int32_t c, int32_t n) const {
        const int32_t block = c >> 7;
        int64_t below = 0;
        for (int32_t b = 0; b < block; ++b) below += coarse[b];
        for (int32_t v = block << 7; v < c; ++v) below += fine[v];
        const float value = static_cast<float>(below) * 32767.0f / static_cast<float>(n);
        return std::min(static_cast<int32_t>(value), FullScale16);
    }
    void Write(ImagePyramid* destination, int32_t x, int32_t y, int32_t value) const {
        SetTexelU16(x, y, destination, level, value);
    }
};

}  // namespace

void ClearRankState(RankState* state) {
    if (!state) return;
    state->histogram = nullptr;
    state->histogramId = 0;
    for (int i = 0; i < 2; ++i) {
        state->windowBuffers[i] = nullptr;
        state->windowBufferIds[i] = 0;
    }
}

void AllocRankState(RankState* state, int32_t width, int32_t radius, int32_t bytesPerPixel) {
    if (!state) return;
    state->histogram = static_cast<int32_t*>(
        AllocBlock(sizeof(int32_t) * static_cast<size_t>(RankHistogramCounters), &state->histogramId, nullptr));
    const int32_t size = 2 * std::min(std::max(radius, 1), RankRadiusMax) + 1;
    const size_t bytes = static_cast<size_t>(size) * static_cast<size_t>(size) *
                         static_cast<size_t>(std::max(bytesPerPixel, 0));
    for (int i = 0; i < 2; ++i)
        state->windowBuffers[i] = bytes > 0 ? AllocBlock(bytes, &state->windowBufferIds[i], nullptr) : nullptr;
    state->width = width;
    state->windowSize = size;
    state->bytesPerPixel = bytesPerPixel;
}

void FreeRankState(RankState* state) {
    if (!state) return;
    void* histogram = state->histogram;
    FreeBlock(&histogram, &state->histogramId, nullptr);
    state->histogram = nullptr;
    for (int i = 0; i < 2; ++i) FreeBlock(&state->windowBuffers[i], &state->windowBufferIds[i], nullptr);
}

void RankEqualiseRow(ImagePyramid* source, ImagePyramid* destination, int32_t level, int32_t y, int32_t radius,
                     int32_t x0, int32_t x1, RankState* state) {
    if (!source) return;
    if (IsGray8(source->pixelType))
        RankEqualiseRow8(source, destination, level, y, radius, x0, x1, state);
    else
        RankEqualiseRow16(source, destination, level, y, radius, x0, x1, state);
}

void RankEqualiseRow8(ImagePyramid* source, ImagePyramid* destination, int32_t level, int32_t y, int32_t radius,
                      int32_t x0, int32_t x1, RankState* /*state*/) {
    RowSpan span{};
    if (!PrepareRow(source, destination, level, y, radius, x0, x1, &IsGray8, &span)) return;
    Histogram8 histogram{source, level, {}};
    SlideRow(source, destination, level, y, span, histogram);
}

void RankEqualiseRow16(ImagePyramid* source, ImagePyramid* destination, int32_t level, int32_t y, int32_t radius,
                       int32_t x0, int32_t x1, RankState* /*state*/) {
    RowSpan span{};
    if (!PrepareRow(source, destination, level, y, radius, x0, x1, &IsGray16, &span)) return;
    Histogram16 histogram{source, level, {}, {}};
    SlideRow(source, destination, level, y, span, histogram);
}
