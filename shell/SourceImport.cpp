#include "shell/SourceImport.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/PyramidBuild.h"
#include "shell/HostRecordAccess.h"
#include "shell/JobHostServices.h"
#include "shell/ModuleGlobals.h"
#include "shell/RunState.h"

namespace {

// Where the colour and transparency of a pixel sit among the host's samples.
struct HostPixelLayout {
    int32_t samples;  // samples per pixel
    int32_t red, green, blue;
    int32_t alpha;    // -1: the transparency cannot be edited, alpha is full scale
    int32_t pixels;   // pixels a host row holds, at most one tile row
};

// A source pixel as its type lays it out: one packed word for 8-bit RGBA, four channels in
// order for the wider types. Where the host has no alpha it is the type's full scale.
template <typename Traits>
struct SourceLayout {
    static_assert(Traits::channelCount == 4, "source images are RGBA");
    using Sample = typename Traits::Channel;
    static constexpr Sample FullAlpha = static_cast<Sample>(Traits::fullScale);
    static constexpr size_t PixelBytes = static_cast<size_t>(Traits::bytesPerPixel);
    static void Store(uint8_t* dst, Sample r, Sample g, Sample b, Sample a) {
        if constexpr (Traits::type == PixelType::PixelTypeRgba8) {
            const uint32_t word = PackRgba8(r, g, b, a);
            std::memcpy(dst, &word, sizeof word);
        } else {
            const Sample pixel[4] = {r, g, b, a};
            std::memcpy(dst, pixel, sizeof pixel);
        }
    }
};

template <typename Layout>
void ConvertTile(const TileEntry& tile, const uint8_t* in, int32_t inRowBytes, const HostPixelLayout& host) {
    using Sample = typename Layout::Sample;
    const size_t hostPixelBytes = static_cast<size_t>(host.samples) * sizeof(Sample);
    for (int32_t r = 0; r < tile.rows; ++r) {
        const uint8_t* row = in + static_cast<ptrdiff_t>(r) * inRowBytes;
        uint8_t* dst = static_cast<uint8_t*>(tile.data) + static_cast<size_t>(r) * PyramidTileSize * Layout::PixelBytes;
        for (int32_t x = 0; x < PyramidTileSize; ++x, dst += Layout::PixelBytes) {
            const uint8_t* p = row + static_cast<size_t>(std::min(x, host.pixels - 1)) * hostPixelBytes;
            auto sample = [p](int32_t i) {
                Sample v;
                std::memcpy(&v, p + static_cast<size_t>(i) * sizeof(Sample), sizeof v);
                return v;
            };
            const Sample alpha = host.alpha >= 0 ? sample(host.alpha) : Layout::FullAlpha;
            Layout::Store(dst, sample(host.red), sample(host.green), sample(host.blue), alpha);
        }
    }
}

}  // namespace

PixelType SourcePixelType() {
    if (Is32BitImage()) return PixelType::PixelTypeRgbaFloat;
    if (Is16BitImage()) return PixelType::PixelTypeRgba16;
    return PixelType::PixelTypeRgba8;
}

bool InitSourcePyramid(int32_t width, int32_t height, PluginData* data) {
    return InitImagePyramid(&data->sourceImage, width, height, SourcePixelType(), TapEdgeMode::TapEdgeClamp, false);
}

ImagePyramid* SourcePyramid() { return pluginData ? &pluginData->sourceImage : nullptr; }

void EnsureSourceLoaded(PluginData* data) {
    if (parameterBlock->sourceLoaded) return;
    // The rectangle stored at prepare fixes the size, whatever the host's record says now.
    const VRect& f = data->storedFilterRect;
    if (!InitSourcePyramid(f.right - f.left, f.bottom - f.top, data)) {
        SetFailure(ResultSourceImageFailed, StepCodeSourceAlloc);
        return;
    }
    data->maskWanted = 1;
    LoadSource(data);
}

void LoadSource(PluginData* data) {
    if (!LoadSourceTiles(&data->sourceImage)) return;
    BuildPyramid(&data->sourceImage, ShellJobHost());
    parameterBlock->sourceLoaded = 1;
}

