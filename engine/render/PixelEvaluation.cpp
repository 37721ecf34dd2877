/*
 * Turns the four mapped corner cells around a pixel into its colour. EvaluatePixel records each
 * corner's kind, state, outside flag and key, flags the pixel when a side's two corners lie in
 * different regions, and runs the chosen strategy. The adaptive strategy samples from the corner
 * cells when neither the flags nor the pixel's centre show a second region. Otherwise
 * RenderMixedPixel classifies the corner keys; for one straight boundary it finds the boundary by
 * bisection, samples both sides and mixes them by area, and otherwise it supersamples.
 */
#include "engine/render/PixelEvaluation.h"

#include "engine/jobs/TilePlan.h"
#include "engine/render/EditionHooks.h"
#include "engine/render/RenderCells.h"
#include "engine/render/SuperSampling.h"

namespace {

// Six halvings leave the boundary inside an interval 1/64 of the searched segment long.
constexpr int32_t BoundarySearchSteps = 6;

void ClearColour(float colour[4]) { colour[0] = colour[1] = colour[2] = colour[3] = 0.0f; }

void CopyColour(const float from[4], float to[4]) {
    for (int i = 0; i < 4; ++i) to[i] = from[i];
}

}  // namespace

void ClearSampleSum(SampleSum* sum) { *sum = SampleSum{0.0f, 0.0f, 0.0f, 0.0f, 0}; }

// The edition's AdjustSampleColour changes the caller's colour in place before it is summed.
// Colour is summed premultiplied by alpha: samples (1, 0, 0, 0.5) and (0, 0, 1, 1) give r 0.5, b
// 1, a 1.5, count 2.
void AccumulateSample(SampleSum* sum, int32_t x, int32_t y, float colour[4], RenderContext* context,
                      RenderCell* sampleCell) {
    AdjustSampleColour(x, y, colour, context, sampleCell);
    const float a = colour[3];
    sum->r += colour[0] * a;
    sum->g += colour[1] * a;
    sum->b += colour[2] * a;
    sum->a += a;
    sum->count += 1;
}

// Undoes the premultiplication and averages alpha over the count: the sums above give r 0.33, b
// 0.67, alpha 0.75. A single sample with alpha above 0 comes back as it went in, up to rounding.
void CombineSamples(const SampleSum& sum, float colour[4]) {
    if (sum.a > 0.0f) {
        colour[0] = sum.r / sum.a;
        colour[1] = sum.g / sum.a;
        colour[2] = sum.b / sum.a;
        colour[3] = sum.a / static_cast<float>(sum.count);
    } else {
        // Transparent black when every alpha was 0; premultiplied values when resampling left
        // the summed alpha below 0.
        colour[0] = sum.r;
        colour[1] = sum.g;
        colour[2] = sum.b;
        colour[3] = sum.a;
    }
}

// The region mapping comes from the job's first context and the job's source, while MapCorner is
// given the pixel's own context.
void MapPositionForJob(float px, float py, const PixelJob& pixelJob, RenderCell* cell) {
    MapCorner(px, py, RegionMappingOf(pixelJob.job->contexts[0], pixelJob.source), pixelJob.context, cell,
              pixelJob.job);
}

// Pixel (x, y) lies between corners x - 1 and x, y - 1 and y, so offset (0, 0) is its top-left
// corner and (1, 1) its bottom-right: x 10 with offset 0.5 maps position 9.5.
void MapSubPixel(int32_t x, int32_t y, SubPixelOffset offset, const PixelJob& pixelJob, RenderCell* cell) {
    const float ox = static_cast<float>(offset.x);
    const float oy = static_cast<float>(offset.y);
    const float px = static_cast<float>(static_cast<double>(x) - 1.0 + static_cast<double>(ox));
    const float py = static_cast<float>(static_cast<double>(y) - 1.0 + static_cast<double>(oy));
    MapPositionForJob(px, py, pixelJob, cell);
}

