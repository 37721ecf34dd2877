#include "host/ImageFiles.h"

#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <new>

#ifdef TW_HAVE_PNG
#include <png.h>
#endif

namespace {

// A decoded file before it becomes a layer or a mask: interleaved channels (1 gray,
// 2 gray+alpha, 3 RGB, 4 RGBA), 8 or 16 bits, samples as in the file.
struct RawImage {
    int32_t width = 0;
    int32_t height = 0;
    int32_t channels = 0;
    int32_t bits = 8;
    std::vector<uint16_t> samples;
};

// A row of a file's samples: one byte each at 8 bits, two bytes high first at 16, in PAM and
// PNG alike.
void UnpackRow(const uint8_t* row, size_t n, int32_t bits, uint16_t* out) {
    for (size_t i = 0; i < n; ++i) out[i] = bits == 8 ? row[i] : static_cast<uint16_t>(row[2 * i] << 8 | row[2 * i + 1]);
}
void PackRow(const uint16_t* samples, size_t n, int32_t bits, uint8_t* row) {
    for (size_t i = 0; i < n; ++i) {
        if (bits == 8) {
            row[i] = static_cast<uint8_t>(samples[i]);
        } else {
            row[2 * i] = static_cast<uint8_t>(samples[i] >> 8);
            row[2 * i + 1] = static_cast<uint8_t>(samples[i]);
        }
    }
}

using FilePtr = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

FilePtr OpenForReading(const std::string& path, std::string& error) {
    FilePtr file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) error = "cannot open " + path + ": " + std::strerror(errno);
    return file;
}

std::string SizeText(int64_t w, int64_t h) { return std::to_string(w) + " x " + std::to_string(h); }

bool CheckSize(const std::string& path, int64_t w, int64_t h, int64_t maxSide, std::string& error) {
    if (w <= 0 || h <= 0) {
        error = path + " has no pixels";
        return false;
    }
    if (w > maxSide || h > maxSide) {
        error = path + " is " + SizeText(w, h) + " pixels; the filter accepts at most " + std::to_string(maxSide) +
                " pixels a side";
        return false;
    }
    return true;
}

bool AllocateSamples(RawImage& image, const std::string& path, std::string& error) {
    const uint64_t count = static_cast<uint64_t>(image.width) * static_cast<uint64_t>(image.height) *
                           static_cast<uint64_t>(image.channels);
    try {
        if (count > SIZE_MAX / sizeof(uint16_t)) throw std::bad_alloc();
        image.samples.assign(static_cast<size_t>(count), 0);
    } catch (const std::bad_alloc&) {
        error = path + " (" + SizeText(image.width, image.height) + " pixels) is too large to load into memory";
        return false;
    }
    return true;
}

// ---- PAM ----

bool ReadPamToken(std::FILE* f, std::string& token) {
    token.clear();
    int c;
    while ((c = std::fgetc(f)) != EOF) {
        if (c == '#') {
            while ((c = std::fgetc(f)) != EOF && c != '\n') {
            }
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            if (!token.empty()) break;
            continue;
        }
        token.push_back(static_cast<char>(c));
        if (token.size() > 64) return false;
    }
    // ENDHDR is followed by exactly one newline, which the loop above has consumed.
    return !token.empty();
}

