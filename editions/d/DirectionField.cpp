// Edition D's analysis: the direction field from the colour gradients along the opaque edge.
#include "editions/d/DirectionField.h"
#include "editions/d/CornerMarchRows.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <memory>

#include "engine/fields/FrameOperators.h"
#include "engine/fields/HeldPlane.h"
#include "engine/fields/MultigridSolver.h"
#include "engine/jobs/BandWorkers.h"
#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/PixelAccess.h"
#include "engine/pyramid/PyramidBuild.h"
#include "engine/render/EditionHooks.h"
#include "platform/MemoryRoutines.h"
#include "shell/EditionAccess.h"

namespace {

// The Sobel responses of one colour channel over the eight outer pixels of the 3 x 3 block
// whose left column is column l of three layer rows (top, middle, bottom), in float.
template <size_t N>
float SobelX(const float (&rows)[3][N][4], int32_t l, int c) {
    return (rows[0][l + 2][c] - rows[0][l][c]) + 2.0f * (rows[1][l + 2][c] - rows[1][l][c]) +
           (rows[2][l + 2][c] - rows[2][l][c]);
}

template <size_t N>
float SobelY(const float (&rows)[3][N][4], int32_t l, int c) {
    return (rows[2][l][c] - rows[0][l][c]) + 2.0f * (rows[2][l + 1][c] - rows[0][l + 1][c]) +
           (rows[2][l + 2][c] - rows[0][l + 2][c]);
}

bool IsKnown(const ImagePyramid* known, int32_t x, int32_t y) { return GetFloatClamped(x, y, known, 0) == 1.0f; }

// A probe coordinate: the sum formed in double, rounded to float, floored. The offset is a
// component of a unit vector, so the result stays within a pixel of the ring pixel.
int32_t ProbeCoordinate(int32_t base, float offset) {
    const float sum = static_cast<float>(static_cast<double>(base) + 0.5 + static_cast<double>(offset));
    return static_cast<int32_t>(std::floor(sum));
}

// The values of a plane's full-size level at the held pixels of a held plane of its size, in
// row order: a solve's fixed values kept while another solve runs, in a sliver of a plane's
// memory (the held pixels are the ring around the opaque area).
struct PlainDeleter {
    void operator()(float* values) const { FreeAndClear(&values); }
};
using HeldValuesPtr = std::unique_ptr<float, PlainDeleter>;

// Null where the memory cannot be had.
float* GatherHeldValues(const HeldPlane* held, const ImagePyramid* plane) {
    const int32_t width = held->levelWidth[0];
    const int32_t height = held->levelHeight[0];
    size_t count = 0;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = HeldRow(held, 0, y);
        for (int32_t x = 0; x < width; ++x) count += row[x] != 0;
    }
    auto* values = static_cast<float*>(AllocPlain(std::max<size_t>(count, 1) * sizeof(float)));
    if (!values) return nullptr;
    size_t i = 0;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = HeldRow(held, 0, y);
        for (int32_t x = 0; x < width; ++x)
            if (row[x]) values[i++] = GetFloatUnchecked(x, y, plane, 0);
    }
    return values;
}

// Writes gathered values back at the held pixels of a plane of the held plane's size.
void ScatterHeldValues(const HeldPlane* held, const float* values, ImagePyramid* plane) {
    const int32_t width = held->levelWidth[0];
    const int32_t height = held->levelHeight[0];
    size_t i = 0;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = HeldRow(held, 0, y);
        for (int32_t x = 0; x < width; ++x)
            if (row[x]) SetFloatUnchecked(x, y, plane, 0, values[i++]);
    }
}

}  // namespace

void ComputeBoundaryGradients(const ImagePyramid* source, ImagePyramid* known, ImagePyramid* gradX,
                              ImagePyramid* gradY) {
    FillLevel(gradX, 0, 0.0f);
    FillLevel(gradY, 0, 0.0f);
    FillLevel(known, 0, 0.0f);
    const int32_t w = source->levelWidth[0];
    const int32_t h = source->levelHeight[0];
    // Plane pixel (j, i) is layer pixel (j - 1, i - 1); its block spans layer pixels
    // (j - 2 .. j) x (i - 2 .. i). A plane row reads three layer rows and writes only itself,
    // so the rows run in bands; each row reads its three layer rows a stretch at a time.
    auto rows = [&](int32_t begin, int32_t end) {
        constexpr int32_t stretch = 256;
        float block[3][stretch + 2][4];
        for (int32_t i = begin; i < end; ++i) {
            for (int32_t first = 2; first <= w - 1; first += stretch) {
                const int32_t last = std::min(first + stretch - 1, w - 1);
                // Layer columns first - 2 .. last of rows i - 2 .. i.
                for (int32_t r = 0; r < 3; ++r)
                    for (int32_t x = first - 2; x <= last; ++x) GetPixelRGBA(x, i - 2 + r, source, 0, block[r][x - first + 2]);
                for (int32_t j = first; j <= last; ++j) {
                    const int32_t left = j - first;  // the block's left column in the stretch
                    bool opaque = true;
                    for (int32_t r = 0; r < 3 && opaque; ++r)
                        for (int32_t c = 0; c < 3; ++c) {
                            if (r == 1 && c == 1) continue;  // the centre takes no part
                            if (static_cast<double>(block[r][left + c][3]) < AlphaThresholdOpaque) {
                                opaque = false;
                                break;
                            }
                        }
                    if (!opaque) continue;
                    float sx = 0.0f;
                    float sy = 0.0f;
                    for (int ch = 0; ch < 3; ++ch) {
                        sx += SobelX(block, left, ch);
                        sy += SobelY(block, left, ch);
                    }
                    SetFloat(j, i, known, 0, 1.0f);
                    SetFloat(j, i, gradX, 0, sx);
                    SetFloat(j, i, gradY, 0, sy);
                }
            }
        }
    };
    RunRowBandsOnce(2, h, static_cast<int64_t>(w) * 24, rows);
}

