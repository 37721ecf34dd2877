// Accessors into the PluginData block of the current run: the row buffer seen as 72-byte
// records whose first field is a 16-bit word, and the selection mask as bytes.
#pragma once

#include <cstdint>

struct JobTemplate;

constexpr int32_t RowBufferRecordSize = 72;

// The first word of record i; 0 for a record outside the row buffer or without one.
int16_t GetRowBufferWord(int32_t i);
// Writes the first word of record i; nothing for a record outside the row buffer or without one.
void SetRowBufferWord(int32_t i, int16_t value);
// The selection at (x, y) of the working box as 0..255: 0 outside the box's columns
// (0..lastColumn) and rows (firstRow..lastRow), 255 where the host supplies no mask.
uint8_t MaskByteAt(int32_t x, int32_t y, const JobTemplate* jobTemplate);
