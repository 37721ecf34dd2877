#include "extras/BitmapRows.h"

#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/PixelAccess.h"
#include "engine/pyramid/PyramidBuild.h"
#include "shell/JobHostServices.h"

namespace {

constexpr uint64_t Largest32 = 0xFFFFFFFFu;

bool HoldsRgba8(const ImagePyramid* image) {
    return image && image->tileTable && image->pixelType == PixelType::PixelTypeRgba8;
}

}  // namespace

bool Bgr32Layout(uint32_t width, uint32_t height, uint32_t* stride, uint32_t* size) {
    const uint64_t rowBytes = uint64_t{width} * 4;
    if (rowBytes > Largest32) return false;
    const uint64_t total = rowBytes * height;
    if (total > Largest32) return false;
    *stride = static_cast<uint32_t>(rowBytes);
    *size = static_cast<uint32_t>(total);
    return true;
}

bool ComputeBgr24Layout(int32_t width, int32_t height, Bgr24Layout* layout) {
    if (width < 0) return false;
    const uint64_t rowBytes = uint64_t{3} * static_cast<uint32_t>(width);
    const uint64_t padding = (4 - rowBytes % 4) % 4;
    const uint64_t stride = rowBytes + padding;
    const uint64_t rows = height < 0 ? uint64_t{0} - static_cast<int64_t>(height) : static_cast<uint64_t>(height);
    const uint64_t total = stride * rows;
    if (stride > Largest32 || total > Largest32) return false;
    *layout = {static_cast<uint32_t>(stride), static_cast<uint32_t>(padding), static_cast<uint32_t>(total)};
    return true;
}

void Bgrx32ToPyramid(const uint8_t* rows, ImagePyramid* image) {
    if (!rows || !HoldsRgba8(image)) return;
    const int32_t width = image->levelWidth[0];
    const int32_t height = image->levelHeight[0];
    const uint8_t* pixel = rows;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x, pixel += 4) {
            SetTexelRgba8(x, y, image, 0, pixel[2], pixel[1], pixel[0], 255);
        }
    }
    BuildPyramid(image, ShellJobHost());
}

void PyramidToBgr24(const ImagePyramid* image, int32_t level, uint8_t* rows, int32_t rowPadding) {
    if (!rows || !HoldsRgba8(image) || level < 0 || level > image->lastLevel) return;
    const int32_t width = image->levelWidth[level];
    const int32_t height = image->levelHeight[level];
    uint8_t* out = rows;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x, out += 3) {
            int32_t red, green, blue, alpha;
            GetTexelRgba8(x, y, image, level, &red, &green, &blue, &alpha);
            out[0] = static_cast<uint8_t>(blue);
            out[1] = static_cast<uint8_t>(green);
            out[2] = static_cast<uint8_t>(red);
        }
        out += rowPadding;  // the padding is left as the caller has it
    }
}
