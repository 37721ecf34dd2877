#include "extras/PreviewReaders.h"

#include <algorithm>
#include <cstring>

#include "extras/RecordGetters.h"
#include "shell/HostRecordAccess.h"
#include "shell/ModuleGlobals.h"
#include "shell/OutputComposition.h"
#include "shell/RunState.h"

namespace {

constexpr double ByteUnit = 1.0 / 255.0;

uint8_t SampleByte(const uint8_t* row, int32_t x, int32_t depth) {
    if (depth == 32) {
        float v;
        std::memcpy(&v, row + int64_t{x} * 4, sizeof v);
        // A copy is clamped, never the host's buffer; NaN counts as 0.
        v = v > 0.0f ? std::min(v, 1.0f) : 0.0f;
        return static_cast<uint8_t>(v * 255.0f);
    }
    if (depth == 16) {
        uint16_t v;
        std::memcpy(&v, row + int64_t{x} * 2, sizeof v);
        // 32768 is full scale; anything above it stays at 255 instead of wrapping.
        return static_cast<uint8_t>(std::min<int32_t>(int32_t{v} * 10 / 1285, 255));
    }
    return row[x];
}

// Plane p of the buffer's rectangle lies wholly inside its byteCount bytes.
bool PlaneFits(const PreviewBuffer* buffer, int32_t p) {
    const int64_t span = int64_t{buffer->rowStride} * buffer->height;
    if (buffer->rowStride <= 0 || buffer->height <= 0 || buffer->planeStride < 0) return false;
    return int64_t{p} * buffer->planeStride + span <= buffer->byteCount;
}

uint32_t RunMode() { return parameterBlock ? parameterBlock->runMode : RunModeHost; }

void HighBytesRgba(const RGB16& c, float colour[4]) {
    colour[0] = static_cast<float>((c.red >> 8) * ByteUnit);
    colour[1] = static_cast<float>((c.green >> 8) * ByteUnit);
    colour[2] = static_cast<float>((c.blue >> 8) * ByteUnit);
    colour[3] = 1.0f;
}

}  // namespace

void ReadPreviewPlanes(PreviewBuffer* buffer) {
    if (!buffer->data) return;
    FilterRecord* record = HostFilterRecord();
    if (!IsProcPresent(record->advanceState)) return;
    const int32_t depth = record->depth;
    const int32_t planes = record->planes;
    for (int32_t p = 0; p < planes; ++p) {
        // The buffer was sized when it was allocated; the rectangle may have grown since.
        if (!PlaneFits(buffer, p)) return;
        record->inLoPlane = static_cast<int16_t>(p);
        record->inHiPlane = static_cast<int16_t>(p);
        AdvanceHostState();  // the host's answer goes into the result word
        if (GetResult() != noErr) {
            failedStep = StepCodePlaneReadFailed;
            return;
        }
        const auto* in = static_cast<const uint8_t*>(record->inData);
        if (!in) continue;
        // Only what the host delivered is read: at most its input rectangle's size.
        const VRect delivered = HostInRect();
        const int32_t rows = static_cast<int32_t>(std::min<int64_t>(buffer->height, int64_t{delivered.bottom} - delivered.top));
        const int32_t columns =
            static_cast<int32_t>(std::min<int64_t>(buffer->rowStride, int64_t{delivered.right} - delivered.left));
        uint8_t* plane = buffer->data + int64_t{p} * buffer->planeStride;
        for (int32_t y = 0; y < rows; ++y) {
            const uint8_t* row = in + int64_t{y} * record->inRowBytes;
            uint8_t* out = plane + int64_t{y} * buffer->rowStride;
            for (int32_t x = 0; x < columns; ++x) out[x] = SampleByte(row, x, depth);
        }
    }
}

void ReadPreviewPixel(int32_t x, int32_t y, float colour[4], const PreviewBuffer* buffer) {
    if (RunMode() != RunModePreview) return;
    // A buffer without pixels has no pixel to clamp to.
    if (!buffer->data || !PlaneFits(buffer, 0)) {
        colour[3] = 1.0f;
        return;
    }
    const int32_t cx = std::min(std::max(x, 0), buffer->rowStride - 1);
    const int32_t cy = std::min(std::max(y, 0), buffer->height - 1);
    const uint8_t* pixel = buffer->data + int64_t{cy} * buffer->rowStride + cx;
    const float g = static_cast<float>(pixel[0] * ByteUnit);
    // Colour planes only as far as the buffer holds them.
    if (buffer->planes >= 3 && PlaneFits(buffer, 2)) {
        colour[0] = g;
        colour[1] = static_cast<float>(pixel[buffer->planeStride] * ByteUnit);
        colour[2] = static_cast<float>(pixel[int64_t{2} * buffer->planeStride] * ByteUnit);
    } else {
        colour[0] = colour[1] = colour[2] = g;
    }
    colour[3] = 1.0f;
}

void ReadUnderlyingPixel(int32_t x, int32_t y, float colour[4], const JobTemplate* jobTemplate) {
    const uint32_t mode = RunMode();
    if (mode == RunModeHost || mode == RunModePreview) {
        ReadSourcePixel(x, y, colour, jobTemplate);
        return;
    }
    colour[0] = colour[1] = colour[2] = colour[3] = 0.0f;
}

int32_t CheckerboardColour(int32_t x, int32_t y, float colour[4]) {
    const int32_t square = (x ^ y) & 8;
    const float g = square == 0 ? 1.0f : 0.8f;
    colour[0] = colour[1] = colour[2] = g;
    colour[3] = 1.0f;
    return square;
}

void BackgroundColourRgba(float colour[4]) {
    RGB16 c{};
    GetBackgroundColour(&c);
    HighBytesRgba(c, colour);
}

void ForegroundColourRgba(float colour[4]) {
    RGB16 c{};
    GetForegroundColour(&c);
    HighBytesRgba(c, colour);
}
