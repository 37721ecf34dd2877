// Edition D's march along the direction field to the opaque region, for one start or for many
// side by side. A march is a chain of steps each of which waits for the one before (the next
// position reads the field at the last), so one march keeps a processor mostly waiting; many
// marches interleaved keep it busy. Every march gives exactly what MarchToOpaque gives: the
// same reads, the same float steps in the same order, the same end and step count.
#pragma once

#include <cstdint>

#include "engine/pyramid/LevelReader.h"

struct ImagePyramid;

// What a march reads, taken once for many marches: the field's two planes and the opacity
// mask, level 0, and the step limit.
struct MarchField {
    FloatLevelReader readX{nullptr, 0};
    FloatLevelReader readY{nullptr, 0};
    MaskReader mask{nullptr, 0};
    int32_t limit = 0;      // steps at most
    float maskMaxX = 0.0f;  // the mask's last column and row, as floats
    float maskMaxY = 0.0f;
    float tapLimitX = 0.0f;  // a tap position below these (and not negative) has its four taps
    float tapLimitY = 0.0f;  // inside both planes; 0 when the planes differ in shape
    // The planes' level 0, which share their tiling, and the mask's when it is one byte a pixel
    // (else null: read through its reader).
    const TileEntry* tilesX = nullptr;
    const TileEntry* tilesY = nullptr;
    int32_t tilesPerRow = 0;
    const TileEntry* maskTiles = nullptr;
    int32_t maskTilesPerRow = 0;
    // The planes' level 0 and the mask's each in one block, its tiles one after another, so
    // that a pixel's place follows from its position alone: the eight-lane march reads them
    // so. Null when any of them is stored otherwise.
    const float* blockX = nullptr;
    const float* blockY = nullptr;
    int32_t planeRows = 0;  // stored rows and tiles across of the planes' level 0
    int32_t planeTilesAcross = 0;
    const uint8_t* maskBlock = nullptr;
    int32_t maskRows = 0;
    int32_t maskTilesAcross = 0;
    int32_t maskSetFrom = 0;  // the least stored mask byte that reads as set
};

// Readies the field for marches; false (no march moves) when a plane or the mask is missing.
bool PrepareMarchField(MarchField* field, const ImagePyramid* fieldX, const ImagePyramid* fieldY,
                       const ImagePyramid* mask);

// The march from layer position (x, y): its end and its step count.
int32_t MarchOne(const MarchField& field, float x, float y, float* endX, float* endY);

// The marches from (xs[i], ys[i]), i < count, each exactly as MarchOne makes it; steps may be
// null. Eight or sixteen marches go in the lanes of one vector register where the processor
// has them and the field allows.
void MarchMany(const MarchField& field, const float* xs, const float* ys, int32_t count, float* endX, float* endY,
               int32_t* steps);

// Test seam: the most lanes of a vector register MarchMany may step marches in, below what the
// processor has: 16 (the default), 8, or 1, which keeps it to one march at a time in each of
// its lanes, as on a processor without vector lanes.
void WidestMarchLanes(int32_t lanes);
