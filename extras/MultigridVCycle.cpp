#include "extras/MultigridVCycle.h"

#include "engine/fields/FrameOperators.h"
#include "engine/fields/MultigridSolver.h"
#include "engine/pyramid/PixelAccess.h"
#include "extras/GridTransfer.h"

namespace {

constexpr int32_t SmoothingSweeps = 3;
constexpr int32_t CoarsestMaxSweeps = 500;
constexpr int32_t LaplaceFiveSweeps = 5;

bool HasLevel(const ImagePyramid* image, int32_t level) {
    return image && image->tileTable && level >= 0 && level <= image->lastLevel;
}

// An absent guide reads 0, as in the guided sweep, and takes no writes.
float ReadPlane(int32_t x, int32_t y, const ImagePyramid* plane, int32_t level) {
    return HasLevel(plane, level) ? GetFloat(x, y, plane, level) : 0.0f;
}
void WritePlane(int32_t x, int32_t y, ImagePyramid* plane, int32_t level, float value) {
    if (HasLevel(plane, level)) SetFloat(x, y, plane, level, value);
}

// The residuals of the level, four to a coarse pixel and doubled like differences, become the
// guides of level + 1, where U starts from 0. Each coarse column pairs one new fine column with
// the one of the column before: 2 and 3 first, then 2cx - 1 and 2cx + 1.
void RestrictResiduals(ImagePyramid* u, ImagePyramid* p, ImagePyramid* q, int32_t level) {
    const int32_t coarse = level + 1;
    const VRect rect = GetLevelRect(u, coarse);
    const int32_t width = rect.right - rect.left;
    const int32_t height = rect.bottom - rect.top;
    if (width <= 2 || height <= 2) return;
    for (int32_t cy = 1; cy <= height - 2; ++cy) {
        const int32_t yA = 2 * cy;
        const int32_t yB = 2 * cy + 1;
        for (int32_t cx = 1; cx <= width - 2; ++cx) {
            const int32_t xa = cx == 1 ? 2 : 2 * cx - 1;
            const int32_t xb = cx == 1 ? 3 : 2 * cx + 1;
            float rx[4];
            float ry[4];
            GradientResidual(xa, yA, u, p, q, level, &rx[0], &ry[0]);
            GradientResidual(xb, yA, u, p, q, level, &rx[1], &ry[1]);
            GradientResidual(xa, yB, u, p, q, level, &rx[2], &ry[2]);
            GradientResidual(xb, yB, u, p, q, level, &rx[3], &ry[3]);
            WritePlane(cx, cy, p, coarse, 0.5f * (((rx[0] + rx[1]) + rx[2]) + rx[3]));
            WritePlane(cx, cy, q, coarse, 0.5f * (((ry[0] + ry[1]) + ry[2]) + ry[3]));
            SetFloat(cx, cy, u, coarse, 0.0f);
        }
    }
}

// Subtracts the coarse solution, interpolated at the four fine positions up and left of each
// pixel and averaged, from the pixels with x + y odd; the smoothing after it carries the
// correction to the others.
void CorrectFromCoarse(ImagePyramid* u, int32_t level) {
    const int32_t coarse = level + 1;
    const int32_t width = u->levelWidth[level];
    const int32_t height = u->levelHeight[level];
    auto c = [&](int32_t i, int32_t j) { return UpsampleFloatLinear(i, j, u, coarse); };
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = (y & 1) ? 2 : 1; x < width - 1; x += 2) {
            const float correction = ((c(x - 1, y - 1) + c(x, y - 1)) + c(x - 1, y)) + c(x, y);
            float* pixel = FloatTexelPointer(x, y, u, level);
            *pixel -= correction * 0.25f;
        }
    }
}

// One cycle of the level, the levels below it solved as `below` (which holds their held pixels
// at 0).
void CycleLevel(const MultigridProblem& problem, const MultigridProblem& below, int32_t level) {
    ImagePyramid* u = problem.u;
    RelaxLevel(problem, level, SmoothingSweeps, SmoothingSweeps);
    const int32_t coarse = level + 1;
    if (coarse <= u->lastLevel) {  // the coarsest level has nothing below it to correct from
        RestrictResiduals(u, problem.p, problem.q, level);
        if (coarse < u->lastLevel) {
            CycleLevel(below, below, coarse);
        } else {
            RelaxLevel(below, coarse, 1, CoarsestMaxSweeps);
        }
        CorrectFromCoarse(u, level);
    }
    RelaxLevel(problem, level, SmoothingSweeps, SmoothingSweeps);
}

// Below the cycled level U holds a correction, which a held pixel must leave at 0: there the
// held pixels take their values from a plane of zeros. Without held pixels every level solves
// the same problem.
bool HoldsPixels(const MultigridProblem& problem) { return problem.m && problem.v; }
ImagePtr CreateZeroValues(const MultigridProblem& problem) {
    return HoldsPixels(problem) ? ImagePtr(CreateFramedPlaneLike(problem.u)) : nullptr;
}

