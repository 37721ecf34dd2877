#include "engine/filters/LineFilters.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "engine/jobs/TilePlan.h"
#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/PixelAccess.h"
#include "platform/MemoryRoutines.h"

size_t LineEntryBytes(PixelType pixelType) {
    switch (pixelType) {
        case PixelType::PixelTypeGray8:
        case PixelType::PixelTypeGray16:
        case PixelType::PixelTypeRgba8:
        case PixelType::PixelTypeRgba16:
        case PixelType::PixelTypeGrayFloat: return static_cast<size_t>(FactsOf(pixelType).bytesPerPixel);
        default: return 0;
    }
}

namespace {

// True when the radii give an output line: both non-negative and not both 0.
bool RadiiFilter(int32_t radiusBefore, int32_t radiusAfter) {
    return radiusBefore >= 0 && radiusAfter >= 0 && (radiusBefore > 0 || radiusAfter > 0);
}

int64_t ClampIndex(int64_t j, int32_t count) { return std::min<int64_t>(std::max<int64_t>(j, 0), count - 1); }

// The running window sums of C integer channels over a line of count pixels, the window
// clamped to the line's ends. load(k, v) gives the channel values of pixel k; emit(i, S) takes
// the sums of pixel i's window. The repeated end pixels are counted by multiplication, so a
// huge window costs no more than a small one; the sums are exact.
template <int C, typename Load, typename Emit>
void WindowSums(int32_t count, int64_t r1, int64_t r2, Load load, Emit emit) {
    int64_t sum[C] = {};
    int64_t v[C];
    load(0, v);
    for (int c = 0; c < C; ++c) sum[c] = r1 * v[c];
    const int64_t inner = std::min<int64_t>(r2, count - 1);
    for (int64_t j = 0; j <= inner; ++j) {
        load(static_cast<int32_t>(j), v);
        for (int c = 0; c < C; ++c) sum[c] += v[c];
    }
    if (r2 > count - 1) {
        load(count - 1, v);
        for (int c = 0; c < C; ++c) sum[c] += (r2 - (count - 1)) * v[c];
    }
    emit(0, sum);
    int64_t enter[C];
    int64_t leave[C];
    for (int32_t i = 1; i < count; ++i) {
        load(static_cast<int32_t>(ClampIndex(i + r2, count)), enter);
        load(static_cast<int32_t>(ClampIndex(i - r1 - 1, count)), leave);
        for (int c = 0; c < C; ++c) sum[c] += enter[c] - leave[c];
        emit(i, sum);
    }
}

// floor(S / n) through the 8-bit table and one correction step.
uint32_t Quotient8(const LineFilterState* state, int64_t s, int64_t n) {
    int64_t q = state->table1[s >> state->shift1];
    if (q * n + n - 1 < s) ++q;
    return static_cast<uint32_t>(q);
}

// floor(S / n) or one less, through the two 16-bit tables.
uint32_t Quotient16(const LineFilterState* state, int64_t s, int64_t n) {
    const int64_t q1 = state->table1[s >> state->shift1];
    const int64_t rest = s - q1 * n;
    return static_cast<uint32_t>(q1 + (state->table2[rest >> state->shift2] & 65535u));
}

// The tables are built by the first line that needs them and kept while the window size
// stays. An 8-bit build leaves shift2 at -1, so the two kinds are never mixed up.
void EnsureTable8(LineFilterState* state, int64_t n) {
    if (state->tableWindow != n || state->shift2 != -1) BoxDivisorTable8(state, n);
}
void EnsureTable16(LineFilterState* state, int64_t n) {
    if (state->tableWindow != n || state->shift2 < 0) BoxDivisorTable16(state, n);
}

int32_t HalvingsTo510(int64_t s) {
    int32_t shift = 0;
    while (s > 510) {
        s >>= 1;
        ++shift;
    }
    return shift;
}

// Windows beyond the 32-bit range cannot be recorded; their tables are rebuilt per line.
int32_t RecordedWindow(int64_t n) { return n <= INT32_MAX ? static_cast<int32_t>(n) : LineFilterNoTable; }

// s plus v, `times` times over, one float addition after another. Once an addition changes
// nothing (or gives NaN) no further one can, so a huge count ends early with the same value.
float AddRepeated(float s, float v, int64_t times) {
    for (int64_t k = 0; k < times; ++k) {
        const float next = s + v;
        if (next == s || std::isnan(next)) return next;
        s = next;
    }
    return s;
}

}  // namespace

