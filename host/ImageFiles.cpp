/*
 * Decodes image files into a HostDocument and encodes layers back. PAM (P7) is always supported,
 * and PNG when the build defines TW_HAVE_PNG. ReadImage chooses the decoder from the file's
 * signature. Each decoder checks the header, then the side limit (CheckSize), then memory
 * (CheckMemory), and only then allocates through MakeDocument, converting file rows with
 * FileRowToLayer or, for PNG, in place. Writers turn each layer row into file samples with
 * LayerRowToFile. libpng failures jump back through setjmp points in small helper functions, and
 * PngError leaves its text in PngContext. A RowProgress callback runs after each row, and a false
 * return ends the work with the error StoppedByCaller.
 */
#include "host/ImageFiles.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <new>

#ifdef TW_HAVE_PNG
#include <png.h>

#include "host/PngImageData.h"
#endif

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
#include <unistd.h>
#endif

// Every reader and writer sets this as its error text when a RowProgress callback returns false,
// so a stop can be told apart from a failure by comparing texts.
const char StoppedByCaller[] = "stopped";

namespace {

using FilePtr = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

FilePtr OpenForReading(const std::string& path, std::string& error) {
    // The fclose deleter closes the file on every return path of the readers. On failure, errno's
    // text is put into error.
    FilePtr file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) error = "cannot open " + path + ": " + std::strerror(errno);
    return file;
}

// The file's size in bytes, or -1 when it cannot be told (a pipe).
int64_t FileSize(std::FILE* f) {
    // When seeking fails (a pipe, for instance), -1 is returned and the readers skip their
    // size-based checks. Otherwise the file is rewound so that the signature read starts at byte
    // 0.
    if (std::fseek(f, 0, SEEK_END) != 0) return -1;
    const long size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    return size < 0 ? -1 : static_cast<int64_t>(size);
}

std::string SizeText(int64_t w, int64_t h) { return std::to_string(w) + " x " + std::to_string(h); }

