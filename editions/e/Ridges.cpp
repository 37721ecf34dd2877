// Ridges of the signed distance: the pixels where the distance's gradient turns sharply,
// the middle lines of the opaque and of the transparent areas, thinned to single lines.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "editions/e/FillAnalysis.h"
#include "engine/fields/FrameOperators.h"
#include "engine/jobs/BandWorkers.h"
#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/PixelAccess.h"
#include "engine/pyramid/PyramidBuild.h"

namespace {

// The ridge plane's values for the thinning, one byte a pixel: the templates compare only
// with exactly 0 and exactly 1, so anything else is one code that matches neither.
enum : uint8_t { RidgeCodeZero = 0, RidgeCodeOne = 1, RidgeCodeOther = 2 };

// Makes a vector's new elements without setting them: the codes are written by the bands
// that fill them, which also take the first touch of the fresh memory.
template <typename T>
struct UnsetAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = UnsetAllocator<U>;
    };
    UnsetAllocator() = default;
    template <typename U>
    UnsetAllocator(const UnsetAllocator<U>&) noexcept {}
    template <typename U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
using RidgeCodes = std::vector<uint8_t, UnsetAllocator<uint8_t>>;

RidgeCodes CodeLevel0(const ImagePyramid* plane) {
    const int32_t w = plane->levelWidth[0];
    const int32_t h = plane->levelHeight[0];
    RidgeCodes codes(static_cast<size_t>(w) * static_cast<size_t>(h));
    auto rows = [&](int32_t begin, int32_t end) {
        for (int32_t y = begin; y < end; ++y) {
            for (int32_t x = 0; x < w; ++x) {
                const float v = GetFloatUnchecked(x, y, plane, 0);
                codes[static_cast<size_t>(y) * w + x] =
                    v == 0.0f ? RidgeCodeZero : v == 1.0f ? RidgeCodeOne : RidgeCodeOther;
            }
        }
    };
    RunRowBandsOnce(0, h, w, rows);
    return codes;
}

// Writes back the pixels the thinning removed (the only change it makes: a 0 becomes a 1).
void StoreRemoved(ImagePyramid* plane, const RidgeCodes& codes) {
    const int32_t w = plane->levelWidth[0];
    const int32_t h = plane->levelHeight[0];
    auto rows = [&](int32_t begin, int32_t end) {
        for (int32_t y = begin; y < end; ++y) {
            for (int32_t x = 0; x < w; ++x) {
                if (codes[static_cast<size_t>(y) * w + x] == RidgeCodeOne && GetFloatUnchecked(x, y, plane, 0) == 0.0f)
                    SetFloatUnchecked(x, y, plane, 0, 1.0f);
            }
        }
    };
    RunRowBandsOnce(0, h, w, rows);
}

// Hit-or-miss templates over the 3 x 3 neighbourhood, cells numbered row by row:
// 0 NW, 1 N, 2 NE, 3 W, 4 centre, 5 E, 6 SW, 7 S, 8 SE.
struct ThinTemplate {
    uint16_t zeros;  // cells that must hold 0 (ridge)
    uint16_t ones;   // cells that must hold 1
};

constexpr uint16_t Cells(std::initializer_list<int> cells) {
    uint16_t bits = 0;
    for (int c : cells) bits = static_cast<uint16_t>(bits | (1u << c));
    return bits;
}

enum { NW = 0, N = 1, NE = 2, W = 3, C = 4, E = 5, SW = 6, S = 7, SE = 8 };

constexpr ThinTemplate ThinTemplates[8] = {
    {Cells({C, N, W}), Cells({S, E, SE})},
    {Cells({C, N, E}), Cells({W, S, SW})},
    {Cells({C, W, S}), Cells({N, E, NE})},
    {Cells({C, S, E}), Cells({N, W, NW})},
    {Cells({NW, N, W, C, SW, S}), Cells({NE, E, SE})},
    {Cells({NW, N, NE, W, C, E}), Cells({SW, S, SE})},
    {Cells({N, NE, C, E, S, SE}), Cells({NW, W, SW})},
    {Cells({W, C, E, SW, S, SE}), Cells({NW, N, NE})},
};

