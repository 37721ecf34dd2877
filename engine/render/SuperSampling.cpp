/*
 * Supersamples one pixel by walking a SamplePattern of sub-positions, taking a colour at each
 * through the sampler the SamplerCode selects, and combining the colours in a SampleSum. Footprint
 * samplers map each sub-position into a shared scratch cell. They look up that region's Jacobian
 * in a JacobianCache that lives for one SuperSamplePixel call. On a miss the Jacobian is estimated
 * from half-pixel probes, and a probe in another region is replaced by its opposite reflected
 * through the centre. The quad-centre sampler instead reads the pixel's four already-mapped corner
 * cells.
 */
#include "engine/render/SuperSampling.h"

#include "engine/jobs/TilePlan.h"
#include "engine/pyramid/ImagePyramid.h"
#include "engine/render/EditionHooks.h"
#include "engine/render/RenderCells.h"
#include "engine/sampling/AnisotropicSampler.h"

namespace {

// Half-sample spans of the grids: 41 samples along one axis, or 7 x 7.
constexpr int32_t LineHalfSpan = 20;
constexpr int32_t GridHalfSpan = 3;

// Fills one axis of the pattern. With from == to the span is 0 and invSpan is set to 0 instead of
// dividing, so a single column puts its sub-sample at the base offset. For from -20 and to 20 the
// span is 40 and invSpan is 0.025.
void SetPatternRange(int32_t* first, int32_t* last, float* span, float* invSpan, int32_t from, int32_t to) {
    *first = from;
    *last = to;
    const int32_t width = to - from;
    *span = static_cast<float>(width);
    *invSpan = width != 0 ? 1.0f / static_cast<float>(width) : 0.0f;
}

// A cell's corner key before it is truncated to an integer: the cache compares keys in this
// form, against its stored integer keys converted to float.
double CornerKeyBeforeTruncation(const RenderCell& cell) {
    // State and kind are mixed in unsigned arithmetic, where overflow wraps rather than being
    // undefined. The result is read as int32 and rounded to float, the form a stored integer key
    // takes when converted for the comparison; outside is added in double after that.
    const uint32_t mixed = static_cast<uint32_t>(cell.state) * 1181u + static_cast<uint32_t>(cell.kind) * 311u;
    return static_cast<double>(static_cast<float>(static_cast<int32_t>(mixed))) +
           static_cast<double>(cell.outside) * 2099.0;
}

// A probe's source position reflected through the centre's: the estimate of the opposite
// probe.
void ReflectThroughCentre(const RenderCell& probe, const RenderCell& centre, TapEdgeMode wrap, float* u, float* v) {
    *u = centre.srcU - WrapDelta(probe.srcU - centre.srcU, wrap);
    *v = centre.srcV - WrapDeltaIfOne(probe.srcV - centre.srcV, wrap);
}

}  // namespace

void ClearJacobianCache(struct JacobianCache* cache) {
    // Every entry gets the empty key, which the lookup treats as the end of the filled entries;
    // the zero Jacobian is only filler.
    for (auto& entry : cache->entries) entry = {JacobianCacheEmptyKey, Jacobian{{0.0f, 0.0f, 0.0f, 0.0f}}};
}

SamplerCode ToSamplerCode(int32_t code) {
    // Example: 2 stays SamplerCodeQuadCentre, while 7 or -4 become SamplerCodeQuadCentreGrid.
    if (code >= -3 && code <= 3) return static_cast<SamplerCode>(code);
    return SamplerCode::SamplerCodeQuadCentreGrid;
}

bool SamplerCodeTakesOneSample(SamplerCode code) {
    // Codes -3, -1, 1 and 2. SuperSamplePixel clears the flags for these before SetSamplePattern,
    // whose default case then gives a 1 x 1 pattern.
    return code == SamplerCode::SamplerCodeCornerCellsFlagged || code == SamplerCode::SamplerCodeEdgeSample ||
           code == SamplerCode::SamplerCodeCornerCells || code == SamplerCode::SamplerCodeQuadCentre;
}