void AllocLineBuffer(ImagePyramid* image, LineFilterState* state) {
    if (!state) return;
    state->tableWindow = LineFilterNoTable;
    state->lineBuffer = nullptr;
    state->lineBufferSize = 0;
    if (!image) return;
    // Entries are as wide as the pixel type's storage, whatever the image records.
    const int64_t entry = std::max<int64_t>({image->bytesPerPixel, BytesPerPixel(image->pixelType), 1});
    const int64_t longest = std::max<int64_t>({image->levelWidth[0], image->levelHeight[0], 0});
    const int64_t bytes = 2 * (longest + 1) * entry;
    state->lineBuffer = AllocPlain(static_cast<size_t>(bytes));
    if (state->lineBuffer) state->lineBufferSize = bytes;
}

void FreeLineBuffer(LineFilterState* state) {
    if (!state) return;
    FreeAndClear(&state->lineBuffer);
    state->lineBufferSize = 0;
}

bool ClipSegment(const LineSegment& segment, int32_t* first, int32_t* count) {
    const ImagePyramid* image = segment.image;
    const int32_t level = segment.level;
    if (!image || !image->tileTable) return false;
    if (level < 0 || level > image->lastLevel || level >= PyramidMaxLevels) return false;
    const int32_t length = segment.column ? image->levelHeight[level] : image->levelWidth[level];
    const int32_t lines = segment.column ? image->levelWidth[level] : image->levelHeight[level];
    if (segment.line < 0 || segment.line >= lines) return false;
    const int32_t s = std::max(segment.start, 0);
    const int32_t e = std::min(segment.end, length);
    if (e <= s) return false;
    *first = s;
    *count = e - s;
    return true;
}

void FilterRow(ImagePyramid* image, int32_t y, LineFilterState* state, int32_t x0, int32_t x1, int32_t level,
               int32_t radiusBefore, int32_t radiusAfter) {
    if (radiusBefore < 1 && radiusAfter < 1) return;
    FilterLine(LineSegment{image, level, y, x0, x1, false}, state, radiusBefore, radiusAfter);
}

void FilterColumn(ImagePyramid* image, int32_t x, LineFilterState* state, int32_t y0, int32_t y1, int32_t level,
                  int32_t radiusBefore, int32_t radiusAfter) {
    if (radiusBefore < 1 && radiusAfter < 1) return;
    FilterLine(LineSegment{image, level, x, y0, y1, true}, state, radiusBefore, radiusAfter);
}

