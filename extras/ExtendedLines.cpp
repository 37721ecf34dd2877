#include "extras/ExtendedLines.h"

#include <algorithm>

#include "engine/filters/LineFilters.h"
#include "engine/pyramid/ImagePyramid.h"

void LineIOExtended(const LineSegment& segment, void* buffer, bool write) {
    ImagePyramid* image = segment.image;
    const int32_t level = segment.level;
    const int32_t line = segment.line;
    const int32_t from = segment.start;
    const int32_t to = segment.end;
    const bool column = segment.column;
    if (image == nullptr || buffer == nullptr || level < 0 || level > image->lastLevel) return;
    const int64_t length = column ? image->levelHeight[level] : image->levelWidth[level];
    if (length < 1 || to <= from) return;
    const int64_t bytes = image->bytesPerPixel;
    uint8_t* entries = static_cast<uint8_t*>(buffer);
    const int64_t count = int64_t{to} - from;
    const auto last = static_cast<int32_t>(length - 1);

    // Each entry's position is clamped on its own, so an entry never stands for more than one
    // pixel and the buffer is never touched beyond its own entries.
    const int64_t leading = std::min(count, std::max<int64_t>(0, -int64_t{from}));
    for (int64_t k = 0; k < leading; ++k)
        LineIO(LineSegment{image, level, line, 0, 1, column}, entries + k * bytes, write);

    const int64_t inside = std::max<int64_t>(from, 0);  // first position on the line
    const int64_t trailingStart = std::max<int64_t>(0, length - from);
    for (int64_t k = trailingStart; k < count; ++k)
        LineIO(LineSegment{image, level, line, last, last + 1, column}, entries + k * bytes, write);

    const int64_t end = std::min<int64_t>(to, length);
    if (inside < end)
        LineIO(LineSegment{image, level, line, static_cast<int32_t>(inside), static_cast<int32_t>(end), column},
               entries + (inside - from) * bytes, write);
}