// Any code that names none of the five strategies gives EvaluationNone, which renders transparent
// black.
EvaluationStrategy ToEvaluationStrategy(int32_t code) {
    switch (static_cast<EvaluationStrategy>(code)) {
        case EvaluationStrategy::EvaluationNone:
        case EvaluationStrategy::EvaluationQuadCentre:
        case EvaluationStrategy::EvaluationCornerCells:
        case EvaluationStrategy::EvaluationAdaptive:
        case EvaluationStrategy::EvaluationCornerCellsSuper:
            return static_cast<EvaluationStrategy>(code);
    }
    return EvaluationStrategy::EvaluationNone;
}

void RenderPixel(const PixelJob& pixelJob, int32_t x, int32_t y, EvaluationStrategy strategy,
                 PixelEvaluation* evaluation) {
    EvaluatePixel(pixelJob, x, y, strategy, evaluation);
}

// Colour and flags are cleared first, so every early return leaves transparent black and no flags.
void EvaluatePixel(const PixelJob& pixelJob, int32_t x, int32_t y, EvaluationStrategy strategy,
                   PixelEvaluation* evaluation) {
    RenderContext* context = pixelJob.context;
    ClearColour(evaluation->colour);
    evaluation->flags = 0;

    // The corners are grid cells (x - 1, y - 1) to (x, y), the positions that MapSubPixel's
    // offsets 0 and 1 reach.
    const RenderCell* tl = CellAt(context, x - 1, y - 1);
    const RenderCell* tr = CellAt(context, x, y - 1);
    const RenderCell* bl = CellAt(context, x - 1, y);
    const RenderCell* br = CellAt(context, x, y);
    if (!tl || !tr || !bl || !br) return;  // the grid covers every corner of the tile's pixels

    evaluation->kindTL = tl->kind;
    evaluation->kindTR = tr->kind;
    evaluation->kindBL = bl->kind;
    evaluation->kindBR = br->kind;
    evaluation->stateTL = tl->state;
    evaluation->stateTR = tr->state;
    evaluation->stateBL = bl->state;
    evaluation->stateBR = br->state;
    evaluation->outsideTL = tl->outside;
    evaluation->outsideTR = tr->outside;
    evaluation->outsideBL = bl->outside;
    evaluation->outsideBR = br->outside;

    // This test assigns rather than ors, since flags is still 0. LeftRight: the top or bottom pair
    // straddles a region change; UpperLower: the left or right pair does.
    if (!SameCornerRegion(*tl, *tr) || !SameCornerRegion(*bl, *br)) evaluation->flags = PixelFlagLeftRight;
    if (!SameCornerRegion(*tl, *bl) || !SameCornerRegion(*tr, *br)) evaluation->flags |= PixelFlagUpperLower;

    evaluation->keyTL = CornerKey(*tl);
    evaluation->keyTR = CornerKey(*tr);
    evaluation->keyBL = CornerKey(*bl);
    evaluation->keyBR = CornerKey(*br);

    // Set on every call, so a flagged pixel's setting does not carry over to the next pixel
    // through the context.
    context->samplerState.forceIsotropic = evaluation->flags != 0 ? 1 : 0;

    RenderCell scratch{};
    const SampleSetting setting{pixelJob.source, context, 0, pixelJob.blur, &scratch, 0, pixelJob.job, pixelJob.source};
    SampleSum sum;
    ClearSampleSum(&sum);
    // The single-sample strategies go through the sum so that the edition's adjustment applies to
    // them too.
    switch (strategy) {
        case EvaluationStrategy::EvaluationAdaptive:
            EvaluatePixelAdaptive(x, y, pixelJob, evaluation);
            break;
        case EvaluationStrategy::EvaluationCornerCells:
            SampleFromCornerCells(x, y, setting, evaluation);
            AccumulateSample(&sum, x, y, evaluation->colour, context, &scratch);
            CombineSamples(sum, evaluation->colour);
            break;
        case EvaluationStrategy::EvaluationQuadCentre:
            SampleQuadCentre(x, y, setting, evaluation);
            AccumulateSample(&sum, x, y, evaluation->colour, context, &scratch);
            CombineSamples(sum, evaluation->colour);
            break;
        case EvaluationStrategy::EvaluationCornerCellsSuper:
            SuperSamplePixel(x, y, SubPixelOffset{0.5, 0.5}, pixelJob, SamplerCode::SamplerCodeCornerCellsFlagged,
                             evaluation);
            break;
        case EvaluationStrategy::EvaluationNone:
            break;  // transparent black
    }
}