void SetSamplePattern(SamplePattern* pattern, int32_t flags, SamplerCode code) {
    int32_t halfX = 0;
    int32_t halfY = 0;
    // Only the exact flag values are matched; any other value falls to the default and a single
    // sample.
    switch (flags) {
        case PixelFlagLeftRight:
            halfX = LineHalfSpan;
            break;
        case PixelFlagUpperLower:
            halfY = LineHalfSpan;
            break;
        case PixelFlagLeftRight | PixelFlagUpperLower:
            halfX = halfY = GridHalfSpan;
            break;
        default:
            break;
    }
    // Columns -1 and 0 with invSpan 1. With base 0.5 they give sx -1 and 0 in SampleWithJacobian,
    // so px = x - 1.5 and x - 0.5.
    if (code == SamplerCode::SamplerCodeGrid2x2) {
        SetPatternRange(&pattern->x0, &pattern->x1, &pattern->spanX, &pattern->invSpanX, -1, 0);
        SetPatternRange(&pattern->y0, &pattern->y1, &pattern->spanY, &pattern->invSpanY, -1, 0);
    } else {
        // Example for PixelFlagLeftRight alone: columns -20..20 (41 of them) and the single row
        // 0..0.
        SetPatternRange(&pattern->x0, &pattern->x1, &pattern->spanX, &pattern->invSpanX, -halfX, halfX);
        SetPatternRange(&pattern->y0, &pattern->y1, &pattern->spanY, &pattern->invSpanY, -halfY, halfY);
    }
    // The current sub-sample starts at the first one; SuperSamplePixel's loops set both again
    // anyway.
    pattern->jx = pattern->x0;
    pattern->jy = pattern->y0;
}

void SuperSamplePixel(int32_t x, int32_t y, SubPixelOffset base, const PixelJob& pixelJob, SamplerCode code,
                      PixelEvaluation* evaluation) {
    RenderContext* context = pixelJob.context;
    // Cleared before sampling, since SampleQuadCentre can return without writing the colour when a
    // corner cell is missing.
    for (float& c : evaluation->colour) c = 0.0f;
    // An edge sample and the corner samplings take one sample whatever the pixel's flags.
    if (SamplerCodeTakesOneSample(code)) evaluation->flags = 0;

    SamplePattern pattern;
    // Must follow the flag clearing above, because the pattern is built from the flags as they
    // stand now.
    SetSamplePattern(&pattern, evaluation->flags, code);
    // One cache per call: regions are keyed only within this pixel or edge sample, so entries
    // never carry over to another.
    struct JacobianCache cache;
    ClearJacobianCache(&cache);

    SampleSum sum;
    ClearSampleSum(&sum);
    // One scratch cell serves all sub-samples. Each mapping overwrites it, and AccumulateSample
    // receives it right after the sample that filled it.
    RenderCell scratch{};
    // Only SamplerCodeCornerCellsFlagged passes corner flag 1 to the edition's corner sampling.
    const int32_t cornerFlag = code == SamplerCode::SamplerCodeCornerCellsFlagged ? 1 : 0;
    const SampleSetting setting{pixelJob.source, context,        0, pixelJob.blur, &scratch, cornerFlag,
                                pixelJob.job,    pixelJob.source};
    // The counters live in the pattern because SampleWithJacobian reads the current sub-sample
    // from pattern->jx and pattern->jy. The bounds are inclusive, so -20..20 runs 41 times.
    for (pattern.jy = pattern.y0; pattern.jy <= pattern.y1; ++pattern.jy) {
        for (pattern.jx = pattern.x0; pattern.jx <= pattern.x1; ++pattern.jx) {
            // Every enumerator has a case; ToSamplerCode turns raw codes outside -3..3 into
            // SamplerCodeQuadCentreGrid.
            switch (code) {
                case SamplerCode::SamplerCodeCornerCellsFlagged:
                case SamplerCode::SamplerCodeCornerCells:
                    SampleFromCornerCells(x, y, setting, evaluation);
                    break;
                case SamplerCode::SamplerCodeGrid2x2:
                case SamplerCode::SamplerCodeEdgeSample:
                case SamplerCode::SamplerCodeMixedPixel:
                    SampleWithJacobian(x, y, setting, base, &pattern, evaluation, &cache);
                    break;
                case SamplerCode::SamplerCodeQuadCentre:
                case SamplerCode::SamplerCodeQuadCentreGrid:
                    SampleQuadCentre(x, y, setting, evaluation);
                    break;
            }
            // evaluation->colour holds only this sub-sample's colour and is overwritten by the
            // next one, so it is summed here at once. CombineSamples later writes the combined
            // colour back into it.
            AccumulateSample(&sum, x, y, evaluation->colour, context, &scratch);
        }
    }
    CombineSamples(sum, evaluation->colour);
}

