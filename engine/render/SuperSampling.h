// Supersampling: the fallback of the pixel evaluation for pixels whose corners disagree in a
// way no straight edge explains, and the sampler of an edge pixel's two single samples.
//
// A supersampled pixel is sampled on a grid of sub-positions. Each sub-position is mapped
// through the edition's corner mapping on its own and sampled with a footprint taken from the
// mapping's local Jacobian, estimated by finite differences of half-pixel neighbours that lie
// in the same region as the sub-position. A small cache keeps one Jacobian per region for the
// length of one pixel (or one edge sample), so each region pays for the estimate once.
//
// Runs on the render workers, on the job's own context and on records its caller provides.
#pragma once

#include <cstdint>

#include "engine/render/PixelEvaluation.h"

struct RegionMapping;
enum class TapEdgeMode : int32_t;  // engine/pyramid/ImagePyramid.h

// Which sampler SuperSamplePixel uses.
enum class SamplerCode : int32_t {
    SamplerCodeCornerCellsFlagged = -3,  // the edition's corner sampling, corner flag 1
    SamplerCodeGrid2x2 = -2,             // footprint samples on a 2 x 2 grid; keeps the flags
    SamplerCodeEdgeSample = -1,          // one footprint sample at the base offset
    SamplerCodeMixedPixel = 0,           // footprint samples chosen by the flags; keeps the flags
    SamplerCodeCornerCells = 1,          // the edition's corner sampling, corner flag 0
    SamplerCodeQuadCentre = 2,           // one nearest texel at the centre of the corners' sources
    SamplerCodeQuadCentreGrid = 3,       // those texels on the grid the flags choose; keeps the flags
};

// A raw code as the sampler it acts as: codes -3 to 3 keep their number, every other code takes
// the nearest texels on the flags' grid (SamplerCodeQuadCentreGrid).
SamplerCode ToSamplerCode(int32_t code);
// True for the codes that clear the pixel's flags first, and so take a single sample.
bool SamplerCodeTakesOneSample(SamplerCode code);

// The sub-sample grid of one pixel: columns x0..x1 and rows y0..y1, both inclusive, spread
// over one pixel around the base offset.
struct SamplePattern {
    int32_t x0, x1;
    int32_t y0, y1;
    float invSpanX, invSpanY;  // 1 / (x1 - x0) and 1 / (y1 - y0); 0 for a single column or row
    float spanX, spanY;
    int32_t jx, jy;            // the current sub-sample
};

// The mapping's derivatives per destination pixel in normalised source units, in the order
// the footprint sampler takes them: du/dx, dv/dx, du/dy, dv/dy.
struct Jacobian {
    float derivatives[4];
};

// The source positions of the neighbour probes P1, P2 and P3 (each mapped, or estimated by
// reflecting the opposite probe through the centre); all -1 when no probe set qualified.
struct NeighbourSources {
    float p2u, p2v;
    float p3u, p3v;
    float p1u, p1v;
};

constexpr int32_t JacobianCacheEntries = 4;
constexpr int32_t JacobianCacheEmptyKey = -99999;

// One Jacobian per region (corner key) of one pixel; regions beyond the fourth are not kept.
// The lookup below shares the cache's name, so the record is named `struct JacobianCache`
// where both are in view.
struct JacobianCache {
    struct Entry {
        int32_t key;  // JacobianCacheEmptyKey while empty
        Jacobian jacobian;
    } entries[JacobianCacheEntries];
};

void ClearJacobianCache(struct JacobianCache* cache);

// Fills the evaluation's colour from samples of pixel (x, y) around the base offset: the pixel
// centre (0.5, 0.5) for supersampling, a corner or edge midpoint for an edge sample. Codes -3,
// -1, 1 and 2 clear the evaluation's flags first, so they take a single sample.
void SuperSamplePixel(int32_t x, int32_t y, SubPixelOffset base, const PixelJob& pixelJob, SamplerCode code,
                      PixelEvaluation* evaluation);

// The grid for a pixel's flags: 1 sample for none, 41 across the pixel along x for 1, along y
// for 2, 7 x 7 for both; 2 x 2 for sampler code -2 whatever the flags.
void SetSamplePattern(SamplePattern* pattern, int32_t flags, SamplerCode code);

// The pattern's current sub-sample into the evaluation's colour: mapped on its own, sampled
// with the footprint of its region's Jacobian. The setting's scratch cell receives the mapped
// sub-position.
void SampleWithJacobian(int32_t x, int32_t y, const SampleSetting& setting, SubPixelOffset base,
                        const SamplePattern* pattern, PixelEvaluation* evaluation, struct JacobianCache* cache);

// Maps (px, py) through the region mapping into the setting's scratch cell and returns the
// Jacobian of its region: from the cache when the region has been seen in this pixel, else
// estimated (and kept while the cache has room). A marker cell gets a zero Jacobian.
Jacobian JacobianCache(float px, float py, const RegionMapping& mapping, const SampleSetting& setting,
                       struct JacobianCache* cache);

// The Jacobian at (px, py), whose mapped cell is `centre`, from its half-pixel neighbours;
// zero when no set of neighbours shares the centre's region.
Jacobian MappingJacobian(float px, float py, const RegionMapping& mapping, RenderContext* context,
                         const ImagePyramid* sampleImage, JobRecord* job, const RenderCell* centre);

// Maps the probes P1 = (+0.5, +0.5), P2 = (+0.5, -0.5), P3 = (-0.5, +0.5) and P4 = (-0.5, -0.5)
// around (px, py) as far as needed and gives the sources of P1, P2 and P3 from a set of probes
// in the centre's region; a set built on P4 wins over one built on P1.
NeighbourSources NeighbourDifferences(float px, float py, const RegionMapping& mapping, RenderContext* context,
                                      const ImagePyramid* sampleImage, JobRecord* job, const RenderCell* centre);

// A coordinate difference folded into [-0.5, 0.5] under the sample image's tap-edge mode: any
// mode but clamping folds it (WrapDelta), or only wrapping both ways does (WrapDeltaIfOne).
float WrapDelta(float d, TapEdgeMode wrap);
float WrapDeltaIfOne(float d, TapEdgeMode wrap);

// The nearest texel, of the level the corners' footprint selects, at the centre of the four
// corners' sources.
void SampleQuadCentre(int32_t x, int32_t y, const SampleSetting& setting, PixelEvaluation* evaluation);

// The adaptive evaluation's supersampling variant, which the renderer does not use: a pixel
// whose corners agree takes a 2 x 2 grid of footprint samples instead of the centre check and
// the corner sample. The evaluation must hold the pixel's corners (EvaluatePixel's set-up).
void EvaluatePixelAdaptiveSuperSampled(int32_t x, int32_t y, const PixelJob& pixelJob, PixelEvaluation* evaluation);