void EvaluatePixelAdaptive(int32_t x, int32_t y, const PixelJob& pixelJob, PixelEvaluation* evaluation) {
    if (evaluation->flags != 0) {
        RenderMixedPixel(x, y, pixelJob, evaluation);
        return;
    }
    RenderContext* context = pixelJob.context;
    JobRecord* job = pixelJob.job;
    // A region that lies wholly inside the pixel touches none of its corners; its centre
    // gives it away.
    RenderCell scratch{};
    MapSubPixel(x, y, SubPixelOffset{0.5, 0.5}, pixelJob, &scratch);
    const RenderCell* br = CellAt(context, x, y);
    if (!br) return;
    // A centre in another region than the bottom-right corner sets both flags, so the pixel is
    // rendered as mixed.
    if (!SameCornerRegion(scratch, *br)) {
        evaluation->flags = PixelFlagLeftRight | PixelFlagUpperLower;
        RenderMixedPixel(x, y, pixelJob, evaluation);
        return;
    }
    SampleSum sum;
    ClearSampleSum(&sum);
    // The corner sampling reads the context's own source image, in the job's first context.
    const SampleSetting setting{context->source, job->contexts, 0, pixelJob.blur, &scratch, 0, job, pixelJob.source};
    // scratch still holds the centre's mapping; it goes to the sampler as the scratch cell and to
    // the adjustment as the sample cell.
    SampleFromCornerCells(x, y, setting, evaluation);
    AccumulateSample(&sum, x, y, evaluation->colour, context, &scratch);
    CombineSamples(sum, evaluation->colour);
}

// The first match wins. A corner class names the corner whose key differs from the other three:
// keys 1, 2, 2, 2 (tl, tr, bl, br) give TopLeft, while the diagonal 1, 2, 2, 1 gives Irregular.
CornerClass ClassifyCornerKeys(const PixelEvaluation* evaluation) {
    const int32_t tl = evaluation->keyTL;
    const int32_t tr = evaluation->keyTR;
    const int32_t bl = evaluation->keyBL;
    const int32_t br = evaluation->keyBR;
    if (tl == tr && tr == bl && bl == br) return CornerClass::CornerClassUniform;
    if (tl == tr && bl == br) return CornerClass::CornerClassAcross;  // tl != bl follows
    if (tl == bl && tr == br) return CornerClass::CornerClassDown;
    if (tr == bl && bl == br) return CornerClass::CornerClassTopLeft;
    if (tl == bl && bl == br) return CornerClass::CornerClassTopRight;
    if (tl == tr && tr == br) return CornerClass::CornerClassBottomLeft;
    if (tl == tr && tr == bl) return CornerClass::CornerClassBottomRight;
    return CornerClass::CornerClassIrregular;
}

void RenderMixedPixel(int32_t x, int32_t y, const PixelJob& pixelJob, PixelEvaluation* evaluation) {
    evaluation->cornerClass = ClassifyCornerKeys(evaluation);
    // Every class but the uniform and the irregular one has one straight boundary.
    const CornerClass cls = evaluation->cornerClass;
    const bool oneBoundary = cls != CornerClass::CornerClassUniform && cls != CornerClass::CornerClassIrregular;
    // A false from RenderEdgePixel, from a failed search or an unhandled class, falls through to
    // supersampling at the centre.
    if (oneBoundary && RenderEdgePixel(x, y, pixelJob, evaluation)) return;
    SuperSamplePixel(x, y, SubPixelOffset{0.5, 0.5}, pixelJob, SamplerCode::SamplerCodeMixedPixel, evaluation);
}

