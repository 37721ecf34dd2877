// A recursive V-cycle for the guided equation on the framed planes of the multigrid solver
// (see engine/fields/MultigridSolver.h), a solver that runs it, and small companions. U is
// the plane being solved, P and Q the wanted x and y differences, M and V the constraint.
// The cycle sums the residuals of 2 x 2 fine pixels into each coarse one, and corrects through
// the linear interpolator (extras/GridTransfer.h); the solver builds the levels with this
// module's 2 x 2 reductions.
//
// Below the cycled level U holds a correction, which the held pixels hold at 0; the cycled level
// holds them at V.
#pragma once

#include <cstdint>

#include "engine/fields/FrameOperators.h"
#include "engine/fields/MultigridSolver.h"
#include "engine/pyramid/ImagePyramid.h"

// Relaxes the level (3 sweeps), restricts the residuals into P and Q of the level below and
// clears U there, solves that level (recursively, or with 1 to 500 sweeps at the coarsest),
// subtracts the interpolated correction at the pixels with x + y odd, and relaxes again. On
// the coarsest level it only relaxes. Absent guides read 0 and take no residuals. With held
// pixels a cycle makes a zero plane of U's size for the levels below; without the memory for
// it, it only relaxes the level, twice.
void VCycle(const MultigridProblem& problem, int32_t level);
// VCycle above the coarsest level; at it, a relaxation with at most maxSweeps sweeps.
void VCycleOrSolve(const MultigridProblem& problem, int32_t level, int32_t maxSweeps);
// Builds every level of the five planes (M as SolveMultigrid builds it), then runs a V-cycle from level 0 only (fromFinest)
// or from the level below the coarsest down to level 0, prolonging U and rebuilding the
// guides' next finer level between cycles.
void SolveMultigridVCycles(const MultigridProblem& problem, bool fromFinest, bool weighted);

// The forward differences of U at (x, y) less the wanted ones.
void GradientResidual(int32_t x, int32_t y, const ImagePyramid* u, const ImagePyramid* p, const ImagePyramid* q,
                      int32_t level, float* rx, float* ry);
// A Laplace sweep without guides, a guided sweep with them; the summed squared change.
float SweepLevel(ImagePyramid* u, const ImagePyramid* p, const ImagePyramid* q, int32_t level, BorderMode borderMode,
                 const ImagePyramid* m, const ImagePyramid* v);
// Imposes the constraint on level 0, then five Laplace sweeps with replicated sides.
void RelaxLaplaceFive(ImagePyramid* u, const ImagePyramid* m, const ImagePyramid* v);
// The pixel and the cross of four below it: (x, y), then (x - 1, y + 1), (x, y + 1),
// (x + 1, y + 1) and (x, y + 2). Nothing without storage.
void ReadCrossBelow(int32_t x, int32_t y, const ImagePyramid* plane, int32_t level, float* top, float* left,
                    float* middle, float* right, float* bottom);
// 1, 0 or -1.
int32_t Sign(int32_t value);