void ExtendBoundaryDirections(const ImagePyramid* /*source*/, ImagePyramid* known, ImagePyramid* gradX,
                              ImagePyramid* gradY, ImagePyramid* touched) {
    if (touched) FillLevel(touched, 0, 0.0f);
    const int32_t planeW = known->levelWidth[0];
    const int32_t planeH = known->levelHeight[0];
    // The pass writes only the ring marks into F, never 1, so only the pixels known before it
    // count as neighbours and as probe hits, whatever the visiting order.
    auto ringRow = [&](int32_t i) {
        for (int32_t j = 2; j <= planeW - 3; ++j) {
            if (IsKnown(known, j, i)) continue;
            SetFloat(j, i, known, 0, RingFlagPending);
            float sx = 0.0f;
            float sy = 0.0f;
            const int32_t neighbours[4][2] = {{j, i - 1}, {j - 1, i}, {j + 1, i}, {j, i + 1}};
            for (const auto& n : neighbours) {
                if (!IsKnown(known, n[0], n[1])) continue;
                sx += GetFloat(n[0], n[1], gradX, 0);
                sy += GetFloat(n[0], n[1], gradY, 0);
            }
            if (sx == 0.0f && sy == 0.0f) {
                SetFloat(j, i, known, 0, RingFlagNoNeighbours);
                continue;
            }
            if (touched) SetFloat(j, i, touched, 0, 1.0f);
            const float length = std::sqrt(sx * sx + sy * sy);
            // A sum whose length underflows to 0 or is not finite (colour differences of a
            // float layer) has no usable direction: it ends like a sum of zero, and no
            // infinite or NaN offset reaches a probe.
            if (!(std::isfinite(length) && length > 0.0f)) {
                SetFloat(j, i, known, 0, RingFlagNoNeighbours);
                continue;
            }
            const float a = sx / length;
            const float b = sy / length;
            // The perpendicular (b, -a) of the summed gradient should point into the known area.
            if (IsKnown(known, ProbeCoordinate(j, b), ProbeCoordinate(i, -a))) {
                SetFloat(j, i, gradX, 0, sx);
                SetFloat(j, i, gradY, 0, sy);
            } else if (IsKnown(known, ProbeCoordinate(j, -b), ProbeCoordinate(i, a))) {
                SetFloat(j, i, gradX, 0, -sx);
                SetFloat(j, i, gradY, 0, -sy);
            } else {
                SetFloat(j, i, gradX, 0, 0.0f);
                SetFloat(j, i, gradY, 0, 0.0f);
                SetFloat(j, i, known, 0, RingFlagUnoriented);
            }
        }
    };
    // A row reads F one row above and below it (neighbours and probes lie within a pixel),
    // where another row may be writing its marks. The rows go in runs of RingRun rows: the
    // even-numbered runs side by side, then the odd-numbered ones, so that no two runs
    // working at once touch each other's rows.
    constexpr int32_t RingRun = 8;
    const int32_t first = 2;
    const int32_t end = planeH - 2;  // rows 2 .. planeH - 3
    if (end > first) {
        const int32_t runs = (end - first + RingRun - 1) / RingRun;
        for (int32_t parity = 0; parity < 2; ++parity) {
            auto runRows = [&](int32_t beginRun, int32_t endRun) {
                for (int32_t k = beginRun; k < endRun; ++k) {
                    const int32_t run = 2 * k + parity;
                    const int32_t top = first + run * RingRun;
                    for (int32_t i = top; i < std::min(top + RingRun, end); ++i) ringRow(i);
                }
            };
            RunRowBandsOnce(0, (runs + 1 - parity) / 2, static_cast<int64_t>(planeW) * RingRun * 2, runRows);
        }
    }
    // Only the oriented ring stays known; the area it came from is cleared.
    auto clearRows = [&](int32_t begin, int32_t stop) {
        for (int32_t y = begin; y < stop; ++y) {
            for (int32_t x = 0; x < planeW; ++x) {
                if (GetFloat(x, y, known, 0) == RingFlagPending) {
                    SetFloat(x, y, known, 0, 1.0f);
                } else {
                    SetFloat(x, y, known, 0, 0.0f);
                    SetFloat(x, y, gradX, 0, 0.0f);
                    SetFloat(x, y, gradY, 0, 0.0f);
                }
            }
        }
    };
    RunRowBandsOnce(0, planeH, static_cast<int64_t>(planeW) * 4, clearRows);
}

