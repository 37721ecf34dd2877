// Edition E's analysis entry: from the layer to the two inverse maps the renderer reads.
#include <initializer_list>

#include "editions/e/FillAnalysis.h"
#include "engine/fields/DistanceTransform.h"
#include "engine/fields/FrameOperators.h"
#include "engine/fields/HeldPlane.h"
#include "engine/fields/MultigridSolver.h"
#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/PyramidBuild.h"
#include "engine/render/EditionHooks.h"
#include "shell/EditionAccess.h"

namespace {

// The working planes of one analysis, each made when its step comes and freed once nothing
// reads it; a plane has its coarser levels only where a solve reads them. The peak comes in
// the second displacement solve: the first component at full size, the second with its held
// values (two whole planes), the held bytes and the solver's buffer of changes.
struct FillPlanes {
    ImagePyramid* distance = nullptr;  // D, then the level function L
    ImagePyramid* ridges = nullptr;    // R, at full size only
    ImagePyramid* levels = nullptr;    // M, the level function's held values
    ImagePyramid* shiftX = nullptr;    // DX, DY: the displacement field
    ImagePyramid* shiftY = nullptr;
    ImagePyramid* seedX = nullptr;     // SX, SY: the held displacements
    ImagePyramid* seedY = nullptr;
    ImagePyramid* seeds = nullptr;     // Q: where the displacement is held, while the walks mark it
    HeldPlane* held = nullptr;         // R, then Q, as the solves read them
    LayerOpacity opacity{};

    void FreeAll() {
        for (ImagePyramid** plane : {&distance, &ridges, &levels, &shiftX, &shiftY, &seedX, &seedY, &seeds})
            DestroyImagePyramid(plane);
        DestroyHeldPlane(&held);
        FreeLayerOpacity(&opacity);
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
    // Every step asks which pixels are opaque: read once for all of them.
    p.opacity = ReadLayerOpacity(source, 0);

    // Signed distance from the edge of the opaque region, negative inside it.
    p.distance = CreateFramedPlane(w, h);
    if (!p.distance) return AbandonFillField(&p);
    SeedBoundaryPlane(p.opacity, p.distance, 0.0f, DistanceUnset);
    FillFrameAtLevel(BorderMode::BorderModeReplicate, p.distance, 0);
    SweepDistance(p.distance);
    SignDistanceByOpacity(p.opacity, p.distance);

    // Middle lines of the opaque and transparent areas.
    p.ridges = DetectRidges(source, p.distance, 0, RidgeAngleThreshold);
    if (!p.ridges) return AbandonFillField(&p);
    ThinRidges(p.ridges);

    // The level function: 0 on the opaque ridges, 1 on the transparent ones, smooth between.
    // The three solves share their working memory. The solve holds the function on the
    // ridges by their bytes, which are all the walks need of them afterwards: the ridge
    // plane goes meanwhile, and is made again from them.
    SolveBuffers scratch;
    p.held = HoldLevelRidges(p.ridges);
    if (!p.held) return AbandonFillField(&p);
    DestroyImagePyramid(&p.ridges);
    p.levels = BuildLevelConstraints(p.opacity, p.held);
    if (!p.levels) return AbandonFillField(&p);
    FreeLayerOpacity(&p.opacity);
    SolveMultigrid(LaplaceProblem(p.distance, p.held, p.levels), true, FillSolveSweeps, &scratch);
    DestroyImagePyramid(&p.levels);
    // The walks read the level function at full size only.
    DropCoarseLevels(p.distance);
    p.ridges = RidgesFromHeld(p.held);
    DestroyHeldPlane(&p.held);
    if (!p.ridges) {
        FreeSolveBuffers(&scratch);
        return AbandonFillField(&p);
    }
    p.opacity = ReadLayerOpacity(source, 0);

    // Walks from the opaque edge up to the transparent ridges, kept apart until their planes
    // are wanted.
    p.seeds = CreateFramedPlane(w, h, ImageLevels::ImageLevelsFinestOnly);
    if (!p.seeds) {
        FreeSolveBuffers(&scratch);
        return AbandonFillField(&p);
    }
    KeepTransparentRidges(p.opacity, p.ridges);
    SeedBoundaryPlane(p.opacity, p.seeds, 1.0f, 0.0f);
    RidgeShifts walks{};
    if (!CollectRidgeShifts(p.distance, p.ridges, p.seeds, p.opacity, &walks)) {
        FreeSolveBuffers(&scratch);
        return AbandonFillField(&p);
    }
    // Nothing reads the opacity until the rasterisation: its memory goes meanwhile. The
    // solves read the seeds as bytes.
    FreeLayerOpacity(&p.opacity);
    p.held = HeldPlaneFrom(p.seeds);
    DestroyImagePyramid(&p.seeds);
    DestroyImagePyramid(&p.ridges);
    DestroyImagePyramid(&p.distance);
    // The walks spread over the layer, one component after the other: the displacement field,
    // starting at 0, each component held by its own plane of walks. Once solved, a component
    // is only read at full size.
    if (p.held) p.shiftX = CreateFramedPlane(w, h);
    if (p.shiftX) p.seedX = CreateFramedPlane(w, h);
    if (!p.seedX) {
        FreeRidgeShifts(&walks);
        FreeSolveBuffers(&scratch);
        return AbandonFillField(&p);
    }
    PlaceRidgeShifts(walks, 0, p.seedX);
    SolveMultigrid(LaplaceProblem(p.shiftX, p.held, p.seedX), true, FillSolveSweeps, &scratch);
    DropCoarseLevels(p.shiftX);
    ClearFramedPlane(p.seedX);
    p.seedY = p.seedX;
    p.seedX = nullptr;
    p.shiftY = CreateFramedPlane(w, h);
    if (!p.shiftY) {
        FreeRidgeShifts(&walks);
        FreeSolveBuffers(&scratch);
        return AbandonFillField(&p);
    }
    PlaceRidgeShifts(walks, 1, p.seedY);
    FreeRidgeShifts(&walks);
    SolveMultigrid(LaplaceProblem(p.shiftY, p.held, p.seedY), true, FillSolveSweeps, &scratch);
    FreeSolveBuffers(&scratch);
    DestroyHeldPlane(&p.held);
    DropCoarseLevels(p.shiftY);

    // The displaced grid, rasterised into the inverse maps: the plane of the held
    // displacements, and a new one made once the opacity has gone. The rasterisation writes
    // every pixel of both maps' full-size level, the only one the renderer reads.
    DropCoarseLevels(p.seedY);
    parameterBlock->fillFieldX = p.seedY;
    p.seedY = nullptr;
    p.opacity = ReadLayerOpacity(source, 0);
    parameterBlock->fillFieldY =
        RasteriseInverseMapFreeing(&p.opacity, p.shiftX, p.shiftY, parameterBlock->fillFieldX);
    if (!parameterBlock->fillFieldY) return AbandonFillField(&p);
    p.FreeAll();
}