bool ParseNumber(const std::string& text, int64_t& value) {
    if (text.empty() || text.size() > 12) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

// Reads a P7 file whose magic has been checked; the file position is after "P7".
bool ReadPam(std::FILE* f, const std::string& path, int64_t maxSide, RawImage& image, std::string& error) {
    int64_t width = -1, height = -1, depth = -1, maxval = -1;
    std::string tupleType, token;
    const std::string broken = path + " is not a valid PAM file";
    for (;;) {
        if (!ReadPamToken(f, token)) {
            error = broken + " (its header does not end)";
            return false;
        }
        if (token == "ENDHDR") break;
        std::string value;
        if (token == "TUPLTYPE") {
            if (!ReadPamToken(f, value)) {
                error = broken;
                return false;
            }
            tupleType = value;
            continue;
        }
        int64_t* field = token == "WIDTH" ? &width : token == "HEIGHT" ? &height : token == "DEPTH" ? &depth
                       : token == "MAXVAL"                                  ? &maxval
                                                                            : nullptr;
        if (!field || !ReadPamToken(f, value) || !ParseNumber(value, *field)) {
            error = broken + " (header field " + token + ")";
            return false;
        }
    }
    if (width < 0 || height < 0 || depth < 1 || maxval < 1) {
        error = broken + " (WIDTH, HEIGHT, DEPTH and MAXVAL are required)";
        return false;
    }
    static const char* const kTypes[] = {"GRAYSCALE", "GRAYSCALE_ALPHA", "RGB", "RGB_ALPHA"};
    if (depth > 4 || (!tupleType.empty() && tupleType != kTypes[depth - 1])) {
        error = path + ": unsupported PAM tuple type " + (tupleType.empty() ? "" : tupleType + " ") + "of depth " +
                std::to_string(depth) + " (use GRAYSCALE_ALPHA or RGB_ALPHA)";
        return false;
    }
    if (maxval != 255 && maxval != 65535) {
        error = path + ": unsupported PAM maxval " + std::to_string(maxval) + " (use 255 or 65535)";
        return false;
    }
    if (!CheckSize(path, width, height, maxSide, error)) return false;
    image.width = static_cast<int32_t>(width);
    image.height = static_cast<int32_t>(height);
    image.channels = static_cast<int32_t>(depth);
    image.bits = maxval == 255 ? 8 : 16;
    if (!AllocateSamples(image, path, error)) return false;

    const size_t bytesPerSample = image.bits / 8;
    std::vector<uint8_t> row(static_cast<size_t>(image.width) * image.channels * bytesPerSample);
    uint16_t* out = image.samples.data();
    for (int32_t y = 0; y < image.height; ++y) {
        if (std::fread(row.data(), 1, row.size(), f) != row.size()) {
            error = path + " is truncated";
            return false;
        }
        const size_t n = static_cast<size_t>(image.width) * image.channels;
        UnpackRow(row.data(), n, image.bits, out);
        out += n;
    }
    return true;
}

bool WritePam(std::FILE* f, const RawImage& image, std::string& error) {
    const char* type = image.channels == 2 ? "GRAYSCALE_ALPHA" : "RGB_ALPHA";
    if (std::fprintf(f, "P7\nWIDTH %d\nHEIGHT %d\nDEPTH %d\nMAXVAL %d\nTUPLTYPE %s\nENDHDR\n", image.width,
                     image.height, image.channels, image.bits == 8 ? 255 : 65535, type) < 0) {
        error = std::strerror(errno);
        return false;
    }
    const size_t n = static_cast<size_t>(image.width) * image.channels;
    std::vector<uint8_t> row(n * (image.bits / 8));
    for (int32_t y = 0; y < image.height; ++y) {
        PackRow(image.samples.data() + static_cast<size_t>(y) * n, n, image.bits, row.data());
        if (std::fwrite(row.data(), 1, row.size(), f) != row.size()) {
            error = std::strerror(errno);
            return false;
        }
    }
    return true;
}

// ---- PNG ----

#ifdef TW_HAVE_PNG

struct PngContext {
    png_structp png = nullptr;
    png_infop info = nullptr;
    bool writing = false;
    char message[256] = {};
    ~PngContext() {
        if (writing)
            png_destroy_write_struct(&png, &info);
        else
            png_destroy_read_struct(&png, &info, nullptr);
    }
};

void PngError(png_structp png, png_const_charp message) {
    auto* context = static_cast<PngContext*>(png_get_error_ptr(png));
    std::snprintf(context->message, sizeof context->message, "%s", message);
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

// The libpng calls that may fail, each behind its own jump point; nothing with a destructor
// lives in these frames.
bool PngReadHeader(PngContext& c, std::FILE* f, png_uint_32& w, png_uint_32& h, int& bitDepth, int& colourType) {
    if (setjmp(png_jmpbuf(c.png))) return false;
    png_init_io(c.png, f);
    png_set_sig_bytes(c.png, 8);
    png_set_user_limits(c.png, 0x7fffffff, 0x7fffffff);  // sizes are checked by the caller
    png_read_info(c.png, c.info);
    int interlace = 0;
    png_get_IHDR(c.png, c.info, &w, &h, &bitDepth, &colourType, &interlace, nullptr, nullptr);
    if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(c.png);
    if (interlace != PNG_INTERLACE_NONE) png_set_interlace_handling(c.png);
    png_read_update_info(c.png, c.info);
    return true;
}

bool PngReadRows(PngContext& c, png_bytepp rows) {
    if (setjmp(png_jmpbuf(c.png))) return false;
    png_read_image(c.png, rows);
    png_read_end(c.png, nullptr);
    return true;
}

bool PngWriteAll(PngContext& c, std::FILE* f, const RawImage& image, png_bytepp rows) {
    if (setjmp(png_jmpbuf(c.png))) return false;
    png_init_io(c.png, f);
    png_set_IHDR(c.png, c.info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height),
                 image.bits, image.channels == 2 ? PNG_COLOR_TYPE_GRAY_ALPHA : PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(c.png, c.info);
    png_write_image(c.png, rows);
    png_write_end(c.png, nullptr);
    return true;
}

bool ReadPng(std::FILE* f, const std::string& path, int64_t maxSide, RawImage& image, std::string& error) {
    PngContext c;
    c.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &c, &PngError, &PngWarning);
    if (c.png) c.info = png_create_info_struct(c.png);
    if (!c.png || !c.info) {
        error = "out of memory reading " + path;
        return false;
    }
    png_uint_32 w = 0, h = 0;
    int bitDepth = 0, colourType = 0;
    if (!PngReadHeader(c, f, w, h, bitDepth, colourType)) {
        error = path + " is a broken PNG file (" + c.message + ")";
        return false;
    }
    switch (colourType) {
        case PNG_COLOR_TYPE_GRAY:
            image.channels = 1;
            break;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            image.channels = 2;
            break;
        case PNG_COLOR_TYPE_RGB:
            image.channels = 3;
            break;
        case PNG_COLOR_TYPE_RGB_ALPHA:
            image.channels = 4;
            break;
        default:
            error = path + " is a palette PNG; save it as RGBA (or gray+alpha) first";
            return false;
    }
    if (!CheckSize(path, w, h, maxSide, error)) return false;
    image.width = static_cast<int32_t>(w);
    image.height = static_cast<int32_t>(h);
    image.bits = bitDepth == 16 ? 16 : 8;
    if (!AllocateSamples(image, path, error)) return false;

    const size_t rowBytes = png_get_rowbytes(c.png, c.info);
    std::vector<uint8_t> pixels;
    std::vector<png_bytep> rows;
    try {
        pixels.resize(rowBytes * h);
        rows.resize(h);
    } catch (const std::bad_alloc&) {
        error = path + " (" + SizeText(w, h) + " pixels) is too large to load into memory";
        return false;
    }
    for (png_uint_32 y = 0; y < h; ++y) rows[y] = pixels.data() + rowBytes * y;
    if (!PngReadRows(c, rows.data())) {
        error = path + " is a broken PNG file (" + c.message + ")";
        return false;
    }
    const size_t n = static_cast<size_t>(w) * image.channels;
    uint16_t* out = image.samples.data();
    for (png_uint_32 y = 0; y < h; ++y) {
        UnpackRow(rows[y], n, image.bits, out);
        out += n;
    }
    return true;
}

bool WritePng(std::FILE* f, const RawImage& image, std::string& error) {
    PngContext c;
    c.writing = true;
    c.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &c, &PngError, &PngWarning);
    if (c.png) c.info = png_create_info_struct(c.png);
    if (!c.png || !c.info) {
        error = "out of memory";
        return false;
    }
    const size_t n = static_cast<size_t>(image.width) * image.channels;
    const size_t rowBytes = n * (image.bits / 8);
    std::vector<uint8_t> pixels(rowBytes * image.height);
    std::vector<png_bytep> rows(image.height);
    for (int32_t y = 0; y < image.height; ++y) {
        rows[y] = pixels.data() + rowBytes * y;
        PackRow(image.samples.data() + n * y, n, image.bits, rows[y]);
    }
    if (!PngWriteAll(c, f, image, rows.data())) {
        error = c.message;
        return false;
    }
    return true;
}