SubPixelOffset Lerp2(double t, SubPixelOffset a, SubPixelOffset b) {
    return SubPixelOffset{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

// t is measured from a toward b. Both ends and every midpoint must carry keyA or keyB, else a
// third region lies on the segment and the search fails. lo stays on a's key: with the boundary at
// 0.3 the midpoints run 0.5, 0.25, 0.375, 0.3125, 0.28125, 0.296875, and t is 0.296875. Ends with
// one key move only lo, giving t 0.984375.
bool LocateCornerBoundary(int32_t x, int32_t y, const BoundarySearch& search, const PixelJob& pixelJob, float* t) {
    const SubPixelOffset a = search.a;
    const SubPixelOffset b = search.b;
    const int32_t keyA = search.keyA;
    const int32_t keyB = search.keyB;
    RenderCell scratch{};
    MapSubPixel(x, y, a, pixelJob, &scratch);
    const int32_t ka = CornerKey(scratch);
    if (ka != keyA && ka != keyB) return false;
    MapSubPixel(x, y, b, pixelJob, &scratch);
    const int32_t kb = CornerKey(scratch);
    if (kb != keyA && kb != keyB) return false;

    double lo = 0.0;
    double hi = 1.0;
    double mid = 0.5;
    for (int32_t step = 0; step < BoundarySearchSteps; ++step) {
        mid = (lo + hi) * 0.5;
        MapSubPixel(x, y, Lerp2(mid, a, b), pixelJob, &scratch);
        const int32_t k = CornerKey(scratch);
        if (k != keyA && k != keyB) return false;
        if (k == ka)
            lo = mid;
        else
            hi = mid;
    }
    // The last midpoint, not the centre of the final interval.
    *t = static_cast<float>(mid);
    return true;
}

// s is c2's share of the area. Alpha mixes linearly; colour moves toward c2 by c2's part of that
// alpha: c1 (1, 0, 0, 1), c2 (0, 0, 1, 0.5), s 0.5 give alpha 0.75, k 1/3, colour (0.67, 0, 0.33,
// 0.75).
void MixColoursByAlpha(const float c1[4], const float c2[4], float s, float out[4]) {
    const float alpha = static_cast<float>(static_cast<double>(1.0f - s) * c1[3] + s * c2[3]);
    if (alpha > 0.0f) {
        const float k = s * c2[3] / alpha;
        out[0] = c1[0] + (c2[0] - c1[0]) * k;
        out[1] = c1[1] + (c2[1] - c1[1]) * k;
        out[2] = c1[2] + (c2[2] - c1[2]) * k;
        out[3] = c1[3] + (c2[3] - c1[3]) * s;
    } else {
        ClearColour(out);
    }
}

// For the corner classes c2 is sampled at the odd corner and c1 at the opposite one; for Across
// and Down, c1 at the middle of the top or left edge and c2 opposite. share is the part of the
// pixel on c2's side.
bool RenderEdgePixel(int32_t x, int32_t y, const PixelJob& pixelJob, PixelEvaluation* evaluation) {
    const int32_t tl = evaluation->keyTL;
    const int32_t tr = evaluation->keyTR;
    const int32_t bl = evaluation->keyBL;
    const int32_t br = evaluation->keyBR;
    const SubPixelOffset cornerTL{0.0, 0.0}, cornerTR{1.0, 0.0}, cornerBL{0.0, 1.0}, cornerBR{1.0, 1.0};

    // Per class: the searches in the order they run, where c1 and c2 are sampled, and which
    // of the two is sampled first.
    BoundarySearch searches[2];
    int32_t searchCount = 2;
    SubPixelOffset at1{}, at2{};
    bool c2First = false;
    switch (evaluation->cornerClass) {
        case CornerClass::CornerClassAcross:
            searches[0] = {{0.5, 0.0}, {0.5, 1.0}, tl, bl};
            searchCount = 1;
            at1 = {0.5, 0.0};
            at2 = {0.5, 1.0};
            break;
        case CornerClass::CornerClassDown:
            searches[0] = {{0.0, 0.5}, {1.0, 0.5}, tl, tr};
            searchCount = 1;
            at1 = {0.0, 0.5};
            at2 = {1.0, 0.5};
            break;
        case CornerClass::CornerClassTopLeft:
            searches[0] = {cornerTL, cornerTR, tl, tr};
            searches[1] = {cornerTL, cornerBL, tl, bl};
            at1 = cornerBR;
            at2 = cornerTL;
            c2First = true;
            break;
        case CornerClass::CornerClassTopRight:
            searches[0] = {cornerTL, cornerTR, tl, tr};
            searches[1] = {cornerTR, cornerBR, tr, br};
            at1 = cornerBL;
            at2 = cornerTR;
            c2First = true;
            break;
        case CornerClass::CornerClassBottomLeft:
            searches[0] = {cornerBL, cornerBR, bl, br};
            searches[1] = {cornerTL, cornerBL, tl, bl};
            at1 = cornerTR;
            at2 = cornerBL;
            break;
        case CornerClass::CornerClassBottomRight:
            searches[0] = {cornerBL, cornerBR, bl, br};
            searches[1] = {cornerTR, cornerBR, tr, br};
            at1 = cornerTL;
            at2 = cornerBR;
            break;
        default:
            return false;
    }

    // Every search runs before any sample: an edge sample clears the flags that the
    // supersampling fallback still needs.
    float t[2] = {0.0f, 0.0f};
    for (int32_t i = 0; i < searchCount; ++i) {
        if (!LocateCornerBoundary(x, y, searches[i], pixelJob, &t[i])) return false;
    }

    double share = 0.0;
    switch (evaluation->cornerClass) {
        case CornerClass::CornerClassAcross:
        case CornerClass::CornerClassDown:
            // The boundary lies t along the search from c1's side, so 1 - t is c2's: t 0.25 gives
            // share 0.75.
            share = 1.0 - static_cast<double>(t[0]);
            break;
        case CornerClass::CornerClassTopLeft:
            // A triangle at the odd corner, each leg measured from that corner: TopLeft with t 0.5
            // and 0.5 gives 0.125; TopRight's top leg is 1 - t[0] because its search starts at the
            // top-left.
            share = static_cast<double>(t[0]) * t[1] / 2.0;
            break;
        case CornerClass::CornerClassTopRight:
            share = (1.0 - static_cast<double>(t[0])) * t[1] / 2.0;
            break;
        case CornerClass::CornerClassBottomLeft:
            share = static_cast<double>(t[0]) * (1.0 - static_cast<double>(t[1])) / 2.0;
            break;
        default:  // CornerClassBottomRight
            share = (1.0 - static_cast<double>(t[0])) * (1.0 - static_cast<double>(t[1])) / 2.0;
            break;
    }

    float c1[4];
    float c2[4];
    // Each SuperSamplePixel call overwrites the evaluation's colour, so each result is copied out
    // before the next.
    if (c2First) {
        SuperSamplePixel(x, y, at2, pixelJob, SamplerCode::SamplerCodeEdgeSample, evaluation);
        CopyColour(evaluation->colour, c2);
        SuperSamplePixel(x, y, at1, pixelJob, SamplerCode::SamplerCodeEdgeSample, evaluation);
        CopyColour(evaluation->colour, c1);
    } else {
        SuperSamplePixel(x, y, at1, pixelJob, SamplerCode::SamplerCodeEdgeSample, evaluation);
        CopyColour(evaluation->colour, c1);
        SuperSamplePixel(x, y, at2, pixelJob, SamplerCode::SamplerCodeEdgeSample, evaluation);
        CopyColour(evaluation->colour, c2);
    }
    MixColoursByAlpha(c1, c2, static_cast<float>(share), evaluation->colour);
    return true;
}
