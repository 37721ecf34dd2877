// A line transfer that lets a segment reach past either end of a row or column: positions
// before the line stand for its first pixel, positions after it for its last, as the edge
// pixels repeated. Built on the line filters' LineIO, with the same pixel formats.
#pragma once

#include <cstdint>

struct ImagePyramid;

// Moves the segment [from, to) of row `line` (column false) or column `line` of a level between
// the image and a packed buffer of to - from entries, one pixel in its storage layout each.
// The line's length is the level's width for a row and its height for a column. On a read
// every entry before the line gets the first pixel and every entry after it the last; on a
// write those entries are written onto the first or last pixel in turn, the last one written
// staying, and then the entries inside the line are written. A segment wholly beyond one end
// touches only its own to - from entries. Nothing moves for an empty segment, a missing
// image, level or line, or a type LineIO does not handle.
void LineIOExtended(ImagePyramid* image, int32_t level, int32_t line, int32_t from, int32_t to, void* buffer,
                    bool write, bool column);
