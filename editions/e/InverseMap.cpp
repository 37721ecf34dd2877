// The inverse source maps: every triangle of the layer's pixel grid that touches the opaque
// region is moved by the displacement field, and every integer point it covers is given the
// undisplaced position it came from. Points no triangle covers take a neighbour's values.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "editions/e/FillAnalysis.h"
#include "engine/fields/FrameOperators.h"
#include "engine/jobs/BandWorkers.h"
#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/PixelAccess.h"
#include "engine/pyramid/PyramidBuild.h"

namespace {

// The two triangles of the grid square whose top-left corner is a layer pixel, in the
// order they are rasterised; a later triangle overwrites an earlier one.
constexpr int32_t LowerRightTriangle[3][2] = {{1, 0}, {1, 1}, {0, 1}};
constexpr int32_t UpperLeftTriangle[3][2] = {{0, 0}, {1, 0}, {0, 1}};

}  // namespace

namespace {

// One triangle of the layer's grid, moved by the displacement field, and the integer points
// of its displaced bounding box that can lie on the map.
struct MovedTriangle {
    Vec2 corner[3];  // undisplaced, in layer pixels
    Vec2 moved[3];   // displaced
    int32_t x0, x1, y0, y1;
};

// The rest of a triangle's move once its corners are placed: false for one without any
// opaque corner, without area, or without a point of the map in its displaced box.
bool BoundMovedTriangle(bool anyOpaque, const ImagePyramid* mapX, MovedTriangle* t) {
    if (!anyOpaque) return false;
    const Vec2& a = t->moved[0];
    const Vec2& b = t->moved[1];
    const Vec2& c = t->moved[2];
    if ((c.y - a.y) * (b.x - a.x) - (b.y - a.y) * (c.x - a.x) == 0.0) return false;  // no area

    // The integer points of the displaced bounding box; points beyond the map's level would
    // be dropped anyway.
    const float minX = static_cast<float>(std::min({a.x, b.x, c.x}));
    const float maxX = static_cast<float>(std::max({a.x, b.x, c.x}));
    const float minY = static_cast<float>(std::min({a.y, b.y, c.y}));
    const float maxY = static_cast<float>(std::max({a.y, b.y, c.y}));
    const float lastX = static_cast<float>(mapX->levelWidth[0] - 2);
    const float lastY = static_cast<float>(mapX->levelHeight[0] - 2);
    const float x0 = std::max(std::ceil(minX), -1.0f);
    const float x1 = std::min(std::floor(maxX), lastX);
    const float y0 = std::max(std::ceil(minY), -1.0f);
    const float y1 = std::min(std::floor(maxY), lastY);
    if (y0 > y1 || x0 > x1) return false;
    t->x0 = static_cast<int32_t>(x0);
    t->x1 = static_cast<int32_t>(x1);
    t->y0 = static_cast<int32_t>(y0);
    t->y1 = static_cast<int32_t>(y1);
    return true;
}

// False for a triangle that writes nothing: a corner moved by something not a number, no
// corner opaque, no area, or no point of the map in its box. Without the opacity, every
// triangle counts as touching the opaque region.
bool MoveTriangle(int32_t x, int32_t y, const int32_t offsets[3][2], const LayerOpacity* opacity,
                  const ImagePyramid* displacementX, const ImagePyramid* displacementY, const ImagePyramid* mapX,
                  MovedTriangle* t) {
    bool anyOpaque = false;
    for (int i = 0; i < 3; ++i) {
        const int32_t cx = x + offsets[i][0];
        const int32_t cy = y + offsets[i][1];
        t->corner[i] = Vec2{static_cast<double>(cx), static_cast<double>(cy)};
        const float mx = static_cast<float>(cx) + GetFloat(cx + 1, cy + 1, displacementX, 0);
        const float my = static_cast<float>(cy) + GetFloat(cx + 1, cy + 1, displacementY, 0);
        // A displacement that is not a number moves the triangle nowhere.
        if (!std::isfinite(mx) || !std::isfinite(my)) return false;
        t->moved[i] = Vec2{mx, my};
        anyOpaque = anyOpaque || !opacity || IsOpaqueAt(*opacity, cx, cy);
    }
    return BoundMovedTriangle(anyOpaque, mapX, t);
}

// The grid points of one row of the layer, moved by the displacement field, with their
// opacity: every point is a corner of up to six triangles, and is moved once for them.
struct MovedCornerRow {
    std::vector<float> x, y;
    std::vector<uint8_t> opaque;

