// The image data of a PNG file: its rows filtered and deflated in bands on several threads,
// the bands joined into the one zlib stream a PNG holds, written as IDAT chunks and closed by
// the IEND chunk.
//
// Each band is deflated on its own, primed with the last 32 KiB of the data before it (the
// window a decoder has at that point) and ended on a byte boundary by a sync flush; the last
// band finishes the stream, whose checksum is combined from the bands'. A decoder sees one
// ordinary stream, and the band boundaries cost a few bytes each.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "host/ImageFiles.h"

struct PngImageDataSettings {
    int level = 2;                  // zlib's compression level
    int threads = 0;                // 0: one per processor this program may run on
    size_t bandBytes = size_t{1} << 18;  // raw bytes a band holds at least (whole rows)
};

// Gives file row y (bytes as they go into the file, before filtering) in row; called from
// several threads at once, for any row in any order.
using PngFileRow = std::function<void(int32_t y, uint8_t* row)>;

// Writes the IDAT chunks of an image of height rows of rowBytes bytes each, pixels
// bytesPerPixel apart, and the IEND chunk, after the file's head. progress hears of every row
// written, in order, and may stop the writing there (error is then StoppedByCaller).
bool WritePngImageData(std::FILE* file, int32_t height, size_t rowBytes, int32_t bytesPerPixel,
                       const PngFileRow& fileRow, std::string& error, const RowProgress& progress = {},
                       const PngImageDataSettings& settings = PngImageDataSettings{});

// The processors this program may run on (at least 1).
int32_t UsableProcessorCount();
