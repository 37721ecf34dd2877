#include "engine/EditionSettings.h"

// Edition D bleeds only from pixels at least a tenth opaque.
const double AlphaThresholdBleed = 0.1;
const double AlphaBleedAcceptSum = 0.2;

// The run driver asks for the opacity mask after the fill field.
const bool FillFieldBuildsOpacityMask = false;
