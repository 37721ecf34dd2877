// Pixel evaluation: the colour of one pixel of a render tile from its four corner cells.
//
// Where all four corners belong to the same region of the edition's mapping (equal corner
// keys) and the pixel's centre does too, the pixel takes one sample through the edition's
// corner sampling. A pixel cut by one straight boundary is the coverage-weighted mix of one
// sample from each side, the boundary found by bisection with extra mappings. Any other
// pattern, and any failed boundary search, is supersampled.
//
// Sub-pixel offsets are measured from the pixel's top-left corner: (0, 0) is TL, (1, 0) TR,
// (0, 1) BL, (1, 1) BR; offset (ox, oy) of pixel (x, y) lies at (x - 1 + ox, y - 1 + oy) in
// corner coordinates.
//
// Runs on the render workers and writes only the job's own records.
#pragma once

#include <cstdint>

struct ImagePyramid;
struct JobRecord;
struct RenderCell;
struct RenderContext;

// The blur the renderer hands to every sampler: it narrows footprints by 1 - 0.3 / 2.
constexpr float RenderBlur = 0.3f;

// How EvaluatePixel takes a pixel. The renderer always uses the adaptive strategy.
enum class EvaluationStrategy : int32_t {
    EvaluationNone = 0,             // no sample: transparent black; what every unlisted code does
    EvaluationQuadCentre = 1,       // one nearest-texel sample at the centre of the corners' sources
    EvaluationCornerCells = 2,      // one sample through the edition's corner sampling
    EvaluationAdaptive = 3,         // the renderer's: corner sampling, edges, supersampling
    EvaluationCornerCellsSuper = 5, // the supersampler with the edition's corner sampling
};

// A raw code as the strategy it acts as: a listed code keeps its number, any other takes no
// sample (EvaluationNone).
EvaluationStrategy ToEvaluationStrategy(int32_t code);

// Which corner pairs of a pixel differ.
enum : int32_t {
    PixelFlagLeftRight = 1,  // TL vs TR, or BL vs BR
    PixelFlagUpperLower = 2, // TL vs BL, or TR vs BR
};

// The pattern of a pixel's corner keys.
enum class CornerClass : int32_t {
    CornerClassUniform = 0,       // all four equal
    CornerClassAcross = 1,        // a boundary from left to right: top pair vs bottom pair
    CornerClassDown = 2,          // a boundary from top to bottom: left pair vs right pair
    CornerClassTopLeft = 3,       // one corner cut off
    CornerClassTopRight = 4,
    CornerClassBottomLeft = 5,
    CornerClassBottomRight = 6,
    CornerClassIrregular = 7,     // three or four regions, or diagonal pairs
};

// The working record of one pixel; the result is left in colour.
struct PixelEvaluation {
    int32_t flags;        // PixelFlag bits; 3 when the centre's region differs from the corners'
    CornerClass cornerClass;
    int32_t keyBR, keyBL, keyTR, keyTL;
    int32_t kindBR, kindBL, kindTR, kindTL;
    int32_t stateBR, stateBL, stateTR, stateTL;
    int32_t outsideBR, outsideBL, outsideTR, outsideTL;
    float colour[4];      // red, green, blue, alpha; 1.0 = full scale
};

// A sub-pixel offset from the pixel's top-left corner.
struct SubPixelOffset {
    double x;
    double y;
};

// The render job a pixel is taken in, as the pixel's routines read it: the job's render
// context, the source image its corners are mapped onto, the job, and the blur every sampler
// is handed. The renderer builds it once per job.
struct PixelJob {
    float blur;
    RenderContext* context;
    const ImagePyramid* source;
    JobRecord* job;
};

// How the samples of one pixel are taken: from which image, in which of the job's render
// contexts, with what blur, into which scratch cell (it receives each sample's mapped cell),
// with which corner flag; and, for sub-samples mapped on their own, the job and the image
// their positions are mapped onto.
struct SampleSetting {
    const ImagePyramid* sampleImage;
    RenderContext* contexts;
    int32_t contextIndex;
    float blur;
    RenderCell* scratch;
    int32_t cornerFlag;
    JobRecord* job;
    const ImagePyramid* source;
};

// One boundary search of an edge pixel: the segment from offset a to offset b and the keys of
// the two corners it joins.
struct BoundarySearch {
    SubPixelOffset a, b;
    int32_t keyA, keyB;
};

// Samples of one pixel, combined premultiplied by alpha.
struct SampleSum {
    float r, g, b, a;  // red, green and blue times alpha, and alpha
    int32_t count;
};

// The renderer's entry: EvaluatePixel.
void RenderPixel(const PixelJob& pixelJob, int32_t x, int32_t y, EvaluationStrategy strategy,
                 PixelEvaluation* evaluation);
void EvaluatePixel(const PixelJob& pixelJob, int32_t x, int32_t y, EvaluationStrategy strategy,
                   PixelEvaluation* evaluation);
void EvaluatePixelAdaptive(int32_t x, int32_t y, const PixelJob& pixelJob, PixelEvaluation* evaluation);
CornerClass ClassifyCornerKeys(const PixelEvaluation* evaluation);
void RenderMixedPixel(int32_t x, int32_t y, const PixelJob& pixelJob, PixelEvaluation* evaluation);
// The two-sample rendering of a pixel cut by one straight boundary (classes 1 to 6); false
// when a boundary search fails, before any sample is taken.
bool RenderEdgePixel(int32_t x, int32_t y, const PixelJob& pixelJob, PixelEvaluation* evaluation);
// Where the region changes on the search's segment from offset a to offset b, by six
// bisections: t is the last midpoint, an odd multiple of 1/64, measured from a. False when an
// endpoint or a midpoint maps to a region that is neither keyA's nor keyB's.
bool LocateCornerBoundary(int32_t x, int32_t y, const BoundarySearch& search, const PixelJob& pixelJob, float* t);
SubPixelOffset Lerp2(double t, SubPixelOffset a, SubPixelOffset b);
// c1 and c2 mixed by c2's share s of the pixel: colours by their share of opaque coverage,
// alpha linearly.
void MixColoursByAlpha(const float c1[4], const float c2[4], float s, float out[4]);

// Maps a position in corner coordinates through the edition's corner mapping with the
// sampling factor and region offsets of the job's first render context.
void MapPositionForJob(float px, float py, const PixelJob& pixelJob, RenderCell* cell);
// The same for a sub-pixel offset of pixel (x, y).
void MapSubPixel(int32_t x, int32_t y, SubPixelOffset offset, const PixelJob& pixelJob, RenderCell* cell);

// The rule every sample of a pixel goes through: the edition's AdjustSampleColour, then the
// premultiplied sum.
void ClearSampleSum(SampleSum* sum);
void AccumulateSample(SampleSum* sum, int32_t x, int32_t y, float colour[4], RenderContext* context,
                      RenderCell* sampleCell);
// Colours divided by the summed alpha, alpha by the count; where the summed alpha is not
// positive, the sums themselves.
void CombineSamples(const SampleSum& sum, float colour[4]);