    void Move(int32_t cy, int32_t w, const LayerOpacity& opacity, const ImagePyramid* displacementX,
              const ImagePyramid* displacementY) {
        x.resize(static_cast<size_t>(w) + 1);
        y.resize(static_cast<size_t>(w) + 1);
        opaque.resize(static_cast<size_t>(w) + 1);
        for (int32_t cx = 0; cx <= w; ++cx) {
            x[cx] = static_cast<float>(cx) + GetFloat(cx + 1, cy + 1, displacementX, 0);
            y[cx] = static_cast<float>(cy) + GetFloat(cx + 1, cy + 1, displacementY, 0);
            opaque[cx] = IsOpaqueAt(opacity, cx, cy) ? 1 : 0;
        }
    }
};

// MoveTriangle with the corners taken from the moved rows y and y + 1 of the layer.
bool MoveTriangleFromRows(int32_t x, int32_t y, const int32_t offsets[3][2], const MovedCornerRow* rows,
                          const ImagePyramid* mapX, MovedTriangle* t) {
    bool anyOpaque = false;
    for (int i = 0; i < 3; ++i) {
        const int32_t cx = x + offsets[i][0];
        const MovedCornerRow& row = rows[offsets[i][1]];
        t->corner[i] = Vec2{static_cast<double>(cx), static_cast<double>(y + offsets[i][1])};
        const float mx = row.x[cx];
        const float my = row.y[cx];
        if (!std::isfinite(mx) || !std::isfinite(my)) return false;
        t->moved[i] = Vec2{mx, my};
        anyOpaque = anyOpaque || row.opaque[cx] != 0;
    }
    return BoundMovedTriangle(anyOpaque, mapX, t);
}

// Whether integer point (qx, qy) lies in the displaced triangle; if so, the undisplaced
// position it comes from.
bool SourceAt(const MovedTriangle& t, int32_t qx, int32_t qy, Vec2* from) {
    double weights[3];
    if (!BarycentricWeights(Vec2{static_cast<double>(qx), static_cast<double>(qy)}, t.moved[0], t.moved[1],
                            t.moved[2], weights, true))
        return false;
    InterpolateTriangle(from, weights[1], weights[2], t.corner[0], t.corner[1], t.corner[2]);
    return true;
}

void RasteriseMovedTriangle(const MovedTriangle& t, ImagePyramid* mapX, ImagePyramid* mapY) {
    for (int32_t qy = t.y0; qy <= t.y1; ++qy) {
        for (int32_t qx = t.x0; qx <= t.x1; ++qx) {
            Vec2 from;
            if (!SourceAt(t, qx, qy, &from)) continue;
            SetFloat(qx + 1, qy + 1, mapX, 0, static_cast<float>(from.x));
            SetFloat(qx + 1, qy + 1, mapY, 0, static_cast<float>(from.y));
        }
    }
}

}  // namespace

void RasteriseTriangle(int32_t x, int32_t y, const int32_t offsets[3][2], const ImagePyramid* source, int32_t level,
                       const ImagePyramid* displacementX, const ImagePyramid* displacementY, ImagePyramid* mapX,
                       ImagePyramid* mapY) {
    // One triangle reads at most three pixels' opacity: no bytes of the whole layer for it.
    const LayerOpacity opacity{source, level, source->levelWidth[level], source->levelHeight[level], nullptr};
    MovedTriangle t;
    if (MoveTriangle(x, y, offsets, &opacity, displacementX, displacementY, mapX, &t)) RasteriseMovedTriangle(t, mapX, mapY);
}