void FilterLine(const LineSegment& segment, LineFilterState* state, int32_t radiusBefore, int32_t radiusAfter) {
    if (!state || !state->lineBuffer) return;
    // A segment reaching beyond the level is filtered as its inner part.
    int32_t first = 0;
    int32_t count = 0;
    if (!ClipSegment(segment, &first, &count)) return;
    ImagePyramid* image = segment.image;
    const LineSegment inner{image, segment.level, segment.line, first, first + count, segment.column};
    const size_t bytes = LineEntryBytes(image->pixelType);
    if (bytes == 0) return;
    // The input takes entries 0 to count - 1, the output starts count + 1 entries in.
    if ((2 * static_cast<int64_t>(count) + 1) * static_cast<int64_t>(bytes) > state->lineBufferSize) return;
    if (!RadiiFilter(radiusBefore, radiusAfter)) return;

    auto* in = static_cast<uint8_t*>(state->lineBuffer);
    uint8_t* out = in + (static_cast<size_t>(count) + 1) * bytes;
    LineIO(inner, in, false);
    bool filtered = false;
    switch (image->pixelType) {
        case PixelType::PixelTypeGray8:
            filtered = BoxFilterLineGray8(in, out, state, count, radiusBefore, radiusAfter);
            break;
        case PixelType::PixelTypeGray16:
            filtered = BoxFilterLineGray16(reinterpret_cast<const uint16_t*>(in), reinterpret_cast<uint16_t*>(out),
                                           state, count, radiusBefore, radiusAfter);
            break;
        case PixelType::PixelTypeRgba8:
            filtered = BoxFilterLineRgba8(reinterpret_cast<const uint32_t*>(in), reinterpret_cast<uint32_t*>(out),
                                          state, count, radiusBefore, radiusAfter);
            break;
        case PixelType::PixelTypeRgba16:
            filtered = BoxFilterLineRgba16(reinterpret_cast<const uint16_t*>(in), reinterpret_cast<uint16_t*>(out),
                                           state, count, radiusBefore, radiusAfter);
            break;
        case PixelType::PixelTypeGrayFloat:
            filtered = BoxFilterLineFloat(reinterpret_cast<const float*>(in), reinterpret_cast<float*>(out), state,
                                          count, radiusBefore, radiusAfter);
            break;
        default:
            break;
    }
    if (!filtered) return;  // nothing was produced: the line stays as it is
    LineIO(inner, out, true);
}

void LineIO(const LineSegment& segment, void* buffer, bool write) {
    ImagePyramid* image = segment.image;
    const int32_t level = segment.level;
    const int32_t line = segment.line;
    if (!buffer) return;
    const size_t bytes = image ? LineEntryBytes(image->pixelType) : 0;
    if (bytes == 0) return;
    int32_t first = 0;
    int32_t count = 0;
    if (!ClipSegment(segment, &first, &count)) return;
    using pixel_access_detail::TexelAddress;
    auto* entry = static_cast<uint8_t*>(buffer);
    const int32_t end2 = first + count;
    if (segment.column) {
        for (int32_t y = first; y < end2; ++y, entry += bytes) {
            uint8_t* texel = TexelAddress(image, line, y, level, bytes);
            if (write)
                std::memcpy(texel, entry, bytes);
            else
                std::memcpy(entry, texel, bytes);
        }
        return;
    }
    // A row is contiguous within each tile.
    for (int32_t x = first; x < end2;) {
        const int32_t run = static_cast<int32_t>(std::min<int64_t>(end2, (int64_t{x} | PyramidTileMask) + 1) - x);
        uint8_t* texel = TexelAddress(image, x, line, level, bytes);
        const size_t n = static_cast<size_t>(run) * bytes;
        if (write)
            std::memcpy(texel, entry, n);
        else
            std::memcpy(entry, texel, n);
        entry += n;
        x += run;
    }
}

bool BoxFilterLineGray8(const uint8_t* in, uint8_t* out, LineFilterState* state, int32_t count,
                        int32_t radiusBefore, int32_t radiusAfter) {
    if (!RadiiFilter(radiusBefore, radiusAfter) || count < 1) return false;
    const int64_t n = int64_t{radiusBefore} + radiusAfter + 1;
    EnsureTable8(state, n);
    WindowSums<1>(
        count, radiusBefore, radiusAfter, [&](int32_t k, int64_t* v) { v[0] = in[k]; },
        [&](int32_t i, const int64_t* s) { out[i] = static_cast<uint8_t>(Quotient8(state, s[0], n)); });
    return true;
}

bool BoxFilterLineGray16(const uint16_t* in, uint16_t* out, LineFilterState* /*state*/, int32_t count,
                         int32_t radiusBefore, int32_t radiusAfter) {
    if (!RadiiFilter(radiusBefore, radiusAfter) || count < 1) return false;
    const int64_t n = int64_t{radiusBefore} + radiusAfter + 1;
    WindowSums<1>(
        count, radiusBefore, radiusAfter, [&](int32_t k, int64_t* v) { v[0] = in[k]; },
        [&](int32_t i, const int64_t* s) { out[i] = static_cast<uint16_t>(s[0] / n); });
    return true;
}