// A cycle of the level, or, without the zeros its held pixels need below it, the smoothing
// alone: a coarse correction pinned to the held values would spoil the level.
void CycleOrSmooth(const MultigridProblem& problem, ImagePyramid* zeros, int32_t level) {
    MultigridProblem below = problem;
    if (HoldsPixels(problem)) {
        if (!zeros) {
            RelaxLevel(problem, level, SmoothingSweeps, SmoothingSweeps);
            RelaxLevel(problem, level, SmoothingSweeps, SmoothingSweeps);
            return;
        }
        below.v = zeros;
    }
    CycleLevel(problem, below, level);
}

}  // namespace

void VCycle(const MultigridProblem& problem, int32_t level) {
    if (!HasLevel(problem.u, level)) return;
    const ImagePtr zeros = CreateZeroValues(problem);
    CycleOrSmooth(problem, zeros.get(), level);
}

void VCycleOrSolve(const MultigridProblem& problem, int32_t level, int32_t maxSweeps) {
    if (!HasLevel(problem.u, level)) return;
    if (level < problem.u->lastLevel) {
        VCycle(problem, level);
    } else {
        RelaxLevel(problem, level, 1, maxSweeps);
    }
}

void SolveMultigridVCycles(const MultigridProblem& problem, bool fromFinest, bool weighted) {
    ImagePyramid* u = problem.u;
    ImagePyramid* p = problem.p;
    ImagePyramid* q = problem.q;
    HeldPlane* m = problem.m;
    ImagePyramid* v = problem.v;
    const BorderMode borderMode = problem.borderMode;
    const BorderMode guideBorderMode = problem.guideBorderMode;
    if (!HasLevel(u, 0)) return;
    BuildScaledLevels(u, 0, ReduceKind::ReduceKindMean, borderMode);
    BuildScaledLevels(p, 0, ReduceKind::ReduceKindDifferences, guideBorderMode);
    BuildScaledLevels(q, 0, ReduceKind::ReduceKindDifferences, guideBorderMode);
    if (m) {
        BuildHeldLevels(m, v, weighted, BorderMode::BorderModeCornersOnly);
    } else if (!weighted) {
        BuildScaledLevels(v, 0, ReduceKind::ReduceKindMean, BorderMode::BorderModeCornersOnly);
    }
    const ImagePtr zeros = CreateZeroValues(problem);
    const int32_t start = (fromFinest || u->lastLevel - 1 < 0) ? 0 : u->lastLevel - 1;
    for (int32_t level = start; level >= 0; --level) {
        CycleOrSmooth(problem, zeros.get(), level);
        if (level > 0) ProlongLevel(u, level - 1, borderMode);
        if (level - 1 > 0) {
            // The guides of the next finer level are reduced afresh from the level under it.
            for (ImagePyramid* guide : {p, q}) {
                if (!HasLevel(guide, level - 1)) continue;
                VRect rect = GetLevelRect(guide, level - 1);
                ReduceScaledLevel(guide, level - 2, &rect, ReduceKind::ReduceKindDifferences, guideBorderMode);
            }
        }
    }
}

void GradientResidual(int32_t x, int32_t y, const ImagePyramid* u, const ImagePyramid* p, const ImagePyramid* q,
                      int32_t level, float* rx, float* ry) {
    const float centre = ReadPlane(x, y, u, level);
    *rx = (ReadPlane(x + 1, y, u, level) - centre) - ReadPlane(x, y, p, level);
    *ry = (ReadPlane(x, y + 1, u, level) - centre) - ReadPlane(x, y, q, level);
}

float SweepLevel(ImagePyramid* u, const ImagePyramid* p, const ImagePyramid* q, int32_t level, BorderMode borderMode,
                 const ImagePyramid* m, const ImagePyramid* v) {
    if (!p) return LaplaceSweep(u, level, borderMode, m);
    return GuidedSweep(u, p, q, level, borderMode, m, v);
}

void RelaxLaplaceFive(ImagePyramid* u, const ImagePyramid* m, const ImagePyramid* v) {
    ApplyFixedValues(u, 0, m, v);
    for (int32_t i = 0; i < LaplaceFiveSweeps; ++i) LaplaceSweep(u, 0, BorderMode::BorderModeReplicate, m);
}

void ReadCrossBelow(int32_t x, int32_t y, const ImagePyramid* plane, int32_t level, float* top, float* left,
                    float* middle, float* right, float* bottom) {
    if (!HasLevel(plane, level)) return;
    *top = GetFloat(x, y, plane, level);
    *middle = GetFloat(x, y + 1, plane, level);
    *left = GetFloat(x - 1, y + 1, plane, level);
    *right = GetFloat(x + 1, y + 1, plane, level);
    *bottom = GetFloat(x, y + 2, plane, level);
}

int32_t Sign(int32_t value) { return (value > 0) - (value < 0); }
