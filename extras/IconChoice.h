// Which of the module's two icons suits a rectangle: the rule the About box uses for its
// pictures, with the large icon taken to be twice the small one.
#pragma once

#include "platform/Platform.h"

// The icon to draw into rect: smallId when largeId < 1 or equals smallId; otherwise the one
// whose width is nearer the rectangle's (a tie takes the large one). False when the
// rectangle has no width or no height: nothing is to be drawn.
bool ChooseIconForRect(const PlatformRect& rect, int smallId, int largeId, int* id);