#endif  // TW_HAVE_PNG

// Opens a file and decodes it by its signature.
bool ReadRaw(const std::string& path, int64_t maxSide, RawImage& image, ImageFormat& format, std::string& error) {
    FilePtr file = OpenForReading(path, error);
    if (!file) return false;
    uint8_t magic[8] = {};
    const size_t got = std::fread(magic, 1, sizeof magic, file.get());
    static const uint8_t kPngMagic[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (got == 8 && std::memcmp(magic, kPngMagic, 8) == 0) {
        format = ImageFormat::Png;
#ifdef TW_HAVE_PNG
        return ReadPng(file.get(), path, maxSide, image, error);
#else
        error = path + " is a PNG image; this build reads PAM images only (P7, GRAYSCALE_ALPHA or RGB_ALPHA)";
        return false;
#endif
    }
    if (got >= 3 && magic[0] == 'P' && magic[1] == '7' &&
        (magic[2] == '\n' || magic[2] == ' ' || magic[2] == '\r' || magic[2] == '\t')) {
        format = ImageFormat::Pam;
        std::fseek(file.get(), 2, SEEK_SET);
        return ReadPam(file.get(), path, maxSide, image, error);
    }
#ifdef TW_HAVE_PNG
    error = path + " is not a PNG image (nor a PAM image)";
#else
    error = path + " is not a PAM image";
#endif
    return false;
}

}  // namespace

