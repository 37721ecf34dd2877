#include "shell/OutputComposition.h"

#include <algorithm>
#include <cstddef>
#include <type_traits>

#include "engine/colour/BlendCompositor.h"
#include "engine/jobs/TilePlan.h"
#include "engine/render/RenderCells.h"
#include "shell/HostRecordAccess.h"
#include "shell/ModuleGlobals.h"
#include "shell/RunState.h"

namespace {

WriteBackObserver writeBackObserver = nullptr;

// (x, y) lies inside the tile; unsigned differences reject both sides at once.
bool InsideTile(int32_t x, int32_t y, const VRect& tile) {
    return static_cast<uint32_t>(x - tile.left) < static_cast<uint32_t>(tile.right - tile.left) &&
           static_cast<uint32_t>(y - tile.top) < static_cast<uint32_t>(tile.bottom - tile.top);
}

const VRect& JobTile(const JobTemplate* jobTemplate) { return jobTemplate->plan.jobTile; }
const PixelFormat& Format(const JobTemplate* jobTemplate) { return jobTemplate->pixelFormat; }

// The first sample of pixel (column, row) of a tile's host buffer.
template <typename Sample>
const Sample* InputPixel(const void* data, int32_t rowBytes, int32_t column, int32_t row, int32_t pixelSamples) {
    const uint8_t* rowStart = static_cast<const uint8_t*>(data) + static_cast<intptr_t>(row) * rowBytes;
    return reinterpret_cast<const Sample*>(rowStart) + static_cast<intptr_t>(column) * pixelSamples;
}

template <typename Sample>
Sample* OutputPixel(void* data, int32_t rowBytes, int32_t column, int32_t row, int32_t pixelSamples) {
    uint8_t* rowStart = static_cast<uint8_t*>(data) + static_cast<intptr_t>(row) * rowBytes;
    return reinterpret_cast<Sample*>(rowStart) + static_cast<intptr_t>(column) * pixelSamples;
}

template <typename Sample>
void ReadInputPixel(const PixelFormat& format, int32_t column, int32_t row, float out[4]) {
    const int32_t pixelSamples = format.inHiPlane - format.inLoPlane + 1;
    const Sample* p = InputPixel<Sample>(format.inData, format.inRowBytes, column, row, pixelSamples);
    out[0] = static_cast<float>(p[0]) * format.invColourScale;
    if (format.planes >= 3) {
        out[1] = static_cast<float>(p[1]) * format.invColourScale;
        out[2] = static_cast<float>(p[2]) * format.invColourScale;
    } else {
        out[1] = out[2] = out[0];
    }
    out[3] = format.editable ? static_cast<float>(p[format.inLayerPlanes]) * format.invAlphaFullScale : 1.0f;
}

// Integer samples truncate toward zero; float samples take the scaled value as it is.
template <typename Sample>
Sample ToSample(float value) {
    if constexpr (std::is_floating_point_v<Sample>) {
        return value;
    } else {
        return static_cast<Sample>(static_cast<int32_t>(value));
    }
}

template <typename Sample>
void WriteOutputPixel(const PixelFormat& format, int32_t column, int32_t row, const float c[4]) {
    Sample* p = OutputPixel<Sample>(format.outData, format.outRowBytes, column, row, format.outPixelStride);
    const float scale = format.colourScale;
    if (format.fewerThanThreePlanes) {
        p[0] = ToSample<Sample>(scale * c[1]);
    } else {
        p[0] = ToSample<Sample>(scale * c[0]);
        p[1] = ToSample<Sample>(scale * c[1]);
        p[2] = ToSample<Sample>(scale * c[2]);
    }
    if (format.editable) p[format.inLayerPlanes] = ToSample<Sample>(static_cast<float>(format.alphaFullScale) * c[3]);
}

// The common tile of a filter run: the host's run, copy blending, integer samples, editable
// transparency, no selection to blend with, and every pixel's cell inside the grid. Each
// pixel then takes exactly ComposeOutputPixel's steps, without the ones that change nothing
// here: the selection is 1.0 everywhere, the copy blend ignores the layer's own pixel, and
// nothing is laid over it.
bool TakesFastPath(const JobRecord* record, const RenderCell* cells) {
    const PixelFormat& format = record->jobTemplate.pixelFormat;
    const TilePlan& plan = record->jobTemplate.plan;
    const VRect& tile = plan.jobTile;
    const bool maskUnused =
        format.hostSignature == AffinitySignature || !format.hasMask || format.maskData == nullptr;
    return parameterBlock->runMode == RunModeHost &&
           ToBlendMode(static_cast<int32_t>(parameterBlock->blendMode)) == BlendMode::BlendModeCopy &&
           (format.eightBit || format.sixteenBit) && !format.floatOutput && format.editable && maskUnused &&
           format.outData != nullptr && cells != nullptr && tile.right > tile.left && tile.bottom > tile.top &&
           static_cast<int64_t>(tile.right) - tile.left < plan.cellStride &&
           static_cast<int64_t>(tile.bottom) - tile.top < plan.cellRows;
}

template <typename Sample, bool IsGray>
void WriteBackTileFast(const JobRecord* record, const RenderCell* cells) {
    const PixelFormat& format = record->jobTemplate.pixelFormat;
    const TilePlan& plan = record->jobTemplate.plan;
    const VRect& tile = plan.jobTile;
    // Pixels beyond the host's output rectangle are not stored.
    const int32_t columns = std::min(tile.right - tile.left, format.outRect.right - format.outRect.left);
    const int32_t rows = std::min(tile.bottom - tile.top, format.outRect.bottom - format.outRect.top);
    const float scale = format.colourScale;
    const float alphaScale = static_cast<float>(format.alphaFullScale);
    const int32_t alphaSample = format.inLayerPlanes;
    for (int32_t row = 0; row < rows; ++row) {
        // A pixel's colour is kept in the cell at its lower-right corner.
        const RenderCell* cell = cells + static_cast<size_t>(row + 1) * static_cast<size_t>(plan.cellStride) + 1;
        Sample* p = OutputPixel<Sample>(format.outData, format.outRowBytes, 0, row, format.outPixelStride);
        for (int32_t column = 0; column < columns; ++column, ++cell, p += format.outPixelStride) {
            float c[4] = {cell->colour[0], cell->colour[1], cell->colour[2], cell->colour[3]};
            c[3] = c[3] * 1.007f;
            if (c[3] < 0.0f) c[3] = 0.0f;
            if (c[3] > 1.0f) c[3] = 1.0f;
            for (int i = 0; i < 3; ++i) {
                if (c[i] < 0.0f) c[i] = 0.0f;
            }
            // Without a channel above full scale there is nothing to spread.
            if (c[0] > 1.0f || c[1] > 1.0f || c[2] > 1.0f) SpreadColourOverflow(c, &format);
            if (IsGray) {
                const float gray = 0.3f * c[0] + 0.59f * c[1] + 0.11f * c[2];
                c[0] = c[1] = c[2] = gray;
            }
            for (int i = 0; i < 3; ++i) {
                if (c[i] > 1.0f) c[i] = 1.0f;
            }
            if (IsGray) {
                p[0] = ToSample<Sample>(scale * c[1]);
            } else {
                p[0] = ToSample<Sample>(scale * c[0]);
                p[1] = ToSample<Sample>(scale * c[1]);
                p[2] = ToSample<Sample>(scale * c[2]);
            }
            p[alphaSample] = ToSample<Sample>(alphaScale * c[3]);
        }
    }
}

template <typename Sample>
void WriteBackTileFast(const JobRecord* record, const RenderCell* cells) {
    if (record->jobTemplate.pixelFormat.fewerThanThreePlanes)
        WriteBackTileFast<Sample, true>(record, cells);
    else
        WriteBackTileFast<Sample, false>(record, cells);
}

}  // namespace

