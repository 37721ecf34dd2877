// The points where an edition's fill method plugs into the fill preparation. Each module is
// built with exactly one implementation of each, from its edition's folder.
#pragma once

struct ImagePyramid;
struct PluginData;

// Analyses the layer and puts the edition's fill images into the ParameterBlock's slots.
void BuildFillField(ImagePyramid* source);
// A new opacity mask of the layer, or null; the preparation stores it in the opacityMask slot.
ImagePyramid* BuildOpacityMask(ImagePyramid* source);
// Frees the edition's fill images and clears their slots.
void ReleaseFillImages(PluginData* data);
