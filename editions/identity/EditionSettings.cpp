#include "engine/EditionSettings.h"

// About 1/63 and 2/63: 8-bit alphas 0 to 4 and 16-bit alphas 0 to 520 count as transparent.
const double AlphaThresholdBleed = 0.0158730159;
const double AlphaBleedAcceptSum = 0.0317460318;

// The run driver asks for the opacity mask after the fill field.
const bool FillFieldBuildsOpacityMask = false;
