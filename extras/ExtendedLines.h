// A line transfer that lets a segment reach past either end of a row or column: positions
// before the line stand for its first pixel, positions after it for its last, as the edge
// pixels repeated. Built on the line filters' LineIO, with the same pixel formats.
#pragma once

#include <cstdint>

#include "engine/filters/LineFilters.h"

// Moves the segment [start, end) of a row or column of a level between the image and a packed
// buffer of end - start entries, one pixel in its storage layout each. The line's length is
// the level's width for a row and its height for a column. On a read every entry before the
// line gets the first pixel and every entry after it the last; on a write those entries are
// written onto the first or last pixel in turn, the last one written staying, and then the
// entries inside the line are written. A segment wholly beyond one end touches only its own
// end - start entries. Nothing moves for an empty segment, a missing image, level or line, or
// a type LineIO does not handle.
void LineIOExtended(const LineSegment& segment, void* buffer, bool write);
