#include "editions/e/LayerOpacity.h"

#include "editions/e/FillAnalysis.h"
#include "engine/jobs/BandWorkers.h"
#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/PixelAccess.h"
#include "platform/MemoryRoutines.h"

bool IsOpaquePixel(const ImagePyramid* source, int32_t x, int32_t y, int32_t level) {
    float colour[4];
    GetPixelRGBA(x, y, source, level, colour);
    return static_cast<double>(colour[3]) > AlphaThresholdOpaque;
}

LayerOpacity ReadLayerOpacity(const ImagePyramid* source, int32_t level) {
    LayerOpacity o{source, level, source->levelWidth[level], source->levelHeight[level], nullptr};
    const size_t width = static_cast<size_t>(o.width);
    o.opaque = static_cast<uint8_t*>(AllocPlain(width * static_cast<size_t>(o.height)));
    if (!o.opaque) return o;
    auto rows = [&](int32_t begin, int32_t end) {
        for (int32_t y = begin; y < end; ++y) {
            uint8_t* row = o.opaque + static_cast<size_t>(y) * width;
            for (int32_t x = 0; x < o.width; ++x) row[x] = IsOpaquePixel(source, x, y, level) ? 1 : 0;
        }
    };
    RunRowBandsOnce(0, o.height, o.width, rows);
    return o;
}

void FreeLayerOpacity(LayerOpacity* opacity) { FreeAndClear(&opacity->opaque); }