void NormalizeDirectionField(ImagePyramid* fieldX, ImagePyramid* fieldY) {
    const int32_t planeW = fieldX->levelWidth[0];
    const int32_t planeH = fieldX->levelHeight[0];
    auto rows = [&](int32_t begin, int32_t end) {
        for (int32_t y = begin; y < end; ++y) {
            for (int32_t x = 0; x < planeW; ++x) {
                const float fx = GetFloat(x, y, fieldX, 0);
                const float fy = GetFloat(x, y, fieldY, 0);
                const float length = std::sqrt(fy * fy + fx * fx);
                if (length > 0.0f) {
                    SetFloat(x, y, fieldX, 0, fx / length);
                    SetFloat(x, y, fieldY, 0, fy / length);
                } else {  // no direction here: the march goes straight down
                    SetFloat(x, y, fieldX, 0, -1.0f);
                    SetFloat(x, y, fieldY, 0, 0.0f);
                }
            }
        }
    };
    RunRowBandsOnce(0, planeH, static_cast<int64_t>(planeW) * 4, rows);
}

void BuildFillField(ImagePyramid* source) {
    ForgetRowMarches();
    // The previous run's release left the slots empty.
    parameterBlock->fillFieldX = nullptr;
    parameterBlock->fillFieldY = nullptr;
    const int32_t w = source->levelWidth[0];
    const int32_t h = source->levelHeight[0];

    // The working planes go with the analysis; the field's two planes stay in their slots. Each
    // plane is made when its step comes and freed once nothing reads it; the known flags and
    // the solved field are read at full size only. The second solve's fixed values wait out
    // the first as a list of their held pixels' values, not as a plane.
    ImagePtr known(CreateFramedPlane(w, h));
    DropCoarseLevels(known.get());
    ImagePtr gradX(known ? CreateFramedPlane(w, h) : nullptr);
    ImagePtr gradY(gradX ? CreateFramedPlane(w, h) : nullptr);
    // A run without its planes is cancelled: the render pass that follows reads no field.
    const auto cancel = [] {
        for (ImagePyramid** plane : {&parameterBlock->fillFieldX, &parameterBlock->fillFieldY})
            DestroyImagePyramid(plane);
        parameterBlock->fillFieldX = nullptr;
        parameterBlock->fillFieldY = nullptr;
        SetResult(userCanceledErr);
    };
    if (!gradY) {
        cancel();
        return;
    }

    ComputeBoundaryGradients(source, known.get(), gradX.get(), gradY.get());
    ExtendBoundaryDirections(source, known.get(), gradX.get(), gradY.get(), nullptr);
    // The solves read the known pixels as bytes, and share the sweeps' working memory.
    const HeldPlanePtr held(HeldPlaneFrom(known.get()));
    known.reset();
    HeldValuesPtr valuesY(held ? GatherHeldValues(held.get(), gradY.get()) : nullptr);
    gradY.reset();
    parameterBlock->fillFieldX = valuesY ? CreateFramedPlane(w, h) : nullptr;
    if (!parameterBlock->fillFieldX) {
        cancel();
        return;
    }
    SolveBuffers buffers;
    SolveMultigrid(LaplaceProblem(parameterBlock->fillFieldX, held.get(), gradX.get()), true, FillSolveSweeps,
                   &buffers);
    DropCoarseLevels(parameterBlock->fillFieldX);
    // The first solve's fixed values are read by nothing after it: their plane, cleared to what
    // a new plane holds, becomes the second field plane. A new plane takes the second solve's
    // fixed values, made after the first field plane's coarser levels have gone.
    ClearFramedPlane(gradX.get());
    parameterBlock->fillFieldY = gradX.release();
    gradY.reset(CreateFramedPlane(w, h));
    if (!gradY) {
        FreeSolveBuffers(&buffers);
        cancel();
        return;
    }
    ScatterHeldValues(held.get(), valuesY.get(), gradY.get());
    valuesY.reset();
    SolveMultigrid(LaplaceProblem(parameterBlock->fillFieldY, held.get(), gradY.get()), true, FillSolveSweeps,
                   &buffers);
    FreeSolveBuffers(&buffers);
    gradY.reset();
    DropCoarseLevels(parameterBlock->fillFieldY);
    NormalizeDirectionField(parameterBlock->fillFieldX, parameterBlock->fillFieldY);
}
