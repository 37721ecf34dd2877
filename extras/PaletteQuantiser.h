// Reduction of one level of an RGBA image to the colours of a colour table: every pixel takes
// the nearest entry, optionally with the quantisation error spread over its neighbours by
// variable-coefficient error diffusion along a serpentine path, and optionally with the
// entry's index stored in its alpha.
#pragma once

#include <cstddef>
#include <cstdint>

struct ImagePyramid;

// One colour of a table; only the high byte of each component is used.
struct ColourSpec {
    int16_t value;  // not read
    uint16_t red;
    uint16_t green;
    uint16_t blue;
};

// The caller's table: a header followed by lastIndex + 1 entries in one block.
struct ColourTable {
    int32_t seed;       // not read
    int16_t flags;      // not read
    int16_t lastIndex;  // entries - 1
    ColourSpec entries[1];
};

// Bytes of a table of `count` entries (at least the header and one entry).
constexpr size_t ColourTableBytes(int32_t count) {
    return offsetof(ColourTable, entries) + sizeof(ColourSpec) * static_cast<size_t>(count > 1 ? count : 1);
}

// The weights of the error sent ahead on the same row, to the pixel below the previous one and
// to the pixel directly below, for one input intensity.
struct DiffusionWeights {
    int32_t ahead;
    int32_t downBehind;
    int32_t down;
};

// Ostromoukhov's variable coefficients (2001) for intensities 0 to 127.
extern const DiffusionWeights DiffusionCoefficients[128];

// The weights for an intensity 0..255: those of 255 - v above 127.
const DiffusionWeights& DiffusionWeightsFor(int32_t intensity);

// Replaces every pixel of a level of a PixelType::PixelTypeRgba8 or PixelType::PixelTypeRgba16 image by the nearest
// entry of the table (the smallest squared distance of the 8-bit colours; of equally near
// entries the first). Rows run left to right and right to left in turn. The alpha becomes the
// entry's index when storeIndexInAlpha is set (its low 8 or 16 bits), else it is kept. The
// level is brought into 0..lastLevel - 1, so the coarsest level is never processed; the other
// levels are left as they are. Nothing happens without image, storage or table, for a table
// without entries, an image of a single level or another pixel type, or when the error line
// cannot be allocated.
void QuantiseToColourTable(ImagePyramid* image, int32_t level, const ColourTable* table, bool storeIndexInAlpha,
                           bool diffuseError);