HoleFillCount FillMapHoles(ImagePyramid* mapX, ImagePyramid* mapY) {
    HoleFillCount count{0, 0};
    const int32_t w = mapX->levelWidth[0];
    const int32_t h = mapX->levelHeight[0];
    const int32_t neighbours[4][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};  // up, right, down, left
    for (int32_t half = 0; half < 2; ++half) {
        for (int32_t y = 1; y < h - 1; ++y) {
            for (int32_t x = 1 + ((y & 1) ^ half); x < w - 1; x += 2) {
                if (GetFloatUnchecked(x, y, mapX, 0) != DistanceUnset) continue;
                ++count.met;
                for (const auto& n : neighbours) {
                    const float vx = GetFloatUnchecked(x + n[0], y + n[1], mapX, 0);
                    if (vx == DistanceUnset) continue;
                    SetFloatUnchecked(x, y, mapX, 0, vx);
                    SetFloatUnchecked(x, y, mapY, 0, GetFloatUnchecked(x + n[0], y + n[1], mapY, 0));
                    ++count.filled;
                    break;
                }
            }
        }
    }
    return count;
}

namespace {

// The grid triangles in the order they are rasterised: the lower-right one of the square at
// layer pixel (x, y) is number 2 (y w + x), the upper-left one the number after it.
const int32_t (*TriangleOffsets(uint32_t number))[2] { return number & 1 ? UpperLeftTriangle : LowerRightTriangle; }

// Later triangles overwrite earlier ones, so a map cell ends with the values of the
// highest-numbered triangle that covers it. The rows of triangles run side by side: each
// marks in the cells it covers its number plus one, kept only where it is higher than the
// mark already there (the marks live in map X's storage meanwhile); then every cell takes its
// values from the triangle of its mark, or stays unwritten without one. Only the marking reads
// the opacity, which goes once it is done when it is handed over to be freed; without a map Y,
// a new one of level 0 alone is made then. Returns map Y, null when it cannot be made.
ImagePyramid* RasteriseByMarks(LayerOpacity* opacity, bool freeOpacity, const ImagePyramid* displacementX,
                               const ImagePyramid* displacementY, ImagePyramid* mapX, ImagePyramid* mapY) {
    const int32_t w = opacity->width;
    const int32_t h = opacity->height;
    const int32_t planeW = mapX->levelWidth[0];
    const int32_t planeH = mapX->levelHeight[0];
    FillLevel(mapX, 0, 0.0f);  // no mark
    auto markRows = [&](int32_t begin, int32_t end) {
        // The band's grid rows y and y + 1, moved; row y + 1 becomes the next row y.
        MovedCornerRow rows[2];
        rows[1].Move(begin, w, *opacity, displacementX, displacementY);
        for (int32_t y = begin; y < end; ++y) {
            std::swap(rows[0], rows[1]);
            rows[1].Move(y + 1, w, *opacity, displacementX, displacementY);
            for (int32_t x = 0; x < w; ++x) {
                for (uint32_t k = 0; k < 2; ++k) {
                    const uint32_t number = 2u * (static_cast<uint32_t>(y) * static_cast<uint32_t>(w) + static_cast<uint32_t>(x)) + k;
                    MovedTriangle t;
                    if (!MoveTriangleFromRows(x, y, TriangleOffsets(number), rows, mapX, &t)) continue;
                    for (int32_t qy = t.y0; qy <= t.y1; ++qy) {
                        for (int32_t qx = t.x0; qx <= t.x1; ++qx) {
                            double weights[3];
                            if (!BarycentricWeights(Vec2{static_cast<double>(qx), static_cast<double>(qy)}, t.moved[0],
                                                    t.moved[1], t.moved[2], weights, true))
                                continue;
                            // The box lies on the map: columns and rows -1 .. its last.
                            auto* cell = reinterpret_cast<uint32_t*>(FloatTexelPointer(qx + 1, qy + 1, mapX, 0));
                            uint32_t seen = __atomic_load_n(cell, __ATOMIC_RELAXED);
                            while (seen < number + 1 &&
                                   !__atomic_compare_exchange_n(cell, &seen, number + 1, true, __ATOMIC_RELAXED,
                                                                __ATOMIC_RELAXED)) {
                            }
                        }
                    }
                }
            }
        }
    };
    RunRowBandsOnce(0, h, 16 * static_cast<int64_t>(w), markRows);
    if (freeOpacity) FreeLayerOpacity(opacity);
    if (!mapY) mapY = CreateFramedPlane(w, h, ImageLevels::ImageLevelsFinestOnly);
    if (!mapY) return nullptr;

    auto valueRows = [&](int32_t begin, int32_t end) {
        // Neighbouring cells mostly take the same triangle: it is moved once for them.
        uint32_t movedMark = 0;
        MovedTriangle t;
        for (int32_t cy = begin; cy < end; ++cy) {
            for (int32_t cx = 0; cx < planeW; ++cx) {
                uint32_t mark;
                std::memcpy(&mark, FloatTexelPointer(cx, cy, mapX, 0), sizeof mark);
                float valueX = DistanceUnset;
                float valueY = DistanceUnset;
                if (mark != 0) {
                    if (mark != movedMark) {
                        const uint32_t number = mark - 1;
                        const uint32_t square = number >> 1;
                        const int32_t x = static_cast<int32_t>(square % static_cast<uint32_t>(w));
                        const int32_t y = static_cast<int32_t>(square / static_cast<uint32_t>(w));
                        // A marked triangle touches the opaque region: no opacity is read.
                        MoveTriangle(x, y, TriangleOffsets(number), nullptr, displacementX, displacementY, mapX, &t);
                        movedMark = mark;
                    }
                    Vec2 from;
                    SourceAt(t, cx - 1, cy - 1, &from);
                    valueX = static_cast<float>(from.x);
                    valueY = static_cast<float>(from.y);
                }
                SetFloatUnchecked(cx, cy, mapX, 0, valueX);
                SetFloatUnchecked(cx, cy, mapY, 0, valueY);
            }
        }
    };
    RunRowBandsOnce(0, planeH, 4 * static_cast<int64_t>(planeW), valueRows);
    return mapY;
}

// Repeats the hole filling while a pass fills a hole. After the first pass, which meets every
// cell, the later ones visit only the cells still unwritten, in the same order. A half-pass
// writes only cells of one parity and reads only their neighbours, of the other: its rows run
// side by side in bands, each band listing the cells it leaves unwritten, and the lists join
// in row order.
void FillAllMapHoles(ImagePyramid* mapX, ImagePyramid* mapY) {
    const int32_t w = mapX->levelWidth[0];
    const int32_t h = mapX->levelHeight[0];
    const int32_t neighbours[4][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};  // up, right, down, left
    // Copies into cell (x, y) its first written neighbour; false when it has none.
    auto fill = [&](int32_t x, int32_t y) {
        for (const auto& n : neighbours) {
            const float vx = GetFloatUnchecked(x + n[0], y + n[1], mapX, 0);
            if (vx == DistanceUnset) continue;
            SetFloatUnchecked(x, y, mapX, 0, vx);
            SetFloatUnchecked(x, y, mapY, 0, GetFloatUnchecked(x + n[0], y + n[1], mapY, 0));
            return true;
        }
        return false;
    };
    using CellList = std::vector<std::pair<int32_t, int32_t>>;
    CellList holes[2];
    int64_t filled = 0;
    BandWorkers crew;
    InitBandWorkers(&crew);
    for (int32_t half = 0; half < 2; ++half) {
        CellList bandHoles[(BandWorkersMaxHelpers + 1) * BandsPerThread];
        std::atomic<int64_t> bandFilled{0};
        auto rows = [&](int32_t begin, int32_t end) {
            const int32_t b = static_cast<int32_t>(
                std::upper_bound(crew.bandStart, crew.bandStart + crew.bandCount, begin) - crew.bandStart - 1);
            int64_t count = 0;
            for (int32_t y = begin; y < end; ++y) {
                for (int32_t x = 1 + ((y & 1) ^ half); x < w - 1; x += 2) {
                    if (GetFloatUnchecked(x, y, mapX, 0) != DistanceUnset) continue;
                    if (fill(x, y)) {
                        ++count;
                    } else {
                        bandHoles[b].emplace_back(x, y);
                    }
                }
            }
            bandFilled.fetch_add(count, std::memory_order_relaxed);
        };
        RunRowBands(&crew, 1, h - 1, w / 2, rows);
        filled += bandFilled.load(std::memory_order_relaxed);
        for (int32_t b = 0; b < crew.bandCount; ++b)
            holes[half].insert(holes[half].end(), bandHoles[b].begin(), bandHoles[b].end());
    }
    EndBandWorkers(&crew);
    while (filled > 0) {
        filled = 0;
        for (CellList& list : holes) {
            size_t kept = 0;
            for (const auto& [x, y] : list) {
                if (fill(x, y)) {
                    ++filled;
                } else {
                    list[kept++] = {x, y};
                }
            }
            list.resize(kept);
        }
    }
}

// Map Y, made when not given (null when it cannot be).
ImagePyramid* Rasterise(LayerOpacity* opacity, bool freeOpacity, const ImagePyramid* displacementX,
                        const ImagePyramid* displacementY, ImagePyramid* mapX, ImagePyramid* mapY) {
    const int32_t w = opacity->width;
    const int32_t h = opacity->height;
    // The marks number every triangle of the layer in 32 bits.
    if (static_cast<uint64_t>(w) * static_cast<uint64_t>(h) < (uint64_t{1} << 31) - 1) {
        mapY = RasteriseByMarks(opacity, freeOpacity, displacementX, displacementY, mapX, mapY);
        if (!mapY) return nullptr;
    } else {
        if (!mapY) mapY = CreateFramedPlane(w, h, ImageLevels::ImageLevelsFinestOnly);
        if (!mapY) return nullptr;
        FillLevel(mapX, 0, DistanceUnset);
        FillLevel(mapY, 0, DistanceUnset);
        for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < w; ++x) {
                for (const auto* offsets : {LowerRightTriangle, UpperLeftTriangle}) {
                    MovedTriangle t;
                    if (MoveTriangle(x, y, offsets, opacity, displacementX, displacementY, mapX, &t))
                        RasteriseMovedTriangle(t, mapX, mapY);
                }
            }
        }
        if (freeOpacity) FreeLayerOpacity(opacity);
    }
    FillAllMapHoles(mapX, mapY);
    FillFrameAtLevel(BorderMode::BorderModeReplicate, mapX, 0);
    FillFrameAtLevel(BorderMode::BorderModeReplicate, mapY, 0);
    return mapY;
}

}  // namespace

void RasteriseInverseMap(const LayerOpacity& opacity, const ImagePyramid* displacementX,
                         const ImagePyramid* displacementY, ImagePyramid* mapX, ImagePyramid* mapY) {
    LayerOpacity read = opacity;
    Rasterise(&read, false, displacementX, displacementY, mapX, mapY);
}

ImagePyramid* RasteriseInverseMapFreeing(LayerOpacity* opacity, const ImagePyramid* displacementX,
                                         const ImagePyramid* displacementY, ImagePyramid* mapX) {
    return Rasterise(opacity, true, displacementX, displacementY, mapX, nullptr);
}

void RasteriseInverseMap(const ImagePyramid* source, const ImagePyramid* displacementX,
                         const ImagePyramid* displacementY, ImagePyramid* mapX, ImagePyramid* mapY) {
    LayerOpacity opacity = ReadLayerOpacity(source, 0);
    RasteriseInverseMap(opacity, displacementX, displacementY, mapX, mapY);
    FreeLayerOpacity(&opacity);
}