void FillPixelFormat(PixelFormat* pf) {
    pf->editable = IsTransparencyEditable() ? 1 : 0;
    pf->planes = GetPlanes();
    pf->inHiPlane = GetInHiPlane();
    pf->inLoPlane = GetInLoPlane();
    pf->inData = GetInData();
    pf->outData = GetOutData();
    pf->inLayerPlanes = GetInLayerPlanes();
    pf->inRowBytes = GetInRowBytes();
    pf->outRowBytes = GetOutRowBytes();
    pf->fewerThanThreePlanes = HasFewerThanThreePlanes() ? 1 : 0;
    pf->eightBit = Is8BitImage() ? 1 : 0;
    pf->hasMask = HasMask() ? 1 : 0;
    pf->sixteenBit = Is16BitImage() ? 1 : 0;
    pf->thirtyTwoBit = Is32BitImage() ? 1 : 0;
    pf->floatOutput = IsFloatOutput() ? 1 : 0;
    pf->outRect = HostOutRect();
    pf->maskData = GetMaskData();
    pf->maskRowBytes = GetMaskRowBytes();
    pf->hostSignature = GetHostSignature();
    pf->outPixelStride = GetPlanes();
    if (pf->eightBit) {
        pf->alphaFullScale = 255;
        pf->colourScale = 255.0f;
    } else if (pf->sixteenBit) {
        pf->alphaFullScale = 32768;
        pf->colourScale = 32768.0f;
    } else {
        pf->alphaFullScale = 1;
        pf->colourScale = 1.0f;
    }
    pf->invAlphaFullScale = static_cast<float>(1.0 / static_cast<double>(pf->alphaFullScale));
    pf->invColourScale = static_cast<float>(1.0 / static_cast<double>(pf->colourScale));
}

