// Image files for the command line: layers (gray+alpha or RGBA, or gray or RGB as a flat
// background; 8 or 16 bits per sample) and selection masks (gray), as PNG (native builds, through libpng) or PAM
// (P7, GRAYSCALE_ALPHA / RGB_ALPHA, maxval 255 or 65535; every build). 16-bit file samples
// 0..65535 become the layer's 0..32768 and back, with rounding.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/HostDocument.h"

enum class ImageFormat { Png, Pam };

// Whether this build reads and writes PNG.
bool PngSupported();

// Reads a layer. Files wider or taller than maxSide pixels are refused before their pixels
// are read. A gray or RGB file without alpha becomes an opaque, flat document. On failure returns false with a message for the user in error.
bool ReadLayerImage(const std::string& path, int64_t maxSide, HostDocument& document, ImageFormat& format,
                    std::string& error);

// Reads a gray selection mask of the given size (0 unselected, 255 selected).
bool ReadMaskImage(const std::string& path, int32_t width, int32_t height, std::vector<uint8_t>& mask,
                   std::string& error);

// Writes the layer to an open file: 8-bit layers as 8-bit images, 16- and 32-bit ones as 16-bit.
bool WriteLayerImage(std::FILE* file, ImageFormat format, const HostDocument& document, std::string& error);

// 16-bit file samples and the layer's 0..32768 scale.
inline uint16_t FileToLayer16(uint32_t v) { return static_cast<uint16_t>((v * 32768u + 32767u) / 65535u); }
inline uint16_t LayerToFile16(uint32_t v) {
    return static_cast<uint16_t>((static_cast<uint64_t>(v > 32768u ? 32768u : v) * 65535u + 16384u) / 32768u);
}
