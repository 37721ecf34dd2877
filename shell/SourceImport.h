// The source import: the layer requested from the host one 512 x 512 tile at a time,
// converted into level 0 of the run's source pyramid as RGBA, and the pyramid's coarser
// levels built from it. Host's thread only.
#pragma once

#include <cstdint>

#include "pluginapi/PluginApi.h"

enum class PixelType : int32_t;
struct ImagePyramid;
struct PluginData;

// The source image of the run, held in place in the PluginData block.
// Pixel type for the host's depth: float, 16-bit or 8-bit RGBA.
PixelType SourcePixelType();
bool InitSourcePyramid(int32_t width, int32_t height, PluginData* data);
// The source image of the current PluginData block (null without one).
ImagePyramid* SourcePyramid();

// Makes the source image of the stored filter rectangle's size and loads the layer into it,
// unless this start has loaded it already. A source image that cannot be allocated ends the
// run with ResultSourceImageFailed.
void EnsureSourceLoaded(PluginData* data);
// The tiles, then the levels built from them.
void LoadSource(PluginData* data);
// The tile loop; false when the host failed a request (its error is in the result word).
bool LoadSourceTiles(ImagePyramid* image);
// Asks the host for one region (relative to the filter rectangle) of all planes, as input
// and output, and as mask when the layer has one; it arrives with the next advanceState.
void RequestRegion(const VRect& rect);
// The host's out (mask) rectangle: the one pixel at the filter rectangle's top-left corner.
void MinimiseOutRect();
void MinimiseMaskRect();
// Converts the host's input buffer into one level-0 tile.
void ImportBlock(ImagePyramid* image, int32_t tileIndex);