bool LoadSourceTiles(ImagePyramid* image) {
    SavedHostState saved;
    SaveHostState(&saved);
    parameterBlock->regionOffsetX = 0;
    parameterBlock->regionOffsetY = 0;
    SetWorkingSize(pluginData, HostFilterRect(), 1);

    for (int32_t tile = image->firstTile[0]; tile <= image->lastTile[0]; ++tile) {
        // Always 512 pixels wide, also where the tile reaches past the layer: the host fills
        // the excess by repeating the edge pixels.
        RequestRegion(TileRect(image, tile));
        // The host need not prepare output or mask data for a read.
        MinimiseOutRect();
        MinimiseMaskRect();
        AdvanceHostState();
        if (GetResult() != noErr) {
            failedStep = StepCodeHostReadFailed;  // the host's error stays the result
            return false;
        }
        ImportBlock(image, tile);
    }
    image->buildState = PyramidState::PyramidStateLoaded;
    RestoreHostState(saved);
    return true;
}

void RequestRegion(const VRect& rect) {
    const int32_t s = parameterBlock->samplingFactor;
    const int32_t divisor = s >= 1 ? s : 1;  // a factor below 1 would divide by zero
    const VPoint floatCoord = HostFloatCoord();
    VRect r;
    // Each quotient truncates toward zero on its own.
    OffsetVRect(&r, rect, floatCoord.h / divisor, floatCoord.v / divisor);
    OffsetVRect(&r, r, parameterBlock->regionOffsetX / divisor, parameterBlock->regionOffsetY / divisor);
    SetHostInRect(r);
    SetHostOutRect(r);
    if (HasMask()) SetHostMaskRect(r);
    RequestAllPlanes(s, -1);  // padding -1: the host repeats the edge pixels beyond the layer
    ClearDummyPlanes();
    SetAutoMask(0);
}

void MinimiseOutRect() {
    const VRect f = HostFilterRect();
    SetHostOutRect(VRect{f.top, f.left, f.top + 1, f.left + 1});
}

void MinimiseMaskRect() {
    const VRect f = HostFilterRect();
    SetHostMaskRect(VRect{f.top, f.left, f.top + 1, f.left + 1});
}

void ImportBlock(ImagePyramid* image, int32_t tileIndex) {
    const PixelType type = image->pixelType;
    const bool depthMatches = (type == PixelType::PixelTypeRgba8 && Is8BitImage()) ||
                              (type == PixelType::PixelTypeRgba16 && Is16BitImage()) ||
                              (type == PixelType::PixelTypeRgbaFloat && Is32BitImage());
    if (!depthMatches || !image->tileTable) return;
    const TileEntry& tile = image->tileTable[tileIndex];
    const auto* in = static_cast<const uint8_t*>(GetInData());
    if (!tile.data || !in) return;

    HostPixelLayout host{};
    host.samples = GetInHiPlane() - GetInLoPlane() + 1;
    if (host.samples < 1) return;
    // Sample indices stay inside the pixel, and pixels inside the row the host delivered.
    auto index = [&host](int32_t i) { return std::min(std::max(i, 0), host.samples - 1); };
    const bool gray = HasFewerThanThreePlanes();
    host.red = 0;
    host.green = index(gray ? 0 : 1);
    host.blue = index(gray ? 0 : 2);
    host.alpha = IsTransparencyEditable() ? index(GetInLayerPlanes()) : -1;
    const int32_t rowBytes = GetInRowBytes();
    const int64_t hostPixelBytes = int64_t{host.samples} * BytesPerChannel(type);
    host.pixels = PyramidTileSize;
    if (rowBytes > 0) host.pixels = static_cast<int32_t>(std::min<int64_t>(PyramidTileSize, rowBytes / hostPixelBytes));
    if (host.pixels < 1) return;

    switch (type) {
        case PixelType::PixelTypeRgba8: ConvertTile<SourceLayout<Rgba8Traits>>(tile, in, rowBytes, host); break;
        case PixelType::PixelTypeRgba16: ConvertTile<SourceLayout<Rgba16Traits>>(tile, in, rowBytes, host); break;
        default: ConvertTile<SourceLayout<RgbaFloatTraits>>(tile, in, rowBytes, host); break;
    }
}