void SetWriteBackObserver(WriteBackObserver observer) { writeBackObserver = observer; }

void WriteBackTile(JobRecord* record) {
    if (writeBackObserver) writeBackObserver(record);
    SetAutoMask(GetHostSignature() == AffinitySignature ? 1 : 0);
    JobTemplate* jobTemplate = &record->jobTemplate;
    FillPixelFormat(&jobTemplate->pixelFormat);

    const TilePlan& plan = jobTemplate->plan;
    const VRect tile = plan.jobTile;
    const RenderCell* cells =
        (record->contexts != nullptr && record->contextCount > 0) ? record->contexts[0].cells : nullptr;
    auto* previewBuffer = static_cast<PreviewBuffer*>(record->params.callerArgument);

    if (TakesFastPath(record, cells)) {
        if (jobTemplate->pixelFormat.eightBit)
            WriteBackTileFast<uint8_t>(record, cells);
        else
            WriteBackTileFast<uint16_t>(record, cells);
        return;
    }
    for (int32_t y = tile.top; y < tile.bottom; ++y) {
        for (int32_t x = tile.left; x < tile.right; ++x) {
            // A pixel's colour is kept in the cell at its lower-right corner.
            float colour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            const uint32_t column = static_cast<uint32_t>(x - tile.left + 1);
            const uint32_t row = static_cast<uint32_t>(y - tile.top + 1);
            if (cells != nullptr && plan.cellStride > 0 && plan.cellRows > 0 &&
                column < static_cast<uint32_t>(plan.cellStride) && row < static_cast<uint32_t>(plan.cellRows)) {
                const size_t index = static_cast<size_t>(row) * static_cast<size_t>(plan.cellStride) + column;
                const RenderCell& cell = cells[index];
                for (int i = 0; i < 4; ++i) colour[i] = cell.colour[i];
            }
            ComposeOutputPixel(x, y, colour, jobTemplate, previewBuffer);
        }
    }
}

