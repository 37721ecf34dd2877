// Spreads values held on a mask smoothly over a framed float plane: the Laplace equation
// (or, with guide gradients, a Poisson equation) relaxed level by level from coarse to fine.
// Runs on the host's thread, which cuts the sweeps into row bands for worker threads and
// waits for them (BandWorkers.h); keeps no state: everything lives in the caller's planes
// (see FrameOperators.h), apart from the sweeps' working memory (SolveBuffers).
//
// Constraint planes: M = 1 holds a pixel at V, M = 0 leaves it free; fractions blend. A solve
// holds its plane by a held plane (HeldPlane.h): the mask as bytes, 1 or 0.
// Guide planes: P(x, y) is the wanted U(x + 1, y) - U(x, y), Q(x, y) the wanted
// U(x, y + 1) - U(x, y).
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/fields/FrameOperators.h"
#include "engine/fields/HeldPlane.h"

struct ImagePyramid;

constexpr float MultigridTolerance = 0.0005f;    // relative change of a sweep that stops a coarse level
constexpr int32_t MultigridMinSweepsFinest = 30;
constexpr int32_t MultigridMinSweepsCoarse = 5;

// What a solve works on, handed through every level of it: the plane U solved for and the rule
// that fills its frame; the guide planes P and Q and the rule for theirs (without P, the
// Laplace equation; an absent guide reads 0); and the held pixels, the held plane M and the
// values V (both needed; absent, nothing is held). A solve builds the coarser levels of all
// five (M by BuildHeldLevels); relaxing a level only reads the guides, M and V.
struct MultigridProblem {
    ImagePyramid* u;
    BorderMode borderMode;
    ImagePyramid* p;
    ImagePyramid* q;
    BorderMode guideBorderMode;
    HeldPlane* m;
    ImagePyramid* v;
};

// The Laplace equation on U, sides replicated, holding V where M is set: the editions' solves.
inline MultigridProblem LaplaceProblem(ImagePyramid* u, HeldPlane* m, ImagePyramid* v) {
    return MultigridProblem{u, BorderMode::BorderModeReplicate, nullptr, nullptr, BorderMode::BorderModeReplicate, m, v};
}

// U := V * M + (1 - M) * U on every pixel of the level, frame included: M a float plane, or
// a held plane read as 1 and 0.
void ApplyFixedValues(ImagePyramid* u, int32_t level, const ImagePyramid* m, const ImagePyramid* v);
void ApplyFixedValues(ImagePyramid* u, int32_t level, const HeldPlane* m, const ImagePyramid* v);

// One red-black sweep over the inner pixels whose mask is exactly 0 (M may be absent: all
// free); each takes the mean of its neighbours off the frame. The level is framed afterwards.
// Returns the float sum of the squared changes.
float LaplaceSweep(ImagePyramid* u, int32_t level, BorderMode borderMode, const ImagePyramid* m);

// One red-black sweep of the guided equation over every inner pixel, the frame included in
// the neighbours; the level is framed and, with M and V, the constraint imposed afterwards.
// An absent guide plane reads 0. Returns the float sum of the squared changes.
float GuidedSweep(ImagePyramid* u, const ImagePyramid* p, const ImagePyramid* q, int32_t level, BorderMode borderMode,
                  const ImagePyramid* m, const ImagePyramid* v);

// Frames the level (and the guides), imposes the constraint, then sweeps at most maxSweeps
// times, stopping once the sweeps after minSweeps no longer change much.
void RelaxLevel(const MultigridProblem& problem, int32_t level, int32_t minSweeps, int32_t maxSweeps);

// Restricts U (and the guides and the constraint) to every level (without the weighted flag,
// V by the mean and M as with it: a held plane has no fractions), then relaxes from the level
// below the coarsest down to level 0, each relaxed level prolonged as the start of the next
// finer one. The coarsest level only seeds the next; with a maximum of 30 sweeps, level 0
// gets exactly 30 and every other relaxed level 7 to 30.
void SolveMultigrid(const MultigridProblem& problem, bool weighted, int32_t maxSweeps);

// Working memory of the sweeps (the mask as bytes where no held plane of the level's size
// gives them, the changes of a sweep whose sum is read),
// which solves on planes of one size can share instead of each making its own: the first
// solve makes it, the next ones reuse it, FreeSolveBuffers frees it. A solve without the
// memory it wants reads the mask and sums the changes as it goes.
struct SolveBuffers {
    uint8_t* held = nullptr;
    float* changes = nullptr;
    size_t heldSize = 0;
    size_t changesSize = 0;
};
void SolveMultigrid(const MultigridProblem& problem, bool weighted, int32_t maxSweeps, SolveBuffers* buffers);
void FreeSolveBuffers(SolveBuffers* buffers);