// Whether the neighbourhood of pixel (x, y), its neighbours read with wrap-around indexes,
// matches the template.
inline bool MatchesTemplate(const RidgeCodes& r, int32_t w, int32_t h, int32_t x, int32_t y,
                            const ThinTemplate& t) {
    const int32_t rows[3] = {y == 0 ? h - 1 : y - 1, y, y == h - 1 ? 0 : y + 1};
    const int32_t cols[3] = {x == 0 ? w - 1 : x - 1, x, x == w - 1 ? 0 : x + 1};
    for (int cell = 0; cell < 9; ++cell) {
        const uint16_t bit = static_cast<uint16_t>(1u << cell);
        if (!((t.zeros | t.ones) & bit)) continue;
        const uint8_t v = r[static_cast<size_t>(rows[cell / 3]) * w + cols[cell % 3]];
        if ((t.zeros & bit) ? v != RidgeCodeZero : v != RidgeCodeOne) return false;
    }
    return true;
}

// One pass over a flat level: rows outer, each neighbourhood seeing every change already
// made in the pass.
int32_t ThinFlatPass(RidgeCodes& r, int32_t w, int32_t h, int32_t direction) {
    const ThinTemplate& t = ThinTemplates[direction];
    int32_t removed = 0;
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            // Every template needs a ridge pixel in the centre.
            uint8_t& centre = r[static_cast<size_t>(y) * w + x];
            if (centre != RidgeCodeZero || !MatchesTemplate(r, w, h, x, y, t)) continue;
            centre = RidgeCodeOne;
            ++removed;
        }
    }
    return removed;
}

// The ridge pixels of the level, row by row. Only a ridge pixel can be thinned away, and the
// thinning never makes one, so a pass that visits these alone, in their order, does what a
// pass over the whole level does.
struct RidgePixels {
    std::vector<int32_t> x;       // columns, row after row
    std::vector<size_t> rowEnd;   // row y's columns end at rowEnd[y]
};

// Rows in bands: each row's count, then (once the counts have given each row its place) its
// columns.
RidgePixels FindRidgePixels(const RidgeCodes& r, int32_t w, int32_t h) {
    RidgePixels ridge;
    ridge.rowEnd.resize(static_cast<size_t>(h));
    BandWorkers crew;
    InitBandWorkers(&crew);
    auto count = [&](int32_t begin, int32_t end) {
        for (int32_t y = begin; y < end; ++y) {
            const uint8_t* row = r.data() + static_cast<size_t>(y) * w;
            ridge.rowEnd[y] = static_cast<size_t>(std::count(row, row + w, RidgeCodeZero));
        }
    };
    RunRowBands(&crew, 0, h, w, count);
    size_t total = 0;
    for (size_t& end : ridge.rowEnd) end = total += end;
    ridge.x.resize(total);
    auto list = [&](int32_t begin, int32_t end) {
        for (int32_t y = begin; y < end; ++y) {
            const uint8_t* row = r.data() + static_cast<size_t>(y) * w;
            size_t k = y > 0 ? ridge.rowEnd[y - 1] : 0;
            for (int32_t x = 0; x < w; ++x)
                if (row[x] == RidgeCodeZero) ridge.x[k++] = x;
        }
    };
    RunRowBands(&crew, 0, h, w, list);
    EndBandWorkers(&crew);
    return ridge;
}

int32_t ThinListedPass(RidgeCodes& r, int32_t w, int32_t h, int32_t direction, const RidgePixels& ridge) {
    const ThinTemplate& t = ThinTemplates[direction];
    int32_t removed = 0;
    size_t k = 0;
    for (int32_t y = 0; y < h; ++y) {
        for (; k < ridge.rowEnd[y]; ++k) {
            const int32_t x = ridge.x[k];
            uint8_t& centre = r[static_cast<size_t>(y) * w + x];
            if (centre != RidgeCodeZero || !MatchesTemplate(r, w, h, x, y, t)) continue;
            centre = RidgeCodeOne;
            ++removed;
        }
    }
    return removed;
}