void SampleWithJacobian(int32_t x, int32_t y, const SampleSetting& setting, SubPixelOffset base,
                        const SamplePattern* pattern, PixelEvaluation* evaluation, struct JacobianCache* cache) {
    RenderContext* context = &setting.contexts[setting.contextIndex];
    RenderCell* scratch = setting.scratch;
    // The sub-sample's offset from the pattern's centre, -0.5 to 0.5 across the pixel.
    const float sx = static_cast<float>(
        static_cast<double>(static_cast<float>(pattern->jx) * pattern->invSpanX) + base.x - 0.5);
    const float sy = static_cast<float>(
        static_cast<double>(static_cast<float>(pattern->jy) * pattern->invSpanY) + base.y - 0.5);
    // Converts to corner coordinates, in which pixel x spans corners x - 1 to x. A single sample
    // with base 0.5 gives sx = 0 and px = x - 0.5, the pixel centre; jx = 20 of -20..20 gives sx =
    // 0.5 and px = x.
    const float px = static_cast<float>(x + (static_cast<double>(sx) - 0.5));
    const float py = static_cast<float>(y + (static_cast<double>(sy) - 0.5));

    // Maps the sub-position into the scratch cell as a side effect, so it must run before any
    // scratch field is read below. The mapping is built from the job's context 0.
    const Jacobian jacobian =
        JacobianCache(px, py, RegionMappingOf(setting.job->contexts[0], setting.source), setting, cache);

    SamplerState& state = context->samplerState;
    // The sampler state takes the mapped cell's reserved words crosswise (B into A, A into B)
    // before the marker check, so a marker cell sets them too.
    state.cellWordA = scratch->cellReservedB;
    state.cellWordB = scratch->cellReservedA;
    // A marker cell is coloured by its background instead of sampled; JacobianCache has already
    // returned a zero Jacobian for it without touching the cache.
    if (scratch->marker) {
        CellBackgroundColour(scratch, context, evaluation->colour);
        return;
    }
    // Cleared for each footprint sample, so the given derivatives are used rather than the lod
    // stored in the state.
    state.forceIsotropic = 0;
    SampleAnisotropic(MakeSampleFootprint(jacobian.derivatives, scratch->srcU, scratch->srcV, DerivativesGiven),
                      setting.sampleImage, evaluation->colour, setting.blur, &state);
}

Jacobian JacobianCache(float px, float py, const RegionMapping& mapping, const SampleSetting& setting,
                       struct JacobianCache* cache) {
    RenderContext* context = &setting.contexts[setting.contextIndex];
    const ImagePyramid* sampleImage = setting.sampleImage;
    JobRecord* job = setting.job;
    RenderCell* scratch = setting.scratch;
    // Maps the centre into the scratch cell, which is both what the caller reads afterwards and
    // the cell that probe regions are compared against.
    MapCorner(px, py, mapping, context, scratch, job);
    Jacobian jacobian{{0.0f, 0.0f, 0.0f, 0.0f}};
    if (IsMarkerCell(scratch)) return jacobian;

    // key is the truncated integer stored on insertion; keyBeforeTruncation is the value entries
    // are matched against.
    const int32_t key = CornerKey(*scratch);
    const double keyBeforeTruncation = CornerKeyBeforeTruncation(*scratch);
    // Entries fill from the front and are never emptied within a call, so the first empty entry
    // ends the search: no later entry can hold the key. Example: regions A, B, A give a miss into
    // entry 0, a miss into entry 1, then a hit on entry 0.
    for (auto& entry : cache->entries) {
        if (static_cast<double>(static_cast<float>(entry.key)) == keyBeforeTruncation) return entry.jacobian;
        if (entry.key == JacobianCacheEmptyKey) {
            jacobian = MappingJacobian(px, py, mapping, context, sampleImage, job, scratch);
            entry.key = key;
            entry.jacobian = jacobian;
            return jacobian;
        }
    }
    // More regions in this pixel than the cache holds: estimated afresh for every sub-sample.
    return MappingJacobian(px, py, mapping, context, sampleImage, job, scratch);
}

