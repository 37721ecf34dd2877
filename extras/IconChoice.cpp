#include "extras/IconChoice.h"

#include "shell/AboutBox.h"

bool ChooseIconForRect(const PlatformRect& rect, int smallId, int largeId, int* id) {
    // An empty rectangle would make the ratios infinite or negative.
    if (int64_t{rect.right} - rect.left <= 0 || int64_t{rect.bottom} - rect.top <= 0) return false;
    *id = ChooseBitmapForWidth(rect, smallId, largeId, true);
    return true;
}