bool BoxFilterLineRgba8(const uint32_t* in, uint32_t* out, LineFilterState* state, int32_t count,
                        int32_t radiusBefore, int32_t radiusAfter) {
    if (!RadiiFilter(radiusBefore, radiusAfter) || count < 1) return false;
    const int64_t n = int64_t{radiusBefore} + radiusAfter + 1;
    EnsureTable8(state, n);
    WindowSums<3>(
        count, radiusBefore, radiusAfter,
        [&](int32_t k, int64_t* v) {
            v[0] = Rgba8Channel(in[k], 0);
            v[1] = Rgba8Channel(in[k], 1);
            v[2] = Rgba8Channel(in[k], 2);
        },
        [&](int32_t i, const int64_t* s) {
            const auto mean = [&](int64_t sum) { return static_cast<int32_t>(Quotient8(state, sum, n)); };
            out[i] = PackRgba8(mean(s[0]), mean(s[1]), mean(s[2]), 255);
        });
    return true;
}

bool BoxFilterLineRgba16(const uint16_t* in, uint16_t* out, LineFilterState* state, int32_t count,
                         int32_t radiusBefore, int32_t radiusAfter) {
    if (!RadiiFilter(radiusBefore, radiusAfter) || count < 1) return false;
    const int64_t n = int64_t{radiusBefore} + radiusAfter + 1;
    EnsureTable16(state, n);
    // The tables hold for sums of samples up to full scale.
    const auto sample = [](uint16_t value) { return static_cast<int64_t>(std::min<uint16_t>(value, 32768)); };
    WindowSums<3>(
        count, radiusBefore, radiusAfter,
        [&](int32_t k, int64_t* v) {
            const uint16_t* p = in + 4 * static_cast<size_t>(k);
            v[0] = sample(p[0]);
            v[1] = sample(p[1]);
            v[2] = sample(p[2]);
        },
        [&](int32_t i, const int64_t* s) {
            uint16_t* p = out + 4 * static_cast<size_t>(i);
            p[0] = static_cast<uint16_t>(Quotient16(state, s[0], n));
            p[1] = static_cast<uint16_t>(Quotient16(state, s[1], n));
            p[2] = static_cast<uint16_t>(Quotient16(state, s[2], n));
            p[3] = in[4 * static_cast<size_t>(i) + 3];  // each pixel keeps its own alpha
        });
    return true;
}

bool BoxFilterLineFloat(const float* in, float* out, LineFilterState* /*state*/, int32_t count, int32_t radiusBefore,
                        int32_t radiusAfter) {
    if (!RadiiFilter(radiusBefore, radiusAfter) || count < 1) return false;
    const int64_t r1 = radiusBefore;
    const int64_t r2 = radiusAfter;
    const float k = static_cast<float>(1.0 / static_cast<double>(r1 + r2 + 1));
    // The first window in order from its first pixel; the sum's rounding depends on it.
    float sum = AddRepeated(0.0f, in[0], r1);
    const int64_t inner = std::min<int64_t>(r2, count - 1);
    for (int64_t j = 0; j <= inner; ++j) sum += in[j];
    if (r2 > count - 1) sum = AddRepeated(sum, in[count - 1], r2 - (count - 1));
    out[0] = sum * k;
    // The pixel leaving the window first, then the one entering it.
    for (int32_t i = 1; i < count; ++i) {
        sum -= in[ClampIndex(i - r1 - 1, count)];
        sum += in[ClampIndex(i + r2, count)];
        out[i] = sum * k;
    }
    return true;
}

void BoxDivisorTable8(LineFilterState* state, int64_t n) {
    if (n < 1) return;
    const int32_t shift = HalvingsTo510(255 * n);
    for (int64_t v = 0; v < BoxDivisorTableSize; ++v) state->table1[v] = static_cast<uint32_t>((v << shift) / n);
    state->shift1 = shift;
    state->shift2 = -1;  // no second table
    state->tableWindow = RecordedWindow(n);
}