Jacobian MappingJacobian(float px, float py, const RegionMapping& mapping, RenderContext* context,
                         const ImagePyramid* sampleImage, JobRecord* job, const RenderCell* centre) {
    // When no probe set qualified, every source is -1, so each difference is 0 and the Jacobian is
    // zero.
    const NeighbourSources n = NeighbourDifferences(px, py, mapping, context, sampleImage, job, centre);
    // P1 lies one pixel after P3 along x and one pixel after P2 along y.
    return Jacobian{{n.p1u - n.p3u, n.p1v - n.p3v, n.p1u - n.p2u, n.p1v - n.p2v}};
}

NeighbourSources NeighbourDifferences(float px, float py, const RegionMapping& mapping, RenderContext* context,
                                      const ImagePyramid* sampleImage, JobRecord* job, const RenderCell* centre) {
    // The probes get cells of their own: the centre's cell is still to be sampled.
    RenderCell p1{}, p2{}, p3{}, p4{};
    // Each probe is mapped at most once per call, as the mapped flags below ensure. The lambda
    // reports whether the probe's cell shares the centre's region.
    auto mapProbe = [&](float dx, float dy, RenderCell* cell) {
        MapCorner(static_cast<float>(px + static_cast<double>(dx)), static_cast<float>(py + static_cast<double>(dy)),
                  mapping, context, cell, job);
        return SameCornerRegion(*cell, *centre);
    };
    const TapEdgeMode wrap = sampleImage->tapEdgeMode;

    // -1 marks a source that was never set.
    NeighbourSources result{-1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f};
    bool mappedP2 = false, mappedP3 = false;
    bool sameP2 = false, sameP3 = false;

    // P1's set needs P1 plus either P2 or P3. The one not used is estimated as the other's
    // opposite through the centre, since P2 (+0.5, -0.5) reflects to P3 (-0.5, +0.5) and back.
    if (mapProbe(0.5f, 0.5f, &p1)) {
        sameP2 = mapProbe(0.5f, -0.5f, &p2);
        mappedP2 = true;
        if (sameP2) {
            result.p1u = p1.srcU, result.p1v = p1.srcV;
            result.p2u = p2.srcU, result.p2v = p2.srcV;
            // Example under a repeating tap-edge mode: centre u 0.02 and probe u 0.97 give a delta
            // of 0.95, which folds to -0.05, so the reflected u is 0.07. Under clamping the delta
            // stays and u is -0.93.
            ReflectThroughCentre(p2, *centre, wrap, &result.p3u, &result.p3v);
        } else {
            sameP3 = mapProbe(-0.5f, 0.5f, &p3);
            mappedP3 = true;
            if (sameP3) {
                result.p1u = p1.srcU, result.p1v = p1.srcV;
                ReflectThroughCentre(p3, *centre, wrap, &result.p2u, &result.p2v);
                result.p3u = p3.srcU, result.p3v = p3.srcV;
            }
        }
    }

    // A set built on P4 wins over one built on P1.
    if (mapProbe(-0.5f, -0.5f, &p4)) {
        // P2 or P3 may already have been mapped by the P1 branch; the flags reuse their
        // same-region result instead of mapping again.
        if (!mappedP2) {
            sameP2 = mapProbe(0.5f, -0.5f, &p2);
            mappedP2 = true;
        }
        if (sameP2) {
            // P4 (-0.5, -0.5) reflects to P1, so this set overwrites whatever the P1 branch wrote.
            // When neither P2 nor P3 qualifies here, the P1 result stands.
            ReflectThroughCentre(p4, *centre, wrap, &result.p1u, &result.p1v);
            result.p2u = p2.srcU, result.p2v = p2.srcV;
            ReflectThroughCentre(p2, *centre, wrap, &result.p3u, &result.p3v);
        } else {
            if (!mappedP3) {
                sameP3 = mapProbe(-0.5f, 0.5f, &p3);
                mappedP3 = true;
            }
            if (sameP3) {
                ReflectThroughCentre(p4, *centre, wrap, &result.p1u, &result.p1v);
                ReflectThroughCentre(p3, *centre, wrap, &result.p2u, &result.p2v);
                result.p3u = p3.srcU, result.p3v = p3.srcV;
            }
        }
    }
    return result;
}

