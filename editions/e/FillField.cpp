// Edition E's analysis entry: from the layer to the two inverse maps the renderer reads.
#include <initializer_list>

#include "editions/e/FillAnalysis.h"
#include "engine/fields/DistanceTransform.h"
#include "engine/fields/FrameOperators.h"
#include "engine/fields/MultigridSolver.h"
#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/PyramidBuild.h"
#include "engine/render/EditionHooks.h"
#include "shell/ModuleGlobals.h"
#include "shell/RunState.h"

namespace {

// The working planes of one analysis; at most seven exist at once.
struct FillPlanes {
    ImagePyramid* distance = nullptr;  // D, then the level function L
    ImagePyramid* ridges = nullptr;    // R
    ImagePyramid* levels = nullptr;    // M, the level function's held values
    ImagePyramid* shiftX = nullptr;    // DX, DY: the displacement field
    ImagePyramid* shiftY = nullptr;
    ImagePyramid* seedX = nullptr;     // SX, SY: the held displacements
    ImagePyramid* seedY = nullptr;
    ImagePyramid* seeds = nullptr;     // Q: where the displacement is held

    void FreeAll() {
        for (ImagePyramid** plane : {&distance, &ridges, &levels, &shiftX, &shiftY, &seedX, &seedY, &seeds})
            DestroyImagePyramid(plane);
    }
};

// Ends an analysis that could not get a plane: nothing of it stays, and the render pass
// that follows is cancelled.
void AbandonFillField(FillPlanes* planes) {
    planes->FreeAll();
    DestroyImagePyramid(&parameterBlock->fillFieldX);
    DestroyImagePyramid(&parameterBlock->fillFieldY);
    parameterBlock->fillFieldX = nullptr;
    parameterBlock->fillFieldY = nullptr;
    SetResult(userCanceledErr);
}

}  // namespace

void BuildFillField(ImagePyramid* source) {
    // The previous run's release left the slots empty.
    parameterBlock->fillFieldSpare = nullptr;
    parameterBlock->fillFieldX = nullptr;
    parameterBlock->fillFieldY = nullptr;
    const int32_t w = source->levelWidth[0];
    const int32_t h = source->levelHeight[0];
    FillPlanes p;

    // Signed distance from the edge of the opaque region, negative inside it.
    p.distance = CreateFramedPlane(w, h);
    if (!p.distance) return AbandonFillField(&p);
    SeedBoundaryPlane(source, p.distance, 0, 0.0f, DistanceUnset);
    FillFrameAtLevel(BorderModeReplicate, p.distance, 0);
    SweepDistance(p.distance);
    SignDistanceByOpacity(source, p.distance, 0);

    // Middle lines of the opaque and transparent areas.
    p.ridges = DetectRidges(source, p.distance, 0, RidgeAngleThreshold);
    if (!p.ridges) return AbandonFillField(&p);
    ThinRidges(p.ridges);

    // The level function: 0 on the opaque ridges, 1 on the transparent ones, smooth between.
    p.levels = BuildLevelConstraints(source, p.ridges, 0);
    if (!p.levels) return AbandonFillField(&p);
    SolveMultigrid(p.distance, BorderModeReplicate, nullptr, nullptr, BorderModeReplicate, p.ridges, p.levels, true,
                   FillSolveSweeps);
    DestroyImagePyramid(&p.levels);

    // Walks from the opaque edge up to the transparent ridges, spread over the layer.
    p.shiftX = CreateFramedPlane(w, h);
    p.shiftY = CreateFramedPlane(w, h);
    p.seedX = CreateFramedPlane(w, h);
    p.seedY = CreateFramedPlane(w, h);
    p.seeds = CreateFramedPlane(w, h);
    if (!p.shiftX || !p.shiftY || !p.seedX || !p.seedY || !p.seeds) return AbandonFillField(&p);
    FillLevel(p.shiftX, 0, 0.0f);
    FillLevel(p.shiftY, 0, 0.0f);
    KeepTransparentRidges(source, p.ridges, 0);
    SeedBoundaryPlane(source, p.seeds, 0, 1.0f, 0.0f);
    ComputeRidgeDisplacements(p.seedX, p.seedY, p.distance, p.ridges, p.seeds, 0, source);
    DestroyImagePyramid(&p.ridges);
    DestroyImagePyramid(&p.distance);
    SolveMultigrid(p.shiftX, BorderModeReplicate, nullptr, nullptr, BorderModeReplicate, p.seeds, p.seedX, true,
                   FillSolveSweeps);
    SolveMultigrid(p.shiftY, BorderModeReplicate, nullptr, nullptr, BorderModeReplicate, p.seeds, p.seedY, true,
                   FillSolveSweeps);
    DestroyImagePyramid(&p.seeds);
    DestroyImagePyramid(&p.seedX);
    DestroyImagePyramid(&p.seedY);

    // The displaced grid, rasterised into the inverse maps.
    parameterBlock->fillFieldX = CreateFramedPlaneLike(p.shiftX);
    parameterBlock->fillFieldY = CreateFramedPlaneLike(p.shiftY);
    if (!parameterBlock->fillFieldX || !parameterBlock->fillFieldY) return AbandonFillField(&p);
    RasteriseInverseMap(source, p.shiftX, p.shiftY, parameterBlock->fillFieldX, parameterBlock->fillFieldY);
    p.FreeAll();
}