void BoxDivisorTable16(LineFilterState* state, int64_t n) {
    if (n < 1) return;
    const int32_t shift1 = HalvingsTo510(n << 15);
    int64_t e = 0;
    for (int64_t v = 0; v < BoxDivisorTableSize; ++v) {
        state->table1[v] = static_cast<uint32_t>((v << shift1) / n);
        e = std::max(e, ((v + 1) << shift1) - static_cast<int64_t>(state->table1[v]) * n);
    }
    const int32_t shift2 = HalvingsTo510(e);
    for (int64_t v = 0; v < BoxDivisorTableSize; ++v) state->table2[v] = static_cast<uint32_t>((v << shift2) / n);
    state->shift1 = shift1;
    state->shift2 = shift2;
    state->tableWindow = RecordedWindow(n);
}

void GaussianLine(const JobParams& params, int32_t line, bool column, LineFilterState* state) {
    if (!state || !state->lineBuffer) return;
    ImagePyramid* image = params.filterImage;
    const int32_t start = column ? params.region.top : params.region.left;
    const int32_t end = column ? params.region.bottom : params.region.right;
    int32_t first = 0;
    int32_t count = 0;
    if (!ClipSegment(LineSegment{image, params.filterLevel, line, start, end, column}, &first, &count)) return;
    const size_t bytes = LineEntryBytes(image->pixelType);
    if (bytes == 0 || static_cast<int64_t>(count) * static_cast<int64_t>(bytes) > state->lineBufferSize) return;
    const LineSegment inner{image, params.filterLevel, line, first, first + count, column};
    LineIO(inner, state->lineBuffer, false);
    if (image->pixelType == PixelType::PixelTypeGrayFloat)
        RecursiveGaussianLine(static_cast<float*>(state->lineBuffer), count, params.sigma);
    LineIO(inner, state->lineBuffer, true);
}

GaussianCoefficients RecursiveGaussianCoefficients(float sigma) {
    GaussianCoefficients k{};
    const double s = sigma;
    k.q = static_cast<float>(s >= 2.5 ? 0.98711 * s - 0.9633 : 3.97156 - 4.14554 * std::sqrt(1.0 - 0.26891 * s));
    const double q = k.q;
    const double q2 = q * q;
    const double q3 = q * q * q;
    k.b0 = static_cast<float>(1.57825 + 2.44413 * q + 1.4281 * q2 + 0.422205 * q3);
    k.b1 = static_cast<float>(2.44413 * q + 2.85619 * q2 + 1.26661 * q3);
    k.b2 = static_cast<float>(-(1.4281 * q2 + 1.26661 * q3));
    k.b3 = static_cast<float>(0.422205 * q3);
    k.c = static_cast<float>(1.0 / static_cast<double>(k.b0));
    // The sum and the quotient in single precision, the difference in double.
    const float ratio = (k.b1 + k.b2 + k.b3) / k.b0;
    k.B = static_cast<float>(1.0 - static_cast<double>(ratio));
    return k;
}

void RecursiveGaussianLine(float* x, int32_t count, float sigma) {
    // Below 0.5 the coefficients lose their meaning (q turns negative near 0).
    if (!x || count < 1 || !std::isfinite(sigma) || sigma < 0.5f) return;
    const GaussianCoefficients k = RecursiveGaussianCoefficients(sigma);
    const float b1 = k.b1;
    const float b2 = k.b2;
    const float b3 = k.b3;
    const float c = k.c;
    const float big = k.B;

    // Forward, the three values before the line being its first.
    float w1 = x[0];
    float w2 = x[0];
    float w3 = x[0];
    for (int32_t n = 0; n < count; ++n) {
        const float w = (b1 * w1 + b2 * w2 + b3 * w3) * c + big * x[n];
        x[n] = w;
        w3 = w2;
        w2 = w1;
        w1 = w;
    }
    // Backward, the three values after the line being the forward pass's last.
    float y1 = x[count - 1];
    float y2 = y1;
    float y3 = y1;
    for (int32_t n = count - 1; n >= 0; --n) {
        const float y = (b1 * y1 + b2 * y2 + b3 * y3) * c + big * x[n];
        x[n] = y;
        y3 = y2;
        y2 = y1;
        y1 = y;
    }
}