float WrapDelta(float d, TapEdgeMode wrap) {
    // Only TapEdgeClamp leaves the delta as it is. Example: 0.7 becomes -0.3 and -0.6 becomes 0.4,
    // while exactly 0.5 or -0.5 is kept.
    if (wrap != TapEdgeMode::TapEdgeClamp) {
        if (d > 0.5f) return d - 1.0f;
        if (d < -0.5f) return d + 1.0f;
    }
    return d;
}

float WrapDeltaIfOne(float d, TapEdgeMode wrap) {
    // Used for v in ReflectThroughCentre, where only TapEdgeWrapBoth folds the delta.
    return wrap == TapEdgeMode::TapEdgeWrapBoth ? WrapDelta(d, wrap) : d;
}

void SampleQuadCentre(int32_t x, int32_t y, const SampleSetting& setting, PixelEvaluation* evaluation) {
    RenderContext* context = &setting.contexts[setting.contextIndex];
    const ImagePyramid* sampleImage = setting.sampleImage;
    RenderCell* scratch = setting.scratch;
    // Pixel (x, y) reads its lower-right cell and the cells to its left and above. MapCornerGrid
    // mapped these cells before any pixel was evaluated.
    const RenderCell* br = CellAt(context, x, y);
    const RenderCell* bl = CellAt(context, x - 1, y);
    const RenderCell* tr = CellAt(context, x, y - 1);
    const RenderCell* tl = CellAt(context, x - 1, y - 1);
    if (!br || !bl || !tr || !tl) return;  // the grid covers every corner of the tile's pixels
    *scratch = *br;
    SamplerState& state = context->samplerState;
    state.cellWordA = scratch->cellReservedB;
    state.cellWordB = scratch->cellReservedA;
    if (IsMarkerCell(scratch)) {
        CellBackgroundColour(scratch, context, evaluation->colour);
        return;
    }
    const TapEdgeMode wrap = sampleImage->tapEdgeMode;
    // Midpoints of the left pair and of the right pair, then of those two, give the centre of the
    // four corners under the tap-edge mode; u and v use different midpoint helpers.
    const float v = WrapMidpointSimple(WrapMidpointSimple(bl->srcV, tl->srcV, wrap),
                                       WrapMidpointSimple(tr->srcV, br->srcV, wrap), wrap);
    const float u = WrapMidpoint(WrapMidpoint(bl->srcU, tl->srcU, wrap), WrapMidpoint(tr->srcU, br->srcU, wrap), wrap);
    // In the footprint, bl is one pixel before br along x and tr is one pixel before br along y.
    const CornerSources corners{bl->srcU, bl->srcV, tr->srcU, tr->srcV, br->srcU, br->srcV};
    SampleBoxWithCornerFootprint(corners, u, v, sampleImage, evaluation->colour, setting.blur, &state);
}

void EvaluatePixelAdaptiveSuperSampled(int32_t x, int32_t y, const PixelJob& pixelJob, PixelEvaluation* evaluation) {
    // A pixel with any flag set goes to RenderMixedPixel. Flags 0 take the 2 x 2 footprint grid
    // from the pixel centre base.
    if (evaluation->flags != 0) {
        RenderMixedPixel(x, y, pixelJob, evaluation);
        return;
    }
    SuperSamplePixel(x, y, SubPixelOffset{0.5, 0.5}, pixelJob, SamplerCode::SamplerCodeGrid2x2, evaluation);
}