bool PngSupported() {
#ifdef TW_HAVE_PNG
    return true;
#else
    return false;
#endif
}

bool ReadLayerImage(const std::string& path, int64_t maxSide, HostDocument& document, ImageFormat& format,
                    std::string& error) {
    RawImage image;
    if (!ReadRaw(path, maxSide, image, format, error)) return false;
    const bool flat = image.channels == 1 || image.channels == 3;
    const int32_t fileChannels = image.channels;
    try {
        document = MakeHostDocument(image.width, image.height, fileChannels >= 3, image.bits);
    } catch (const std::bad_alloc&) {
        error = path + " (" + SizeText(image.width, image.height) + " pixels) is too large to load into memory";
        return false;
    }
    document.flat = flat;
    // A file without alpha becomes an opaque layer: the file's samples, then full alpha.
    const int32_t planes = document.Planes();
    const size_t pixelCount = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    const uint32_t fileFull = image.bits == 8 ? 255u : 65535u;
    for (size_t p = 0; p < pixelCount; ++p) {
        for (int32_t c = 0; c < planes; ++c) {
            const uint32_t v = c < fileChannels ? image.samples[p * fileChannels + c] : fileFull;
            const size_t i = p * planes + c;
            if (image.bits == 8) {
                document.pixels[i] = static_cast<uint8_t>(v);
            } else {
                const uint16_t w = FileToLayer16(v);
                std::memcpy(document.pixels.data() + 2 * i, &w, 2);
            }
        }
    }
    return true;
}

bool ReadMaskImage(const std::string& path, int32_t width, int32_t height, std::vector<uint8_t>& mask,
                   std::string& error) {
    RawImage image;
    ImageFormat format;
    if (!ReadRaw(path, INT32_MAX, image, format, error)) return false;
    if (image.channels > 2) {
        error = "the mask " + path + " must be a grayscale image";
        return false;
    }
    if (image.width != width || image.height != height) {
        error = "the mask " + path + " is " + SizeText(image.width, image.height) + " pixels, the image " +
                SizeText(width, height);
        return false;
    }
    mask.resize(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < mask.size(); ++i) {
        const uint32_t v = image.samples[i * image.channels];  // the gray channel; alpha is ignored
        mask[i] = static_cast<uint8_t>(image.bits == 8 ? v : (v * 255u + 32767u) / 65535u);
    }
    return true;
}

bool WriteLayerImage(std::FILE* file, ImageFormat format, const HostDocument& document, std::string& error) {
    RawImage image;
    image.width = document.width;
    image.height = document.height;
    image.channels = document.Planes();
    image.bits = document.depth == 8 ? 8 : 16;
    if (!AllocateSamples(image, "the result", error)) return false;
    const size_t count = image.samples.size();
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = document.pixels.data() + i * document.SampleBytes();
        if (document.depth == 8) {
            image.samples[i] = *p;
        } else if (document.depth == 16) {
            uint16_t v;
            std::memcpy(&v, p, 2);
            image.samples[i] = LayerToFile16(v);
        } else {
            float v;
            std::memcpy(&v, p, 4);
            const double clamped = std::isnan(v) ? 0.0 : std::fmin(std::fmax(static_cast<double>(v), 0.0), 1.0);
            image.samples[i] = static_cast<uint16_t>(std::lround(clamped * 65535.0));
        }
    }
    if (format == ImageFormat::Pam) return WritePam(file, image, error);
#ifdef TW_HAVE_PNG
    return WritePng(file, image, error);
#else
    error = "this build writes PAM images only";
    return false;
#endif
}