// Drops the pixels thinned away from the list.
void DropThinned(const RidgeCodes& r, int32_t w, RidgePixels* ridge) {
    size_t kept = 0;
    size_t k = 0;
    for (size_t y = 0; y < ridge->rowEnd.size(); ++y) {
        for (; k < ridge->rowEnd[y]; ++k)
            if (r[y * static_cast<size_t>(w) + static_cast<size_t>(ridge->x[k])] == RidgeCodeZero)
                ridge->x[kept++] = ridge->x[k];
        ridge->rowEnd[y] = kept;
    }
    ridge->x.resize(kept);
}

}  // namespace

ImagePyramid* DetectRidges(const ImagePyramid* /*source*/, const ImagePyramid* distance, int32_t /*level*/,
                           float threshold) {
    // Nothing reads the ridges coarser than at full size.
    ImagePyramid* ridges = CreateFramedPlaneLike(distance, ImageLevels::ImageLevelsFinestOnly);
    if (!ridges) return nullptr;
    FillLevel(ridges, 0, 1.0f);

    const int32_t w = distance->levelWidth[0];
    const int32_t h = distance->levelHeight[0];
    // The gradient direction by central differences at positions -1 to the size, with
    // clamped reads. Each pixel compares the directions at its four neighbours: the one
    // above, say, is gx = D(X + 1, Y - 1) - D(X - 1, Y - 1), gy = D(X, Y) - D(X, Y - 2).
    auto directions = [&](int32_t q, float* out) {  // row q, positions -1 .. w
        for (int32_t p = -1; p <= w; ++p) {
            const float gx = GetFloat(p + 1, q, distance, 0) - GetFloat(p - 1, q, distance, 0);
            const float gy = GetFloat(p, q + 1, distance, 0) - GetFloat(p, q - 1, distance, 0);
            out[p + 1] = std::atan2(gy, gx);
        }
    };
    // Each band keeps the directions of three rows, its first ones computed again beside the
    // band above; a row's directions are the same whoever computes them.
    auto rows = [&](int32_t begin, int32_t end) {
        const size_t aw = static_cast<size_t>(w) + 2;
        std::vector<float> ring(3 * aw);
        auto row = [&](int32_t q) { return ring.data() + static_cast<size_t>((q + 3) % 3) * aw; };
        directions(begin - 1, row(begin - 1));
        directions(begin, row(begin));
        for (int32_t y = begin; y < end; ++y) {
            directions(y + 1, row(y + 1));
            const float* up = row(y - 1);
            const float* mid = row(y);
            const float* down = row(y + 1);
            for (int32_t x = 0; x < w; ++x) {
                const float m = std::max(AngleDifference(up[x + 1], down[x + 1]), AngleDifference(mid[x], mid[x + 2]));
                if (m > threshold) SetFloat(x, y, ridges, 0, 0.0f);
            }
        }
    };
    RunRowBandsOnce(0, h, 8 * static_cast<int64_t>(w), rows);
    return ridges;
}

int32_t ThinRidgesPass(ImagePyramid* ridges, int32_t direction) {
    if (!ridges || !ridges->tileTable || direction < 0 || direction > 7) return 0;
    RidgeCodes r = CodeLevel0(ridges);
    const int32_t removed = ThinFlatPass(r, ridges->levelWidth[0], ridges->levelHeight[0], direction);
    StoreRemoved(ridges, r);
    return removed;
}

void ThinRidges(ImagePyramid* ridges) {
    if (!ridges || !ridges->tileTable) return;
    const int32_t w = ridges->levelWidth[0];
    const int32_t h = ridges->levelHeight[0];
    RidgeCodes r = CodeLevel0(ridges);
    RidgePixels ridge = FindRidgePixels(r, w, h);
    int64_t removed;
    do {
        removed = 0;
        for (int32_t direction = 7; direction >= 0; --direction) removed += ThinListedPass(r, w, h, direction, ridge);
        DropThinned(r, w, &ridge);
    } while (removed != 0);
    StoreRemoved(ridges, r);
}