void ComposeOutputPixel(int32_t x, int32_t y, float c[4], const JobTemplate* jobTemplate,
                        PreviewBuffer* previewBuffer) {
    const PixelFormat& format = Format(jobTemplate);
    const uint32_t runMode = parameterBlock->runMode;
    const BlendMode blendMode = ToBlendMode(static_cast<int32_t>(parameterBlock->blendMode));

    // A rendered alpha just short of full counts as opaque.
    if (!format.floatOutput) c[3] = c[3] * 1.007f;
    if (c[3] < 0.0f) c[3] = 0.0f;
    if (c[3] > 1.0f) c[3] = 1.0f;
    for (int i = 0; i < 3; ++i) {
        if (c[i] < 0.0f) c[i] = 0.0f;
    }

    SpreadColourOverflow(c, &format);

    if (format.fewerThanThreePlanes) {
        const float gray = 0.3f * c[0] + 0.59f * c[1] + 0.11f * c[2];
        c[0] = c[1] = c[2] = gray;
    }

    const float m = ReadMaskValue(x, y, jobTemplate);
    const bool fullySelected = static_cast<double>(m) >= 0.9999;

    // The layer's own pixel: not needed where an opaque copy replaces it completely.
    float o[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (blendMode == BlendMode::BlendModeCopy && c[3] >= 1.0f && fullySelected) {
        o[3] = 1.0f;
    } else if (runMode == RunModeHost || runMode == RunModePreview) {
        ReadSourcePixel(x, y, o, jobTemplate);
    }

    float r[4];
    if (format.floatOutput) {
        for (int i = 0; i < 3; ++i) r[i] = c[i] > 65535.0f ? 65535.0f : c[i];
        r[3] = c[3];
    } else {
        BlendPixel(c, o, r, blendMode);
        if (r[3] < 1.0f && runMode == RunModeHost && !format.editable) {
            // A layer without editable transparency cannot take a partly transparent pixel.
            float under[4] = {o[0], o[1], o[2], o[3]};
            CompositeOver(r, under);
            for (int i = 0; i < 4; ++i) r[i] = under[i];
        }
        for (int i = 0; i < 3; ++i) {
            if (r[i] > 1.0f) r[i] = 1.0f;
        }
    }

    float g = 0.0f;
    if (runMode == RunModePreview) {
        // An 8 x 8 checkerboard of two greys shows through transparent pixels.
        g = (((x ^ y) & 8) == 0) ? 1.0f : 0.8f;
        float board[4] = {g, g, g, 1.0f};
        CompositeOver(r, board);
        for (int i = 0; i < 4; ++i) r[i] = board[i];
    }

    float out[4];
    if (!fullySelected) {
        if (runMode == RunModePreview) {
            o[0] = o[1] = o[2] = g;
            o[3] = 1.0f;
        }
        for (int i = 0; i < 4; ++i) out[i] = (r[i] - o[i]) * m + o[i];
    } else {
        for (int i = 0; i < 4; ++i) out[i] = r[i];
    }

    StoreOutputPixel(x, y, out, jobTemplate, previewBuffer);
}

void SpreadColourOverflow(float c[4], const PixelFormat* pixelFormat) {
    if (pixelFormat->floatOutput) return;

    int32_t donors = 0;
    float e = 0.0f;
    for (int i = 0; i < 3; ++i) {
        if (c[i] > 1.0f) {
            donors |= 1 << i;
            e = static_cast<float>(static_cast<double>(e) + (static_cast<double>(c[i]) - 1.0));
        }
    }
    e = static_cast<float>(static_cast<double>(e) * 60.0);
    const float e2 = static_cast<float>(static_cast<double>(e) * 0.00390625);
    const float h = static_cast<float>(static_cast<double>(e2) * 0.5);

    auto add = [](float value, double amount) { return static_cast<float>(static_cast<double>(value) + amount); };

    switch (donors) {
        case 1:
        case 2:
        case 4: {
            // The two other channels share the overflow; what either of them then holds above
            // full scale passes on to the other.
            const int lower = donors == 1 ? 1 : 0;
            const int higher = donors == 4 ? 1 : 2;
            c[lower] = add(c[lower], h);
            c[higher] = add(c[higher], h);
            const float lowerAfterShare = c[lower];
            if (c[lower] > 1.0f) c[higher] = add(c[higher], static_cast<double>(c[lower]) - 1.0);
            if (c[higher] > 1.0f) c[lower] = add(lowerAfterShare, static_cast<double>(c[higher]) - 1.0);
            break;
        }
        case 3:
            c[2] = add(c[2], e2);
            break;
        case 5:
            c[1] = add(c[1], e2);
            break;
        case 6:
            c[0] = add(c[0], e2);
            break;
        default:
            // No channel or all three above full scale: the cap alone cuts them.
            break;
    }
}

float ReadMaskValue(int32_t x, int32_t y, const JobTemplate* jobTemplate) {
    const PixelFormat& format = Format(jobTemplate);
    // This host's selection is applied by the host itself (see WriteBackTile's autoMask).
    if (format.hostSignature == AffinitySignature || !format.hasMask || format.maskData == nullptr) return 1.0f;
    const VRect& tile = JobTile(jobTemplate);
    if (!InsideTile(x, y, tile)) return 0.0f;
    const uint8_t* row = static_cast<const uint8_t*>(format.maskData) +
                         static_cast<intptr_t>(y - tile.top) * format.maskRowBytes;
    return static_cast<float>(row[x - tile.left]) * (1.0f / 255.0f);
}

void ReadSourcePixel(int32_t x, int32_t y, float o[4], const JobTemplate* jobTemplate) {
    o[0] = o[1] = o[2] = o[3] = 0.0f;
    const PixelFormat& format = Format(jobTemplate);
    const VRect& tile = JobTile(jobTemplate);
    if (format.inData == nullptr || !InsideTile(x, y, tile)) return;
    const int32_t column = x - tile.left;
    const int32_t row = y - tile.top;
    if (format.eightBit) {
        ReadInputPixel<uint8_t>(format, column, row, o);
    } else if (format.sixteenBit) {
        ReadInputPixel<uint16_t>(format, column, row, o);
    } else if (format.thirtyTwoBit) {
        ReadInputPixel<float>(format, column, row, o);
    }
}

void CompositeOver(const float src[4], float dst[4]) {
    const float a = src[3];
    if (a <= 0.0f) return;
    const float b = dst[3];
    const float k = a / (b + a - a * b);
    for (int i = 0; i < 3; ++i) dst[i] += (src[i] - dst[i]) * k;
    dst[3] = (1.0f - b) * a + b;
}

void StoreOutputPixel(int32_t x, int32_t y, const float c[4], const JobTemplate* jobTemplate,
                      PreviewBuffer* previewBuffer) {
    const uint32_t runMode = parameterBlock->runMode;
    if (runMode == RunModePreview) {
        if (previewBuffer == nullptr || previewBuffer->data == nullptr) return;
        // An empty buffer has no pixel to clamp to.
        if (previewBuffer->rowStride <= 0 || previewBuffer->height <= 0) return;
        const int32_t px = x < 0 ? 0 : (x > previewBuffer->rowStride - 1 ? previewBuffer->rowStride - 1 : x);
        const int32_t py = y < 0 ? 0 : (y > previewBuffer->height - 1 ? previewBuffer->height - 1 : y);
        uint8_t* at = previewBuffer->data + static_cast<intptr_t>(py) * previewBuffer->rowStride + px;
        if (previewBuffer->planes < 3) {
            at[0] = static_cast<uint8_t>(static_cast<int32_t>(c[1] * 255.0f));
        } else {
            for (int p = 0; p < 3; ++p) {
                at[static_cast<intptr_t>(p) * previewBuffer->planeStride] =
                    static_cast<uint8_t>(static_cast<int32_t>(c[p] * 255.0f));
            }
        }
        return;
    }
    if (runMode != RunModeHost) return;  // a render-only pass stores nothing

    const PixelFormat& format = Format(jobTemplate);
    const VRect& tile = JobTile(jobTemplate);
    if (format.outData == nullptr || !InsideTile(x, y, tile)) return;
    const int32_t column = x - tile.left;
    const int32_t row = y - tile.top;
    // The host may hand back a smaller output rectangle than the tile it was asked for.
    const int32_t outWidth = format.outRect.right - format.outRect.left;
    const int32_t outHeight = format.outRect.bottom - format.outRect.top;
    if (column >= outWidth || row >= outHeight) return;
    if (format.eightBit) {
        WriteOutputPixel<uint8_t>(format, column, row, c);
    } else if (format.sixteenBit) {
        WriteOutputPixel<uint16_t>(format, column, row, c);
    } else if (format.thirtyTwoBit) {
        WriteOutputPixel<float>(format, column, row, c);
    }
}
