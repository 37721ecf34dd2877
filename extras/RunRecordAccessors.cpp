#include "extras/RunRecordAccessors.h"

#include <cstring>

#include "shell/ModuleGlobals.h"
#include "shell/OutputComposition.h"
#include "shell/RunState.h"

namespace {

// The record's first word, or null when record i lies outside the row buffer.
uint8_t* RowBufferRecord(int32_t i) {
    if (i < 0 || !pluginData || !pluginData->rowBuffer) return nullptr;
    const int64_t end = (int64_t{i} + 1) * RowBufferRecordSize;
    if (end > pluginData->rowBufferSize) return nullptr;
    return static_cast<uint8_t*>(pluginData->rowBuffer) + int64_t{i} * RowBufferRecordSize;
}

}  // namespace

int16_t GetRowBufferWord(int32_t i) {
    const uint8_t* record = RowBufferRecord(i);
    if (!record) return 0;
    int16_t word;
    std::memcpy(&word, record, sizeof word);
    return word;
}

void SetRowBufferWord(int32_t i, int16_t value) {
    if (uint8_t* record = RowBufferRecord(i)) std::memcpy(record, &value, sizeof value);
}

uint8_t MaskByteAt(int32_t x, int32_t y, const JobTemplate* jobTemplate) {
    if (!pluginData) return 0;
    const WorkingBox& box = pluginData->workingBox;
    if (x < 0 || x > box.lastColumn || y < box.firstRow || y > box.lastRow) return 0;
    const FilterRecord* record = HostFilterRecord();
    if (!record || !record->haveMask || !record->maskData) return 255;
    const float byte = ReadMaskValue(x, y, jobTemplate) * 255.0f;
    if (!(byte > 0.0f)) return 0;
    return byte >= 255.0f ? 255 : static_cast<uint8_t>(byte);
}
