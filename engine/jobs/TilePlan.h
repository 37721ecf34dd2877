// Tile plans and job records: how the job runner cuts a region into jobs, and the records
// that travel with each job from the host's thread to its worker and back.
#pragma once

#include <cstdint>

#include "platform/Platform.h"
#include "pluginapi/PluginApi.h"

struct ImagePyramid;
struct RenderContext;
struct RunSettings;

// How a region is cut into jobs. Modes 1, 2 and 7 run their jobs on a single worker.
enum class TilePlanMode : int32_t {
    TilePlanTiles = 0,           // square tiles, row-major
    TilePlanRowsSingle = 1,      // one job per row
    TilePlanNone = 2,            // job count and tile kept from the template
    TilePlanRows = 3,            // one job per row
    TilePlanColumns = 4,         // one job per column
    TilePlanRowBands = 5,        // bands of 64 rows
    TilePlanColumnBands = 6,     // bands of 64 columns
    TilePlanRowBandsSingle = 7,  // bands of 64 rows
};

// The kinds of job a batch runs.
enum class JobKind : int32_t {
    JobKindRender = 2,
    JobKindNone = 999,  // no thread is started for it
    JobKindPyramidReduce = -1000,
    JobKindPyramidReduceFloat = -1001,
    JobKindBoxRows = -1002,
    JobKindBoxColumns = -1003,
    JobKindBoxColumnsAlt = -1004,
    JobKindGaussianRows = -1005,
    JobKindGaussianColumns = -1006,
    JobKindRankEqualise = -1010,
};

// The checked conversions of a raw code (a caller's int, a test's table) into a kind or a
// plan mode: false, with the output untouched, for a code that names none.
bool ToJobKind(int32_t code, JobKind& kind);
bool ToTilePlanMode(int32_t code, TilePlanMode& mode);

// Whether a batch planned in this mode runs on a single worker (rows or bands of rows that
// must go in order, or a job count kept from the template); the parallel and the serial
// runner both ask it.
bool UsesOneWorker(TilePlanMode mode);

constexpr int32_t TilePlanTileSize = 128;
constexpr int32_t TilePlanBandSize = 64;

// The caller's parameters of a batch, copied into every job record.
struct JobParams {
    ImagePyramid* image;        // image of a level reduction
    int32_t level;              // a level job reduces `level` into `level` + 1; -1 otherwise
    VRect region;               // job region of the special kinds; line jobs take their segment from it
    ImagePyramid* filterImage;  // image of a line filter or rank job
    ImagePyramid* destImage;    // destination of a rank job
    int32_t lineMode;           // mode of the box filters' line buffer
    int32_t filterLevel;        // level of a line filter or rank job
    int32_t radiusBefore;       // box-filter radii before and after the centre
    int32_t radiusAfter;
    int32_t rankRadius;
    float sigma;                // width of the recursive Gaussian
    void* callerArgument;       // the preview buffer of a preview run; null in a host run
    const RunSettings* run;     // the run a render batch belongs to; null for the other kinds
};

// The cutting of a region into jobs; each job record holds a copy with its own tile.
struct TilePlan {
    int32_t width;        // size of the region
    int32_t height;
    int32_t tilesAcross;  // tiles (or bands) per row of tiles; 1 for row and row-band plans
    int32_t jobCount;
    int32_t jobIndex;     // the job this copy belongs to; 0 in the template
    int32_t cellStride;   // render-cell grid of the job: tile width + 2 (-1 until the grid is made)
    int32_t cellRows;     // tile height + 2
    TilePlanMode planMode;
    VRect region;         // absolute coordinates
    VRect jobTile;        // relative to the region's top-left corner; all -1 in a fresh plan
    int32_t tileSize;
};

// The host's buffers of one tile, filled by the shell from the host's record just before the
// tile is written, so that the pixel loop reads no host field.
struct PixelFormat {
    uint8_t editable;             // the layer's transparency can be edited
    int16_t planes;
    int16_t inHiPlane;
    int16_t inLoPlane;
    void* inData;
    void* outData;
    int16_t inLayerPlanes;        // index of the transparency sample in an input and an output pixel
    int32_t inRowBytes;
    int32_t outRowBytes;
    uint8_t fewerThanThreePlanes;
    uint8_t eightBit;
    uint8_t hasMask;
    uint8_t sixteenBit;
    uint8_t thirtyTwoBit;
    uint8_t floatOutput;          // colours are stored as floats, uncapped above 1.0
    VRect outRect;
    void* maskData;
    int32_t maskRowBytes;
    uint32_t hostSignature;
    int16_t outPixelStride;       // samples per output pixel
    int32_t alphaFullScale;       // 255, 32768 or 1
    float colourScale;            // 255.0, 32768.0 or 1.0
    float invAlphaFullScale;
    float invColourScale;
};

// One per batch; every job record carries a copy.
struct JobTemplate {
    TilePlan plan;
    PixelFormat pixelFormat;
};

// Set by a job that could not allocate its working memory; the host's thread then ends the
// batch as a failure.
constexpr int32_t JobStatusNoMemory = -3;

// One job, from its start on the host's thread to its handling there after it finished.
struct JobRecord {
    JobKind kind;
    int32_t status;             // -1 while being started, 0 once started, -2 when the start signal failed,
                                // JobStatusNoMemory when the job could not get its working memory
    JobTemplate jobTemplate;    // the batch's template with this job's index, tile and cell-grid size
    PlatformEvent startEvent;   // the slot's events, owned by the batch
    PlatformEvent doneEvent;
    ImagePyramid* source;       // the run's source image
    RenderContext* contexts;    // the job's render contexts
    int32_t contextCount;
    JobParams params;
};

// Parameters with their defaults: no image, level -1, an empty region, line mode 1, sigma 1,
// no run.
void InitJobParams(JobParams* params, void* argument);

void InitTilePlan(TilePlan* plan, const VRect& region, TilePlanMode planMode);
void BuildTilePlan(TilePlan* plan, const VRect& region, TilePlanMode planMode);
// Sets the plan's job tile from its job index.
void ComputeJobTile(TilePlan* plan);

int32_t TileCount(int32_t width, int32_t height, int32_t tileSize);
int32_t CeilDiv(int32_t a, int32_t b);
// Size of tile i along an axis of n pixels cut by t: t, the last tile takes the rest.
int32_t TileExtent(int32_t i, int32_t n, int32_t t);

void InitJobRecord(JobRecord* record, JobKind kind, int32_t contextCount, const JobParams& params);
// Frees the job's cell grids, its context array and the record itself.
void FreeJob(JobRecord* record);