// Rounds up to whole mebibytes: 1 byte gives "1 MB" and 1,048,577 bytes give "2 MB".
std::string MegabytesText(uint64_t bytes) { return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MB"; }

bool CheckSize(const std::string& path, int64_t w, int64_t h, int64_t maxSide, std::string& error) {
    // Zero or negative sides are refused. The limit is inclusive, so a side of exactly maxSide
    // passes.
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

// The layer must fit in memory before it is allocated: a header can claim any size.
bool CheckMemory(const std::string& path, int64_t w, int64_t h, int32_t planes, int32_t bits, std::string& error) {
    // Example: a 1000 × 1000 layer with 4 planes at 16 bits needs 1,000,000 × 4 × 2 = 8,000,000
    // bytes. The planes count passed in includes the layer's alpha plane.
    const uint64_t bytes = static_cast<uint64_t>(w) * static_cast<uint64_t>(h) * static_cast<uint64_t>(planes) *
                           static_cast<uint64_t>(bits / 8);
    const uint64_t available = MemoryAvailableToProgram();
    if (bytes > available || bytes > SIZE_MAX / 2) {
        error = path + " is " + SizeText(w, h) + " pixels, which need " + MegabytesText(bytes) +
                " of memory; this program can get at most " + MegabytesText(available);
        return false;
    }
    return true;
}

bool MakeDocument(const std::string& path, int32_t w, int32_t h, bool rgb, int32_t bits, HostDocument& document,
                  std::string& error) {
    // Callers reach here only with depth 8 or 16 and with sides that CheckSize has passed, so only
    // the allocation failure is caught.
    try {
        document = MakeHostDocument(w, h, rgb, bits);
    } catch (const std::bad_alloc&) {
        error = path + " (" + SizeText(w, h) + " pixels) is too large to load into memory";
        return false;
    }
    return true;
}

// File samples (one byte each at 8 bits, two bytes high first at 16) into one row of the layer.
// Without alpha in the file the layer's alpha is full. raw16 keeps 16-bit file values as they are.
void FileRowToLayer(const uint8_t* in, int32_t fileChannels, bool raw16, HostDocument& doc, int32_t y) {
    // A layer pixel has Planes() samples and a file pixel has fileChannels, so the index i and the
    // index f step by different strides. Example: for a gray file with no alpha, fileChannels is 1
    // and planes is 2, so p=0 takes in[x] and p=1 is set full. Only 8- and 16-bit layers are
    // filled here; the readers create no others.
    const int32_t planes = doc.Planes();
    uint8_t* row = doc.pixels.data() + static_cast<size_t>(y) * doc.RowBytes();
    for (int32_t x = 0; x < doc.width; ++x)
        for (int32_t p = 0; p < planes; ++p) {
            const bool fromFile = p < fileChannels;
            const size_t i = static_cast<size_t>(x) * planes + p;
            const size_t f = static_cast<size_t>(x) * fileChannels + p;
            if (doc.depth == 8) {
                row[i] = fromFile ? in[f] : 255;
            } else {
                // File samples are big-endian: the first byte is the high one.
                const uint32_t v = fromFile ? static_cast<uint32_t>(in[2 * f] << 8 | in[2 * f + 1]) : 65535u;
                const uint16_t w = raw16 ? static_cast<uint16_t>(v) : FileToLayer16(v);
                std::memcpy(row + 2 * i, &w, 2);
            }
        }
}

// One row of the layer as file samples: 8-bit layers at 8 bits, the others at 16.
void LayerRowToFile(const HostDocument& doc, int32_t y, uint8_t* out) {
    // n counts samples, not bytes. For a float layer, NaN becomes 0 and other values are clamped
    // to 0..1 and scaled to 0..65535. For example, 0.5 gives lround(32767.5) = 32768, and 1.7
    // gives 65535.
    const size_t n = static_cast<size_t>(doc.width) * doc.Planes();
    const uint8_t* row = doc.pixels.data() + static_cast<size_t>(y) * doc.RowBytes();
    for (size_t i = 0; i < n; ++i) {
        uint16_t v;
        if (doc.depth == 8) {
            out[i] = row[i];
            continue;
        }
        if (doc.depth == 16) {
            uint16_t s;
            std::memcpy(&s, row + 2 * i, 2);
            v = LayerToFile16(s);
        } else {
            float s;
            std::memcpy(&s, row + 4 * i, 4);
            const double clamped = std::isnan(s) ? 0.0 : std::fmin(std::fmax(static_cast<double>(s), 0.0), 1.0);
            v = static_cast<uint16_t>(std::lround(clamped * 65535.0));
        }
        // The high byte is written first, which is the order PAM and 16-bit PNG samples use.
        out[2 * i] = static_cast<uint8_t>(v >> 8);
        out[2 * i + 1] = static_cast<uint8_t>(v);
    }
}

size_t FileRowBytes(const HostDocument& doc) {
    // Float layers are counted at 2 bytes a sample, because LayerRowToFile writes them at 16 bits.
    return static_cast<size_t>(doc.width) * doc.Planes() * (doc.depth == 8 ? 1 : 2);
}

// ---- PAM ----

bool ReadPamToken(std::FILE* f, std::string& token) {
    // A token ends at the whitespace after it, and that character is consumed. A token longer than
    // 64 characters, or reaching end of file with nothing read, gives false.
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
    // The 12-digit cap keeps the value below 10^12, so it cannot overflow int64. Signs and other
    // non-digits are refused.
    if (text.empty() || text.size() > 12) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

// Reads a P7 file whose magic has been checked; the file position is after "P7".
bool ReadPam(std::FILE* f, int64_t fileSize, const std::string& path, int64_t maxSide, bool raw16,
             HostDocument& document, std::string& error, const RowProgress& progress) {
    // -1 marks a field not yet seen. A field given twice keeps its last value, since ParseNumber
    // overwrites it.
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
        // An unknown keyword leaves field null, and the error below names that keyword.
        int64_t* field = token == "WIDTH" ? &width : token == "HEIGHT" ? &height : token == "DEPTH" ? &depth
                       : token == "MAXVAL"                                  ? &maxval
                                                                            : nullptr;
        if (!field || !ReadPamToken(f, value) || !ParseNumber(value, *field)) {
            error = broken + " (header field " + token + ")";
            return false;
        }
    }
    // A WIDTH or HEIGHT of 0 passes this check, but CheckSize refuses it.
    if (width < 0 || height < 0 || depth < 1 || maxval < 1) {
        error = broken + " (WIDTH, HEIGHT, DEPTH and MAXVAL are required)";
        return false;
    }
    static const char* const TupleTypes[] = {"GRAYSCALE", "GRAYSCALE_ALPHA", "RGB", "RGB_ALPHA"};
    // The depth > 4 test comes first, so TupleTypes[depth - 1] stays within bounds. Depth 2, for
    // example, must be GRAYSCALE_ALPHA. With no TUPLTYPE, the depth alone decides.
    if (depth > 4 || (!tupleType.empty() && tupleType != TupleTypes[depth - 1])) {
        error = path + ": unsupported PAM tuple type " + (tupleType.empty() ? "" : tupleType + " ") + "of depth " +
                std::to_string(depth) + " (use GRAYSCALE_ALPHA or RGB_ALPHA)";
        return false;
    }
    if (maxval != 255 && maxval != 65535) {
        error = path + ": unsupported PAM maxval " + std::to_string(maxval) + " (use 255 or 65535)";
        return false;
    }
    if (!CheckSize(path, width, height, maxSide, error)) return false;
    const int32_t channels = static_cast<int32_t>(depth);
    const int32_t bits = maxval == 255 ? 8 : 16;
    const size_t rowBytes = static_cast<size_t>(width) * channels * (bits / 8);
    // A PAM holds its samples as they are: a file too short for them is refused before they are allocated.
    const long position = std::ftell(f);
    if (fileSize >= 0 && position >= 0 &&
        static_cast<uint64_t>(fileSize - position) < static_cast<uint64_t>(rowBytes) * static_cast<uint64_t>(height)) {
        error = path + " is truncated";
        return false;
    }
    const bool rgb = channels >= 3;
    // The layer always has an alpha plane, so memory is counted for 4 planes (RGB) or 2 (gray),
    // whatever the file's channel count.
    if (!CheckMemory(path, width, height, rgb ? 4 : 2, bits, error)) return false;
    if (!MakeDocument(path, static_cast<int32_t>(width), static_cast<int32_t>(height), rgb, bits, document, error))
        return false;
    // flat marks a file without alpha. Its alpha plane has already been filled full by
    // FileRowToLayer.
    document.flat = channels == 1 || channels == 3;
    std::vector<uint8_t> row(rowBytes);
    for (int32_t y = 0; y < document.height; ++y) {
        if (std::fread(row.data(), 1, row.size(), f) != row.size()) {
            error = path + " is truncated";
            return false;
        }
        FileRowToLayer(row.data(), channels, raw16, document, y);
        // The callback receives the rows done and the total. Returning false stops with the
        // document only partly filled.
        if (progress && !progress(y + 1, document.height)) {
            error = StoppedByCaller;
            return false;
        }
    }
    return true;
}

bool WritePam(std::FILE* f, const HostDocument& doc, std::string& error, const RowProgress& progress) {
    // The output always carries alpha, with DEPTH Planes() (2 or 4). MAXVAL is 255 for 8-bit
    // layers and 65535 otherwise, float layers included.
    const char* type = doc.rgb ? "RGB_ALPHA" : "GRAYSCALE_ALPHA";
    if (std::fprintf(f, "P7\nWIDTH %d\nHEIGHT %d\nDEPTH %d\nMAXVAL %d\nTUPLTYPE %s\nENDHDR\n", doc.width, doc.height,
                     doc.Planes(), doc.depth == 8 ? 255 : 65535, type) < 0) {
        error = std::strerror(errno);
        return false;
    }
    std::vector<uint8_t> row(FileRowBytes(doc));
    for (int32_t y = 0; y < doc.height; ++y) {
        LayerRowToFile(doc, y, row.data());
        if (std::fwrite(row.data(), 1, row.size(), f) != row.size()) {
            error = std::strerror(errno);
            return false;
        }
        if (progress && !progress(y + 1, doc.height)) {
            error = StoppedByCaller;
            return false;
        }
    }
    return true;
}

// ---- PNG ----

#ifdef TW_HAVE_PNG

// The largest ratio deflate reaches (258-byte matches at two bits each), with room for the
// streams' own headers: compressed data shorter than this cannot hold the rows it claims.
constexpr uint64_t DeflateMaxRatio = 1032;
constexpr uint64_t DeflateSlack = 1 << 16;

// Owns libpng's structs for one read or write, and its address is the error pointer PngError
// receives. writing picks the matching destroy call, so it must be set before a write struct is
// created. message holds the last error text.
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
    // The text is truncated to 255 characters. png_longjmp then returns control to the setjmp of
    // whichever helper is running, so this function never returns.
    std::snprintf(context->message, sizeof context->message, "%s", message);
    png_longjmp(png, 1);
}

// libpng warnings are dropped.
void PngWarning(png_structp, png_const_charp) {}

struct PngHeader {
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colourType = 0, interlace = 0;
};

// The libpng calls that may fail, each behind its own jump point; nothing with a destructor
// lives in these frames.
bool PngReadHeader(PngContext& c, std::FILE* f, PngHeader& h) {
    if (setjmp(png_jmpbuf(c.png))) return false;
    png_init_io(c.png, f);
    // ReadImage has already read the 8 signature bytes, so libpng is told to skip them.
    png_set_sig_bytes(c.png, 8);
    png_set_user_limits(c.png, 0x7fffffff, 0x7fffffff);  // sizes are checked by the caller
    png_read_info(c.png, c.info);
    png_get_IHDR(c.png, c.info, &h.width, &h.height, &h.bitDepth, &h.colourType, &h.interlace, nullptr, nullptr);
    return true;
}

// The expansions that give every kind of PNG as gray+alpha or RGBA, alpha added when the file
// has none. Returns the number of passes, 0 on failure.
int PngSetExpansions(PngContext& c, const PngHeader& h, bool& hasAlpha, bool& rgb) {
    if (setjmp(png_jmpbuf(c.png))) return 0;
    // A palette file has the colour bit set, so it counts as RGB, and png_set_palette_to_rgb
    // expands it to match.
    hasAlpha = (h.colourType & PNG_COLOR_MASK_ALPHA) != 0;
    rgb = (h.colourType & PNG_COLOR_MASK_COLOR) != 0;
    if (h.colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(c.png);
    if (h.colourType == PNG_COLOR_TYPE_GRAY && h.bitDepth < 8) png_set_expand_gray_1_2_4_to_8(c.png);
    if (png_get_valid(c.png, c.info, PNG_INFO_tRNS)) {
        // A tRNS chunk becomes a real alpha channel, so the layer is then not flat.
        png_set_tRNS_to_alpha(c.png);
        hasAlpha = true;
    }
    // With no alpha, a full-value filler is added after the colour samples, so every row comes out
    // as gray+alpha or RGBA.
    if (!hasAlpha) png_set_add_alpha(c.png, 0xffff, PNG_FILLER_AFTER);
    // The pass count is 1 for a non-interlaced file and 7 for an Adam7 file. png_read_update_info
    // must follow the transforms so that the row size reflects them.
    const int passes = png_set_interlace_handling(c.png);
    png_read_update_info(c.png, c.info);
    return passes;
}

struct PngRowsJob {
    png_bytep base;
    size_t rowBytes;
    png_uint_32 height;
    int passes;
    const RowProgress* progress;
    bool stopped;
    bool sixteenBit;  // samples high byte first, to the layer's native order and scale
    bool raw16;       // keeping the file's 0..65535
};

// A row of 16-bit file samples, as read, turned into the layer's samples in place.
void FileSamplesToLayer16(uint8_t* p, size_t bytes, bool raw16) {
    // Each two-byte sample is read whole before being written back to the same place, so
    // converting in place works. An odd trailing byte is left as it is.
    for (size_t i = 0; i + 1 < bytes; i += 2) {
        const uint32_t v = static_cast<uint32_t>(p[i] << 8 | p[i + 1]);
        const uint16_t s = raw16 ? static_cast<uint16_t>(v) : FileToLayer16(v);
        std::memcpy(p + i, &s, 2);
    }
}

bool PngReadRows(PngContext& c, PngRowsJob& job) {
    if (setjmp(png_jmpbuf(c.png))) return false;
    // Example: an interlaced image of 100 rows reads 7 × 100 rows, so progress runs to a total of
    // 700. Each pass writes its pixels into the same row memory.
    const int64_t total = int64_t{job.passes} * job.height;
    for (int pass = 0; pass < job.passes; ++pass)
        for (png_uint_32 y = 0; y < job.height; ++y) {
            png_read_row(c.png, job.base + job.rowBytes * y, nullptr);
            // A row is complete after the last pass.
            if (job.sixteenBit && pass == job.passes - 1)
                FileSamplesToLayer16(job.base + job.rowBytes * y, job.rowBytes, job.raw16);
            if (*job.progress && !(*job.progress)(int64_t{pass} * job.height + y + 1, total)) {
                // A stop returns true with stopped set, so ReadPng can tell it apart from a libpng
                // error. In that case png_read_end is skipped.
                job.stopped = true;
                return true;
            }
        }
    png_read_end(c.png, c.info);
    return true;
}

void PngGetMetadata(PngContext& c, ImageMetadata& m) {
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 profileLength = 0;
    // This runs after png_read_end, so text chunks placed after the image data are included too.
    if (png_get_iCCP(c.png, c.info, &name, &compression, &profile, &profileLength) & PNG_INFO_iCCP) {
        m.hasIccProfile = true;
        m.iccName = name ? name : "";
        m.iccProfile.assign(profile, profile + profileLength);
    }
    int intent = 0;
    if (png_get_sRGB(c.png, c.info, &intent) & PNG_INFO_sRGB) {
        m.hasSrgb = true;
        m.srgbIntent = intent;
    }
    png_fixed_point gamma = 0;
    if (png_get_gAMA_fixed(c.png, c.info, &gamma) & PNG_INFO_gAMA) {
        m.hasGamma = true;
        m.gamma = gamma;
    }
    png_fixed_point x[8];
    if (png_get_cHRM_fixed(c.png, c.info, &x[0], &x[1], &x[2], &x[3], &x[4], &x[5], &x[6], &x[7]) & PNG_INFO_cHRM) {
        m.hasChromaticities = true;
        for (int i = 0; i < 8; ++i) m.chromaticities[i] = x[i];
    }
    png_uint_32 rx = 0, ry = 0;
    int unit = 0;
    if (png_get_pHYs(c.png, c.info, &rx, &ry, &unit) & PNG_INFO_pHYs) {
        m.hasPhysicalSize = true;
        m.pixelsPerUnitX = rx;
        m.pixelsPerUnitY = ry;
        m.unit = unit;
    }
    png_textp text = nullptr;
    int count = 0;
    png_get_text(c.png, c.info, &text, &count);
    for (int i = 0; i < count; ++i) {
        ImageText t;
        t.compression = text[i].compression;
        t.key = text[i].key ? text[i].key : "";
        // A compression of 1 or more marks iTXt, whose length is in itxt_length and which alone
        // has language fields. tEXt and zTXt use text_length.
        if (text[i].text) t.text.assign(text[i].text, text[i].compression >= 1 ? text[i].itxt_length : text[i].text_length);
        if (text[i].compression >= 1) {
            t.language = text[i].lang ? text[i].lang : "";
            t.translatedKey = text[i].lang_key ? text[i].lang_key : "";
        }
        // Texts are appended to any already in m.
        m.texts.push_back(std::move(t));
    }
#ifdef PNG_eXIf_SUPPORTED
    png_bytep exif = nullptr;
    png_uint_32 exifLength = 0;
    if (png_get_eXIf_1(c.png, c.info, &exifLength, &exif) & PNG_INFO_eXIf) m.exif.assign(exif, exif + exifLength);
#endif
}

bool ReadPng(std::FILE* f, int64_t fileSize, const std::string& path, int64_t maxSide, bool raw16,
             HostDocument& document, std::string& error, ImageMetadata* metadata, const RowProgress& progress) {
    PngContext c;
    c.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &c, &PngError, &PngWarning);
    if (c.png) c.info = png_create_info_struct(c.png);
    if (!c.png || !c.info) {
        error = "out of memory reading " + path;
        return false;
    }
    const std::string broken = path + " is a broken PNG file (";
    PngHeader h;
    if (!PngReadHeader(c, f, h)) {
        error = broken + c.message + ")";
        return false;
    }
    if (!CheckSize(path, h.width, h.height, maxSide, error)) return false;
    // Compressed data that cannot hold the rows the header claims: a corrupt or cut header.
    const uint64_t bitsPerPixel = static_cast<uint64_t>(h.bitDepth) * png_get_channels(c.png, c.info);
    const uint64_t rawBytes = (static_cast<uint64_t>(h.width) * bitsPerPixel + 7) / 8 * h.height;
    if (fileSize >= 0 && rawBytes > static_cast<uint64_t>(fileSize) * DeflateMaxRatio + DeflateSlack) {
        error = path + " is truncated or broken: its " + std::to_string(fileSize) + " bytes cannot hold the " +
                SizeText(h.width, h.height) + " pixels its header claims";
        return false;
    }
    bool hasAlpha = false, rgb = false;
    const int passes = PngSetExpansions(c, h, hasAlpha, rgb);
    if (passes == 0) {
        error = broken + c.message + ")";
        return false;
    }
    // Palette and sub-8-bit files arrive as 8-bit after the expansions; only 16-bit files give a
    // 16-bit layer.
    const int32_t bits = h.bitDepth == 16 ? 16 : 8;
    if (!CheckMemory(path, h.width, h.height, rgb ? 4 : 2, bits, error)) return false;
    const int32_t w = static_cast<int32_t>(h.width), ht = static_cast<int32_t>(h.height);
    if (!MakeDocument(path, w, ht, rgb, bits, document, error)) return false;
    document.flat = !hasAlpha;
    const size_t rowBytes = png_get_rowbytes(c.png, c.info);
    // After the expansions, libpng's row must equal the layer's packed row of width × (2 or 4) ×
    // (1 or 2) bytes. Rows are read straight into pixels, so a different size would not fit the
    // layer's rows.
    if (rowBytes != document.RowBytes()) {
        error = broken + "unexpected row size)";
        return false;
    }
    // The rows are read in place, each 16-bit row rescaled as soon as it is complete.
    PngRowsJob job{document.pixels.data(), rowBytes, h.height, passes, &progress, false, bits == 16, raw16};
    if (!PngReadRows(c, job)) {
        error = broken + c.message + ")";
        return false;
    }
    if (job.stopped) {
        error = StoppedByCaller;
        return false;
    }
    // Metadata is gathered only after every row has been read.
    if (metadata) PngGetMetadata(c, *metadata);
    return true;
}

// These sinks let PngCheckHeader run png_write_info without producing output.
void PngWriteToNothing(png_structp, png_bytep, png_size_t) {}
void PngFlushNothing(png_structp) {}

bool PngSetHeader(PngContext& c, const HostDocument& doc) {
    if (setjmp(png_jmpbuf(c.png))) return false;
    // libpng's own default refuses sides over a million pixels; the layer's limit is the caller's.
    png_set_user_limits(c.png, 0x7fffffff, 0x7fffffff);
    // Only 8 or 16 bits and alpha colour types are written, so float layers go out as 16-bit.
    png_set_IHDR(c.png, c.info, static_cast<png_uint_32>(doc.width), static_cast<png_uint_32>(doc.height),
                 doc.depth == 8 ? 8 : 16, doc.rgb ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_GRAY_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    return true;
}

// Each chunk on its own: one libpng refuses (a profile that does not suit the colour type)
// is left out and the others kept.
bool PngSetChunk(PngContext& c, const ImageMetadata& m, int which) {
    if (setjmp(png_jmpbuf(c.png))) return false;
    // which values 0 to 5 select iCCP, sRGB, gAMA, cHRM, pHYs and eXIf. Each is set only when m
    // holds it.
    switch (which) {
        case 0:
            if (m.hasIccProfile)
                png_set_iCCP(c.png, c.info, m.iccName.empty() ? "ICC profile" : m.iccName.c_str(), 0,
                             m.iccProfile.data(), static_cast<png_uint_32>(m.iccProfile.size()));
            break;
        case 1:
            if (m.hasSrgb) png_set_sRGB(c.png, c.info, m.srgbIntent);
            break;
        case 2:
            if (m.hasGamma) png_set_gAMA_fixed(c.png, c.info, m.gamma);
            break;
        case 3:
            if (m.hasChromaticities) {
                const int32_t* x = m.chromaticities;
                png_set_cHRM_fixed(c.png, c.info, x[0], x[1], x[2], x[3], x[4], x[5], x[6], x[7]);
            }
            break;
        case 4:
            if (m.hasPhysicalSize) png_set_pHYs(c.png, c.info, m.pixelsPerUnitX, m.pixelsPerUnitY, m.unit);
            break;
        case 5:
#ifdef PNG_eXIf_SUPPORTED
            if (!m.exif.empty())
                png_set_eXIf_1(c.png, c.info, static_cast<png_uint_32>(m.exif.size()),
                               const_cast<png_bytep>(m.exif.data()));
#endif
            break;
    }
    return true;
}

bool PngSetTexts(PngContext& c, png_textp texts, int count) {
    if (setjmp(png_jmpbuf(c.png))) return false;
    png_set_text(c.png, c.info, texts, count);
    return true;
}

void PngSetMetadata(PngContext& c, const ImageMetadata& m) {
    for (int which = 0; which < 6; ++which) PngSetChunk(c, m, which);
    if (m.texts.empty()) return;
    std::vector<png_text> texts(m.texts.size());
    for (size_t i = 0; i < m.texts.size(); ++i) {
        const ImageText& t = m.texts[i];
        png_text& p = texts[i];
        p.compression = t.compression;
        p.key = const_cast<png_charp>(t.key.c_str());
        p.text = const_cast<png_charp>(t.text.c_str());
        // An iTXt entry (compression 1 or more) carries its length in itxt_length plus its
        // language fields; the other kinds use text_length and no language.
        p.text_length = t.compression >= 1 ? 0 : t.text.size();
        p.itxt_length = t.compression >= 1 ? t.text.size() : 0;
        p.lang = t.compression >= 1 ? const_cast<png_charp>(t.language.c_str()) : nullptr;
        p.lang_key = t.compression >= 1 ? const_cast<png_charp>(t.translatedKey.c_str()) : nullptr;
    }
    // The png_text entries borrow c_str pointers from m.texts, which stay valid through this call.
    PngSetTexts(c, texts.data(), static_cast<int>(texts.size()));
}

// Everything before the image data (signature, header, colour and text chunks), as libpng
// writes it, into head.
void PngAppendToVector(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

bool PngWriteHead(PngContext& c, std::vector<uint8_t>& head) {
    if (setjmp(png_jmpbuf(c.png))) return false;
    png_set_write_fn(c.png, &head, &PngAppendToVector, &PngFlushNothing);
    // The signature and every chunk before the image data are emitted into head. Nothing reaches
    // the file yet, so a libpng error here leaves the file untouched.
    png_write_info(c.png, c.info);
    return true;
}

bool PngCheckHeader(PngContext& c) {
    if (setjmp(png_jmpbuf(c.png))) return false;
    // This runs libpng's header and chunk checks and discards the bytes, which lets
    // CheckLayerWritable test a layer without writing.
    png_set_write_fn(c.png, nullptr, &PngWriteToNothing, &PngFlushNothing);
    png_write_info(c.png, c.info);
    return true;
}

bool MakePngWriter(PngContext& c, std::string& error) {
    // Set before creation, so the destructor uses the write destroy call even when creation fails
    // halfway.
    c.writing = true;
    c.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &c, &PngError, &PngWarning);
    if (c.png) c.info = png_create_info_struct(c.png);
    if (!c.png || !c.info) {
        error = "out of memory";
        return false;
    }
    return true;
}

bool WritePng(std::FILE* f, const HostDocument& doc, std::string& error, const ImageMetadata* metadata,
              const RowProgress& progress) {
    std::vector<uint8_t> head;
    {
        PngContext c;
        if (!MakePngWriter(c, error)) return false;
        if (!PngSetHeader(c, doc)) {
            error = c.message;
            return false;
        }
        if (metadata) PngSetMetadata(c, *metadata);
        if (!PngWriteHead(c, head)) {
            error = c.message;
            return false;
        }
    }
    if (std::fwrite(head.data(), 1, head.size(), f) != head.size()) {
        error = std::strerror(errno);
        return false;
    }
    // Example: a 16-bit RGBA layer gives 4 × 2 = 8 bytes a pixel.
    const int32_t bytesPerPixel = doc.Planes() * (doc.depth == 8 ? 1 : 2);
    return WritePngImageData(f, doc.height, FileRowBytes(doc), bytesPerPixel,
                             [&doc](int32_t y, uint8_t* row) { LayerRowToFile(doc, y, row); }, error, progress);
}

#endif  // TW_HAVE_PNG

// Opens a file and decodes it by its signature.
bool ReadImage(const std::string& path, int64_t maxSide, bool raw16, HostDocument& document, ImageFormat& format,
               std::string& error, ImageMetadata* metadata, const RowProgress& progress) {
    FilePtr file = OpenForReading(path, error);
    if (!file) return false;
    const int64_t fileSize = FileSize(file.get());
    uint8_t magic[8] = {};
    const size_t got = std::fread(magic, 1, sizeof magic, file.get());
    static const uint8_t PngMagic[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // A PNG needs the full 8-byte signature. The file position is then 8, which matches
    // png_set_sig_bytes(8) in PngReadHeader.
    if (got == 8 && std::memcmp(magic, PngMagic, 8) == 0) {
        format = ImageFormat::Png;
#ifdef TW_HAVE_PNG
        return ReadPng(file.get(), fileSize, path, maxSide, raw16, document, error, metadata, progress);
#else
        (void)metadata;
        error = path + " is a PNG image; this build reads PAM images only (P7, GRAYSCALE_ALPHA or RGB_ALPHA)";
        return false;
#endif
    }
    if (got >= 3 && magic[0] == 'P' && magic[1] == '7' &&
        (magic[2] == '\n' || magic[2] == ' ' || magic[2] == '\r' || magic[2] == '\t')) {
        format = ImageFormat::Pam;
        // The seek goes back to just after "P7", so the whitespace after the magic is read as the
        // first separator.
        std::fseek(file.get(), 2, SEEK_SET);
        return ReadPam(file.get(), fileSize, path, maxSide, raw16, document, error, progress);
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

uint64_t MemoryAvailableToProgram() {
    // UINT64_MAX remains when nothing can be measured.
    uint64_t available = UINT64_MAX;
#ifdef _WIN32
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    // On Windows the figure is the smaller of the commit limit and the virtual address space.
    if (GlobalMemoryStatusEx(&status)) available = std::min<uint64_t>(status.ullTotalPageFile, status.ullTotalVirtual);
#else
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0) {
        uint64_t total = static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
        // Swap counts too: the kernel lets a program use it.
        if (std::FILE* meminfo = std::fopen("/proc/meminfo", "r")) {
            char line[256];
            while (std::fgets(line, sizeof line, meminfo)) {
                unsigned long long kb = 0;
                // Only the SwapTotal line matches; every other line scans nothing.
                if (std::sscanf(line, "SwapTotal: %llu kB", &kb) == 1) total += kb * 1024ull;
            }
            std::fclose(meminfo);
        }
        available = total;
    }
    // The soft limits on address space and data size, when set, lower the total. Example: 8 GiB of
    // RAM plus 2 GiB of swap with RLIMIT_AS at 4 GiB gives 4 GiB.
    for (int resource : {RLIMIT_AS, RLIMIT_DATA}) {
        struct rlimit limit;
        if (getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
            available = std::min<uint64_t>(available, static_cast<uint64_t>(limit.rlim_cur));
    }
#endif
    return available;
}

bool ReadLayerImage(const std::string& path, int64_t maxSide, HostDocument& document, ImageFormat& format,
                    std::string& error, ImageMetadata* metadata, const RowProgress& progress) {
    // raw16 is false, so 16-bit samples are converted with FileToLayer16 into the layer's scale.
    return ReadImage(path, maxSide, false, document, format, error, metadata, progress);
}

bool ReadMaskImage(const std::string& path, int32_t width, int32_t height, std::vector<uint8_t>& mask,
                   std::string& error) {
    HostDocument image;
    ImageFormat format;
    // raw16 keeps 16-bit values at the file's 0..65535. INT32_MAX lifts the side limit, since the
    // size must match the image's anyway.
    if (!ReadImage(path, INT32_MAX, true, image, format, error, nullptr, {})) return false;
    if (image.rgb) {
        error = "the mask " + path + " must be a grayscale image";
        return false;
    }
    if (image.width != width || image.height != height) {
        error = "the mask " + path + " is " + SizeText(image.width, image.height) + " pixels, the image " +
                SizeText(width, height);
        return false;
    }
    mask.resize(static_cast<size_t>(width) * height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            // The gray channel as in the file; alpha is ignored.
            const uint32_t v = static_cast<uint32_t>(image.Sample(x, y, 0));
            // 16-bit values are rounded to 0..255. Example: 32768 gives (8,355,840 + 32,767) /
            // 65,535 = 128, and 65535 gives 255.
            mask[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(image.depth == 8 ? v : (v * 255u + 32767u) / 65535u);
        }
    return true;
}

bool CheckLayerWritable(ImageFormat format, const HostDocument& document, std::string& error) {
    // A PAM can hold any layer. For PNG, libpng builds the header and chunks without writing, so a
    // layer it refuses is reported before any file is touched.
    if (format == ImageFormat::Pam) return true;
#ifdef TW_HAVE_PNG
    PngContext c;
    if (!MakePngWriter(c, error)) return false;
    if (!PngSetHeader(c, document) || !PngCheckHeader(c)) {
        error = std::string("a PNG cannot hold this layer (") + c.message + ")";
        return false;
    }
    return true;
#else
    (void)document;
    error = "this build writes PAM images only";
    return false;
#endif
}

bool WriteLayerImage(std::FILE* file, ImageFormat format, const HostDocument& document, std::string& error,
                     const ImageMetadata* metadata, const RowProgress& progress) {
    // PAM goes to WritePam. Any other format goes to WritePng when PNG is built in, and otherwise
    // fails.
    if (format == ImageFormat::Pam) return WritePam(file, document, error, progress);
#ifdef TW_HAVE_PNG
    return WritePng(file, document, error, metadata, progress);
#else
    (void)metadata;
    error = "this build writes PAM images only";
    return false;
#endif
}
