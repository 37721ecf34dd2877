// Image files for the command line: layers and selection masks as PNG (native builds, through
// libpng) or PAM (P7, GRAYSCALE, GRAYSCALE_ALPHA, RGB or RGB_ALPHA, maxval 255 or 65535;
// every build).
//
// Every PNG is read as the layer it means: palettes become RGB, low bit depths 8 bits, and a
// transparent colour (tRNS) an alpha channel. A file without alpha of any kind becomes an
// opaque, flat background. 16-bit file samples 0..65535 become the layer's 0..32768 and back,
// with rounding. Rows go straight into the layer, so reading needs no memory beyond it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "host/HostDocument.h"

enum class ImageFormat { Png, Pam };

// Whether this build reads and writes PNG.
bool PngSupported();

// A PNG's colour and descriptive chunks, carried from the input to the output: the output
// holds the same picture, so its profile, gamma and text still apply to it.
struct ImageText {
    int compression = -1;  // as libpng's text chunks: -1 tEXt, 0 zTXt, 1 iTXt, 2 compressed iTXt
    std::string key, text, language, translatedKey;
};

struct ImageMetadata {
    bool hasIccProfile = false;
    std::string iccName;
    std::vector<uint8_t> iccProfile;
    bool hasSrgb = false;
    int srgbIntent = 0;
    bool hasGamma = false;
    int32_t gamma = 0;  // the file's gamma × 100000
    bool hasChromaticities = false;
    int32_t chromaticities[8] = {};  // white x, y; red x, y; green x, y; blue x, y; each × 100000
    bool hasPhysicalSize = false;
    uint32_t pixelsPerUnitX = 0, pixelsPerUnitY = 0;
    int unit = 0;  // 1: the metre
    std::vector<ImageText> texts;
    std::vector<uint8_t> exif;
};

// Told after every row read or written, rows done of all; returns false to stop there.
using RowProgress = std::function<bool(int64_t done, int64_t total)>;

// The error text of a read or write that RowProgress stopped.
extern const char StoppedByCaller[];

// Reads a layer. Files wider or taller than maxSide pixels, files whose data cannot hold the
// pixels their header claims, and images larger than the memory this program can get are
// refused before their pixels are allocated. On failure returns false with a message for the
// user in error.
bool ReadLayerImage(const std::string& path, int64_t maxSide, HostDocument& document, ImageFormat& format,
                    std::string& error, ImageMetadata* metadata = nullptr, const RowProgress& progress = {});

// Reads a gray selection mask of the given size (0 unselected, 255 selected).
bool ReadMaskImage(const std::string& path, int32_t width, int32_t height, std::vector<uint8_t>& mask,
                   std::string& error);

// Whether a layer of this kind and size can be written in the format (before running the fill).
bool CheckLayerWritable(ImageFormat format, const HostDocument& document, std::string& error);

// Writes the layer to an open file: 8-bit layers as 8-bit images, 16- and 32-bit ones as 16-bit.
// A PNG carries the metadata given.
bool WriteLayerImage(std::FILE* file, ImageFormat format, const HostDocument& document, std::string& error,
                     const ImageMetadata* metadata = nullptr, const RowProgress& progress = {});

// The bytes this program may still allocate: the smallest of the physical memory with swap and
// the process's limits.
uint64_t MemoryAvailableToProgram();

// 16-bit file samples and the layer's 0..32768 scale.
inline uint16_t FileToLayer16(uint32_t v) { return static_cast<uint16_t>((v * 32768u + 32767u) / 65535u); }
inline uint16_t LayerToFile16(uint32_t v) {
    return static_cast<uint16_t>((static_cast<uint64_t>(v > 32768u ? 32768u : v) * 65535u + 16384u) / 32768u);
}
