// PNG and PAM files of the command line: round trips at 8 and 16 bits, the 0..65535 ↔
// 0..32768 scaling, and the refusals a user meets.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "host/ImageFiles.h"
#include "tests/host/TestFiles.h"

namespace {

void WriteText(const std::string& path, const std::string& bytes) {
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before anything reads it.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Fills every plane with a value that changes with x, y and plane, wrapped by fmod into 0 to
// FullScale(). Where FullScale() is 255, x = 2, y = 3, p = 1 gives 74 + 303 + 13 = 390, and 390
// mod 256 = 134.
HostDocument Gradient(int32_t w, int32_t h, bool rgb, int32_t depth) {
    HostDocument doc = MakeHostDocument(w, h, rgb, depth);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            for (int32_t p = 0; p < doc.Planes(); ++p)
                doc.SetSample(x, y, p, std::fmod((x * 37 + y * 101 + p * 13) * 1.0, doc.FullScale() + 1));
    return doc;
}

// An ASSERT here only returns from this helper, so a failed open skips the write without ending
// the test.
void Write(const std::string& path, ImageFormat format, const HostDocument& doc) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::string error;
    EXPECT_TRUE(WriteLayerImage(f, format, doc, error)) << error;
    std::fclose(f);
}

struct RoundTrip {
    ImageFormat format;
    bool rgb;
    int32_t depth;
};

class LayerRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

// Pixels must match exactly, including at 16 bits, since every layer value survives layer to file
// to layer, as the scaling test checks.
TEST_P(LayerRoundTrip, GivesBackTheSameLayer) {
    const RoundTrip c = GetParam();
    const HostDocument doc = Gradient(53, 21, c.rgb, c.depth);
    const std::string path = TempPath("roundtrip");
    Write(path, c.format, doc);
    HostDocument back;
    ImageFormat format;
    std::string error;
    // 2000000 is the largest width or height the reader accepts. The refusal cases test it from
    // both sides.
    ASSERT_TRUE(ReadLayerImage(path, 2000000, back, format, error)) << error;
    EXPECT_EQ(format, c.format);
    EXPECT_EQ(back.width, 53);
    EXPECT_EQ(back.height, 21);
    EXPECT_EQ(back.rgb, c.rgb);
    EXPECT_EQ(back.depth, c.depth);
    EXPECT_EQ(back.pixels, doc.pixels);
    std::remove(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(Host, LayerRoundTrip,
                         ::testing::Values(RoundTrip{ImageFormat::Png, true, 8}, RoundTrip{ImageFormat::Png, false, 8},
                                           RoundTrip{ImageFormat::Png, true, 16},
                                           RoundTrip{ImageFormat::Png, false, 16},
                                           RoundTrip{ImageFormat::Pam, true, 8}, RoundTrip{ImageFormat::Pam, false, 16}));

TEST(SixteenBitScaling, LayerValuesSurviveAFileAndFileValuesMapWithRounding) {
    // Every layer value from 0 to 32768 must come back unchanged through the file scale. File
    // values are not checked this way, because 65536 of them share 32769 layer values.
    for (uint32_t v = 0; v <= 32768; ++v) ASSERT_EQ(FileToLayer16(LayerToFile16(v)), v);
    EXPECT_EQ(FileToLayer16(0), 0);
    EXPECT_EQ(FileToLayer16(65535), 32768);
    // File to layer rounds v × 32768 / 65535 to the nearest integer: 32768 gives 16384.25, so
    // 16384, and 3 gives 1.50002, so 2.
    EXPECT_EQ(FileToLayer16(32768), 16384);  // 16384.25
    EXPECT_EQ(FileToLayer16(3), 2);          // 1.50002
    EXPECT_EQ(LayerToFile16(32768), 65535);
    EXPECT_EQ(LayerToFile16(40000), 65535);  // over full scale: capped
    // Layer to file rounds v × 65535 / 32768: 1 gives 1.99997, so 2. Values above full scale are
    // capped at 65535.
    EXPECT_EQ(LayerToFile16(1), 2);          // 1.99997
}

TEST(ImageFiles, SixteenBitPamSamplesAreScaled) {
    const std::string path = TempPath("ga16.pam");
    // A header with a comment line, two channels and a 16-bit MAXVAL. The four expectations below
    // show each sample goes through FileToLayer16.
    WriteText(path, std::string("P7\n# a comment\nWIDTH 2\nHEIGHT 1\nDEPTH 2\nMAXVAL 65535\nTUPLTYPE GRAYSCALE_ALPHA\n"
                                "ENDHDR\n") +
                        std::string("\xFF\xFF\x80\x00\x00\x03\x00\x00", 8));
    HostDocument doc;
    ImageFormat format;
    std::string error;
    ASSERT_TRUE(ReadLayerImage(path, 2000000, doc, format, error)) << error;
    EXPECT_FALSE(doc.rgb);
    EXPECT_EQ(doc.depth, 16);
    EXPECT_EQ(doc.Sample(0, 0, 0), 32768);
    EXPECT_EQ(doc.Sample(0, 0, 1), 16384);
    EXPECT_EQ(doc.Sample(1, 0, 0), 2);
    EXPECT_EQ(doc.Sample(1, 0, 1), 0);
    std::remove(path.c_str());
}

// Float samples from 0 to 1 map onto the 16-bit layer range. Values above 1 are capped at 32768
// and values below 0 at 0, so 1.5, 0.5 and -1 read back as 32768, 16384 and 0.
TEST(ImageFiles, ThirtyTwoBitLayersAreWrittenAsSixteenBit) {
    HostDocument doc = MakeHostDocument(3, 1, false, 32);
    doc.SetSample(0, 0, 0, 1.5);
    doc.SetSample(1, 0, 0, 0.5);
    doc.SetSample(2, 0, 0, -1);
    doc.SetSample(0, 0, 1, 1);
    const std::string path = TempPath("float.png");
    Write(path, ImageFormat::Png, doc);
    HostDocument back;
    ImageFormat format;
    std::string error;
    ASSERT_TRUE(ReadLayerImage(path, 2000000, back, format, error)) << error;
    EXPECT_EQ(back.depth, 16);
    EXPECT_EQ(back.Sample(0, 0, 0), 32768);
    EXPECT_EQ(back.Sample(1, 0, 0), 16384);
    EXPECT_EQ(back.Sample(2, 0, 0), 0);
    std::remove(path.c_str());
}

// A PNG written by libpng's simplified interface, for the kinds our writer never makes.
std::string WriteSimplePng(const std::string& name, png_uint_32 format, png_uint_32 width, png_uint_32 height) {
    const std::string path = TempPath(name);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = format;
    // Every pixel byte is 7. PNG_IMAGE_SIZE sizes the buffer for the format's channel count and
    // width.
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image), 7);
    uint8_t colormap[3 * 256] = {};
    image.colormap_entries = 256;
    // The all-zero colour map is passed only for colour-mapped formats. A zero return from libpng
    // means the write failed.
    EXPECT_NE(png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0,
                                      (format & PNG_FORMAT_FLAG_COLORMAP) ? colormap : nullptr),
              0);
    return path;
}

// libpng's writer refuses images wider than a million pixels; this one is put together by hand.
std::string WriteWidePng(const std::string& name, uint32_t width) {
    const std::string path = TempPath(name);
    // The data is one scanline: a leading byte, then four zero bytes per pixel, built by PngBytes
    // rather than libpng.
    WriteText(path, PngBytes(width, 1, std::string(1 + static_cast<size_t>(width) * 4, '\0')));
    return path;
}

// Files without alpha are backgrounds: opaque, flat documents (the module refuses them itself).
TEST(ImageFiles, FilesWithoutAlphaReadAsFlatOpaqueDocuments) {
    struct Case {
        std::string path;
        bool rgb;
        int32_t depth;
    } cases[] = {
        {WriteSimplePng("rgb.png", PNG_FORMAT_RGB, 4, 4), true, 8},
        {WriteSimplePng("gray.png", PNG_FORMAT_GRAY, 4, 4), false, 8},
        {[] {
             WriteText(TempPath("rgb16.pam"), std::string("P7\nWIDTH 1\nHEIGHT 1\nDEPTH 3\nMAXVAL 65535\nTUPLTYPE RGB\nENDHDR\n") +
                                                  std::string("\xff\xff\x80\x00\x00\x01", 6));
             return TempPath("rgb16.pam");
         }(),
         true, 16},
    };
    for (const Case& c : cases) {
        HostDocument doc;
        ImageFormat format;
        std::string error;
        ASSERT_TRUE(ReadLayerImage(c.path, 2000000, doc, format, error)) << error;
        EXPECT_TRUE(doc.flat) << c.path;
        EXPECT_EQ(doc.rgb, c.rgb) << c.path;
        EXPECT_EQ(doc.depth, c.depth) << c.path;
        // With no alpha in the file, the alpha plane is filled at full scale, so every pixel is
        // opaque.
        EXPECT_EQ(doc.Sample(0, 0, doc.AlphaPlane()), doc.FullScale()) << c.path;
        if (c.depth == 16) {
            EXPECT_EQ(doc.Sample(0, 0, 0), 32768);
            // The 16-bit colour samples are compared through FileToLayer16, which ties the
            // expectations to the same rounding the reader uses.
            EXPECT_EQ(doc.Sample(0, 0, 1), FileToLayer16(0x8000));
            EXPECT_EQ(doc.Sample(0, 0, 2), FileToLayer16(1));
        }
        std::remove(c.path.c_str());
    }
}

// name becomes the test's name, make writes the file and returns its path, and message is a
// substring the error text must contain.
struct Refusal {
    const char* name;
    std::string (*make)();
    const char* message;
};

class RefusedFiles : public ::testing::TestWithParam<Refusal> {};

TEST_P(RefusedFiles, GetAClearMessage) {
    const Refusal c = GetParam();
    const std::string path = c.make();
    HostDocument doc;
    ImageFormat format;
    std::string error;
    // A refused read must fail and leave an error that contains the expected words.
    EXPECT_FALSE(ReadLayerImage(path, 2000000, doc, format, error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    std::remove(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Host, RefusedFiles,
    ::testing::Values(
        Refusal{"missing", [] { return TempPath("does-not-exist.png"); }, "cannot open"},
        Refusal{"text",
                [] {
                    WriteText(TempPath("text.png"), "not an image at all");
                    return TempPath("text.png");
                },
                "is not a PNG image"},
        Refusal{"wide", [] { return WriteWidePng("wide.png", 2000001); },
                "at most 2000000 pixels a side"},
        Refusal{"tallpam",
                [] {
                    // Refused from its header alone: the pixels are never read.
                    WriteText(TempPath("tall.pam"),
                              "P7\nWIDTH 1\nHEIGHT 2000001\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n");
                    return TempPath("tall.pam");
                },
                "at most 2000000 pixels a side"},
        Refusal{"maxval",
                [] {
                    // DEPTH 2 with a MAXVAL of 1023. The error must quote the maxval.
                    WriteText(TempPath("max.pam"), "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 2\nMAXVAL 1023\nENDHDR\nabcd");
                    return TempPath("max.pam");
                },
                "maxval 1023"},
        Refusal{"truncated",
                [] {
                    // A 4 by 4 image of four 8-bit channels needs 64 bytes of pixels, but only 3
                    // follow ENDHDR.
                    WriteText(TempPath("short.pam"),
                              "P7\nWIDTH 4\nHEIGHT 4\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\nabc");
                    return TempPath("short.pam");
                },
                "truncated"},
        Refusal{"brokenpng",
                [] {
                    const std::string path = WriteSimplePng("broken.png", PNG_FORMAT_RGBA, 64, 64);
                    std::string bytes;
                    {
                        std::ifstream in(path, std::ios::binary);
                        bytes.assign(std::istreambuf_iterator<char>(in), {});
                    }
                    WriteText(path, bytes.substr(0, bytes.size() / 2));
                    return path;
                },
                "broken PNG"}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

// Masks are 8-bit however they are stored: the 16-bit gray samples come out as 255 and 128.
TEST(MaskFiles, GrayMasksOfTheImageSize) {
    const std::string path = TempPath("mask.pam");
    WriteText(path, std::string("P7\nWIDTH 2\nHEIGHT 1\nDEPTH 1\nMAXVAL 65535\nTUPLTYPE GRAYSCALE\nENDHDR\n") +
                        std::string("\xFF\xFF\x80\x00", 4));
    std::vector<uint8_t> mask;
    std::string error;
    ASSERT_TRUE(ReadMaskImage(path, 2, 1, mask, error)) << error;
    EXPECT_EQ(mask, (std::vector<uint8_t>{255, 128}));
    // A mask whose size differs from the requested one is refused, and the error states the file's
    // actual size.
    EXPECT_FALSE(ReadMaskImage(path, 3, 1, mask, error));
    EXPECT_NE(error.find("is 2 x 1 pixels"), std::string::npos) << error;
    const std::string rgba = WriteSimplePng("mask-rgba.png", PNG_FORMAT_RGBA, 2, 1);
    // A mask must be a single gray channel, so an RGBA file is refused.
    EXPECT_FALSE(ReadMaskImage(rgba, 2, 1, mask, error));
    EXPECT_NE(error.find("grayscale"), std::string::npos) << error;
    std::remove(path.c_str());
    std::remove(rgba.c_str());
}

}  // namespace

namespace {

// Exactly 2000000 pixels wide is still accepted, one below the refused wide case.
TEST(ImageFiles, TheLargestSizeIsAccepted) {
    const std::string path = WriteWidePng("widest.png", 2000000);
    HostDocument doc;
    ImageFormat format;
    std::string error;
    EXPECT_TRUE(ReadLayerImage(path, 2000000, doc, format, error)) << error;
    EXPECT_EQ(doc.width, 2000000);
    std::remove(path.c_str());
}

}  // namespace

namespace {

// ---- Every colour type of PNG, read as the layer it means ----

struct PngKind {
    // Becomes the test name through the printer given to INSTANTIATE_TEST_SUITE_P.
    const char* name;
    int colourType;
    int bitDepth;
    bool transparentColour;  // a tRNS chunk
    // Written with Adam7 interlacing.
    bool interlaced;
};

// Samples per pixel in the file. A palette image stores one index, and the default covers RGB with
// alpha at 4.
int FileChannels(int colourType) {
    switch (colourType) {
        case PNG_COLOR_TYPE_GRAY:
        case PNG_COLOR_TYPE_PALETTE:
            return 1;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            return 2;
        case PNG_COLOR_TYPE_RGB:
            return 3;
        default:
            return 4;
    }
}

// Only 4 rows, so the third Adam7 pass, which starts at row 4, has no pixels at all.
constexpr int W = 5, H = 4;

// The file's sample of channel c at (x, y), at its bit depth (a palette index for palettes).
uint32_t FileSample(const PngKind& k, int x, int y, int c) {
    // The largest sample at the kind's bit depth, for example 3 at 2 bits.
    const uint32_t max = (1u << k.bitDepth) - 1;
    // Palette indices cycle through at most 6 entries, and fewer when the depth allows fewer. At 2
    // bits they are (x + 5y) mod 4.
    if (k.colourType == PNG_COLOR_TYPE_PALETTE) return static_cast<uint32_t>(x + y * W) % std::min(max + 1, 6u);
    // A multiplicative hash in 32-bit unsigned arithmetic, reduced to the depth's range. For x =
    // 1, y = 0, c = 0 at 8 bits, 5 × 2654435761 wraps to 387276917, shifting right by 7 gives
    // 3025600, and mod 256 gives 192.
    return static_cast<uint32_t>((x * 5 + y * 7 + c * 3) * 2654435761u >> 7) % (max + 1);
}

// Palette entry i: colour (40 i, 20 i + 5, 255 - 30 i); with tRNS entry 1 is clear and entry 2 half.
png_color PaletteEntry(int i) {
    return png_color{static_cast<png_byte>(40 * i), static_cast<png_byte>(20 * i + 5), static_cast<png_byte>(255 - 30 * i)};
}
// Alpha for palette entries 0 to 2 only. Entries from 3 on have no tRNS value and stay opaque.
const png_byte PaletteAlpha[] = {255, 0, 128};

// The transparent colour of a tRNS chunk: the samples of pixel (1, 0).
std::string WriteKindPng(const PngKind& k, const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // A libpng error jumps back here. The failure is recorded, the structures are freed, and the
    // path is still returned.
    if (setjmp(png_jmpbuf(png))) {
        ADD_FAILURE() << "libpng refused " << k.name;
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return path;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, W, H, k.bitDepth, k.colourType,
                 k.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color palette[6];
    for (int i = 0; i < 6; ++i) palette[i] = PaletteEntry(i);
    // The palette has min(6, 2^depth) entries, so 4 at 2 bits and 6 at 4 and 8 bits, which matches
    // the range of FileSample's indices.
    if (k.colourType == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, palette, std::min(6, 1 << k.bitDepth));
    png_color_16 colour{};
    if (k.transparentColour) {
        if (k.colourType == PNG_COLOR_TYPE_PALETTE) {
            png_set_tRNS(png, info, PaletteAlpha, 3, nullptr);
        } else {
            // Gray uses only the gray field and RGB only red, green and blue. Filling all four
            // from pixel (1, 0) serves both kinds.
            colour.gray = static_cast<png_uint_16>(FileSample(k, 1, 0, 0));
            colour.red = static_cast<png_uint_16>(FileSample(k, 1, 0, 0));
            colour.green = static_cast<png_uint_16>(FileSample(k, 1, 0, 1));
            colour.blue = static_cast<png_uint_16>(FileSample(k, 1, 0, 2));
            png_set_tRNS(png, info, nullptr, 0, &colour);
        }
    }
    png_write_info(png, info);
    // Set after the header is written. Rows are then supplied one sample per byte, and libpng
    // packs sub-byte depths itself.
    if (k.bitDepth < 8) png_set_packing(png);
    const int channels = FileChannels(k.colourType);
    const int bytes = k.bitDepth == 16 ? 2 : 1;
    std::vector<png_byte> rows(static_cast<size_t>(W * H * channels * bytes));
    std::vector<png_bytep> pointers(H);
    for (int y = 0; y < H; ++y) {
        pointers[y] = rows.data() + static_cast<size_t>(y) * W * channels * bytes;
        for (int x = 0; x < W; ++x)
            for (int c = 0; c < channels; ++c) {
                const uint32_t v = FileSample(k, x, y, c);
                png_bytep s = pointers[y] + (x * channels + c) * bytes;
                if (bytes == 2) {
                    // 16-bit samples go high byte first, as PNG stores them.
                    s[0] = static_cast<png_byte>(v >> 8);
                    s[1] = static_cast<png_byte>(v);
                } else {
                    s[0] = static_cast<png_byte>(v);
                }
            }
    }
    // Given whole rows, libpng produces the interlaced passes itself.
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return path;
}

// A file sample on the layer's scale: 0..255 for depths up to 8, 0..32768 for 16.
double LayerValue(const PngKind& k, uint32_t v) {
    if (k.bitDepth == 16) return FileToLayer16(v);
    return v * 255.0 / ((1u << k.bitDepth) - 1);
}

class PngKinds : public ::testing::TestWithParam<PngKind> {};

TEST_P(PngKinds, ReadAsTheLayerTheyMean) {
    const PngKind k = GetParam();
    const std::string path = WriteKindPng(k, TempPath("kind.png"));
    HostDocument doc;
    ImageFormat format;
    std::string error;
    ASSERT_TRUE(ReadLayerImage(path, 2000000, doc, format, error)) << error;
    std::remove(path.c_str());
    const bool palette = k.colourType == PNG_COLOR_TYPE_PALETTE;
    const bool fileAlpha = (k.colourType & PNG_COLOR_MASK_ALPHA) != 0;
    EXPECT_EQ(doc.rgb, (k.colourType & PNG_COLOR_MASK_COLOR) != 0);
    EXPECT_EQ(doc.depth, k.bitDepth == 16 ? 16 : 8);
    // A tRNS chunk alone makes the layer transparent, so only a file with neither an alpha channel
    // nor tRNS reads as flat.
    EXPECT_EQ(doc.flat, !fileAlpha && !k.transparentColour) << "only a file without any alpha is a background";
    const int colours = doc.ColourPlanes();
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // Opaque unless the file's alpha, its palette alpha or its transparent colour says
            // otherwise.
            double alpha = doc.FullScale();
            for (int c = 0; c < colours; ++c) {
                double expected;
                if (palette) {
                    // Palette images read as RGB, so each colour plane takes the matching
                    // component of the indexed entry.
                    const png_color e = PaletteEntry(static_cast<int>(FileSample(k, x, y, 0)));
                    expected = c == 0 ? e.red : c == 1 ? e.green : e.blue;
                } else {
                    expected = LayerValue(k, FileSample(k, x, y, c));
                }
                EXPECT_EQ(doc.Sample(x, y, c), expected) << x << "," << y << " plane " << c;
            }
            if (fileAlpha) {
                alpha = LayerValue(k, FileSample(k, x, y, colours));
            } else if (k.transparentColour && palette) {
                const uint32_t i = FileSample(k, x, y, 0);
                // Indices 3 and up lie beyond the three tRNS values and read as 255.
                alpha = i < 3 ? PaletteAlpha[i] : 255;
            } else if (k.transparentColour) {
                bool same = true;
                // A pixel is clear only if every colour sample equals the transparent colour,
                // which is pixel (1, 0)'s own samples. So at least that pixel always has alpha 0.
                for (int c = 0; c < colours; ++c) same = same && FileSample(k, x, y, c) == FileSample(k, 1, 0, c);
                if (same) alpha = 0;
            }
            EXPECT_EQ(doc.Sample(x, y, doc.AlphaPlane()), alpha) << x << "," << y;
        }
}

// Every PNG colour type, at depths from 1 to 16, with and without tRNS, and three kinds
// interlaced.
INSTANTIATE_TEST_SUITE_P(
    Host, PngKinds,
    ::testing::Values(PngKind{"Gray1", PNG_COLOR_TYPE_GRAY, 1, false, false},
                      PngKind{"Gray2WithTransparentColour", PNG_COLOR_TYPE_GRAY, 2, true, false},
                      PngKind{"Gray4", PNG_COLOR_TYPE_GRAY, 4, false, false},
                      PngKind{"Gray8WithTransparentColour", PNG_COLOR_TYPE_GRAY, 8, true, false},
                      PngKind{"Gray16WithTransparentColour", PNG_COLOR_TYPE_GRAY, 16, true, false},
                      PngKind{"Rgb8", PNG_COLOR_TYPE_RGB, 8, false, false},
                      PngKind{"Rgb8WithTransparentColour", PNG_COLOR_TYPE_RGB, 8, true, false},
                      PngKind{"Rgb16WithTransparentColour", PNG_COLOR_TYPE_RGB, 16, true, false},
                      PngKind{"Palette8", PNG_COLOR_TYPE_PALETTE, 8, false, false},
                      PngKind{"Palette4WithTransparency", PNG_COLOR_TYPE_PALETTE, 4, true, false},
                      PngKind{"Palette8WithTransparency", PNG_COLOR_TYPE_PALETTE, 8, true, false},
                      PngKind{"GrayAlpha8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, false},
                      PngKind{"Rgba16Interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 16, false, true},
                      PngKind{"Gray8WithTransparentColourInterlaced", PNG_COLOR_TYPE_GRAY, 8, true, true},
                      PngKind{"Palette2Interlaced", PNG_COLOR_TYPE_PALETTE, 2, false, true}),
    [](const ::testing::TestParamInfo<PngKind>& info) { return std::string(info.param.name); });

// ---- The colour and descriptive chunks go from the input to the output ----

// A small profile libpng accepts: a header (display class, RGB, D50 white), the media white
// point and a private tag of varied bytes (libpng refuses profiles that compress too well).
std::vector<uint8_t> SmallIccProfile() {
    // The profile is 376 bytes in total. The tag table at 128 holds two entries, the second
    // covering bytes 176 to 375.
    std::vector<uint8_t> p(376, 0);
    // Writes v big-endian at the given offset, the byte order of ICC profiles.
    auto put32 = [&p](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) p[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
    };
    put32(0, 376);
    put32(8, 0x02100000);
    std::memcpy(&p[12], "mntrRGB XYZ ", 12);
    std::memcpy(&p[36], "acsp", 4);
    put32(68, 0x0000F6D6);
    put32(72, 0x00010000);
    put32(76, 0x0000D32D);
    put32(128, 2);
    std::memcpy(&p[132], "wtpt", 4);
    put32(136, 156);
    put32(140, 20);
    std::memcpy(&p[144], "zzzz", 4);
    put32(148, 176);
    put32(152, 200);
    std::memcpy(&p[156], "XYZ ", 4);
    put32(164, 0x0000F6D6);
    put32(168, 0x00010000);
    put32(172, 0x0000D32D);
    uint32_t state = 12345;
    // Bytes 176 to 375 come from a linear congruential sequence, taking bits 16 to 23 of each
    // state.
    for (size_t i = 176; i < 376; ++i) {
        state = state * 1103515245u + 12345u;
        p[i] = static_cast<uint8_t>(state >> 16);
    }
    return p;
}

struct ChunkFile {
    std::vector<uint8_t> icc;
    // Zeros and a unit of -1 mark a chunk that was not read.
    png_fixed_point gamma = 0;
    png_fixed_point chrm[8] = {};
    png_uint_32 physX = 0, physY = 0;
    int physUnit = -1;
    std::vector<std::pair<std::string, std::string>> texts;  // key, text
    std::vector<int> compressions;
};

// Reads the chunks of a PNG file with libpng itself.
ChunkFile ReadChunks(const std::string& path) {
    ChunkFile out;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // A libpng error jumps back here. A failure is recorded and whatever was gathered so far is
    // returned.
    if (setjmp(png_jmpbuf(png))) {
        ADD_FAILURE() << "libpng cannot read " << path;
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        return out;
    }
    png_init_io(png, f);
    // Reads the whole file, image and the chunks after it, so text placed after the image data is
    // seen as well.
    png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_charp name;
    int compression;
    png_bytep profile;
    png_uint_32 length;
    if (png_get_iCCP(png, info, &name, &compression, &profile, &length)) out.icc.assign(profile, profile + length);
    png_get_gAMA_fixed(png, info, &out.gamma);
    png_fixed_point* c = out.chrm;
    png_get_cHRM_fixed(png, info, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7]);
    png_get_pHYs(png, info, &out.physX, &out.physY, &out.physUnit);
    png_textp text;
    int count = 0;
    // The text array belongs to the info structure, so keys and texts are copied into strings
    // before it is destroyed.
    png_get_text(png, info, &text, &count);
    for (int i = 0; i < count; ++i) {
        out.texts.emplace_back(text[i].key, text[i].text);
        out.compressions.push_back(text[i].compression);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return out;
}

// Writes an RGBA input with a profile, gamma, chromaticities, resolution and three texts, one each
// uncompressed, compressed and international. It then reads it as a layer with metadata and writes
// it back out. Each chunk must come through unchanged.
TEST(PngChunks, ColourAndTextChunksAreKept) {
    const std::string in = TempPath("chunks-in.png");
    {
        std::FILE* f = std::fopen(in.c_str(), "wb");
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        // A libpng error during the write would jump back here with a nonzero value and fail this
        // assertion.
        ASSERT_EQ(setjmp(png_jmpbuf(png)), 0);
        png_init_io(png, f);
        png_set_IHDR(png, info, 3, 2, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        const std::vector<uint8_t> icc = SmallIccProfile();
        png_set_iCCP(png, info, "our display", 0, icc.data(), static_cast<png_uint_32>(icc.size()));
        png_set_gAMA_fixed(png, info, 45455);
        png_set_cHRM_fixed(png, info, 31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000);
        png_set_pHYs(png, info, 11811, 11811, PNG_RESOLUTION_METER);
        png_text texts[3] = {};
        texts[0].compression = PNG_TEXT_COMPRESSION_NONE;
        texts[0].key = const_cast<char*>("Title");
        texts[0].text = const_cast<char*>("A vase");
        texts[1].compression = PNG_TEXT_COMPRESSION_zTXt;
        texts[1].key = const_cast<char*>("Comment");
        texts[1].text = const_cast<char*>("long and compressed");
        texts[2].compression = PNG_ITXT_COMPRESSION_NONE;
        texts[2].key = const_cast<char*>("Author");
        texts[2].text = const_cast<char*>("Zoë");
        texts[2].lang = const_cast<char*>("en");
        texts[2].lang_key = const_cast<char*>("Author");
        png_set_text(png, info, texts, 3);
        png_write_info(png, info);
        // Each row is 3 pixels of 4 bytes, all 200.
        std::vector<png_byte> row(3 * 4, 200);
        for (int y = 0; y < 2; ++y) png_write_row(png, row.data());
        png_write_end(png, nullptr);
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
    }
    HostDocument doc;
    ImageFormat format;
    ImageMetadata metadata;
    std::string error;
    ASSERT_TRUE(ReadLayerImage(in, 2000000, doc, format, error, &metadata)) << error;
    const std::string out = TempPath("chunks-out.png");
    std::FILE* f = std::fopen(out.c_str(), "wb");
    ASSERT_TRUE(WriteLayerImage(f, ImageFormat::Png, doc, error, &metadata)) << error;
    std::fclose(f);

    const ChunkFile a = ReadChunks(in), b = ReadChunks(out);
    // Checks that libpng kept the profile in the input too, so a mismatch in the output points at
    // the host.
    EXPECT_EQ(a.icc, SmallIccProfile());
    EXPECT_EQ(b.icc, SmallIccProfile());
    EXPECT_EQ(b.gamma, 45455);
    // Compared with what libpng reads from the input rather than the constants written, since both
    // files pass through libpng's fixed-point form.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(b.chrm[i], a.chrm[i]) << i;
    EXPECT_EQ(b.chrm[2], 64000);
    EXPECT_EQ(b.physX, 11811u);
    EXPECT_EQ(b.physUnit, PNG_RESOLUTION_METER);
    EXPECT_EQ(b.texts, a.texts);
    // Each text must keep its compression kind, not just its key and words.
    EXPECT_EQ(b.compressions, a.compressions);
    EXPECT_EQ(b.texts.size(), 3u);
    std::remove(in.c_str());
    std::remove(out.c_str());
}

// Reading and writing stop between rows when asked, with a message the caller knows.
TEST(ImageFiles, ReadingAndWritingStopWhenAsked) {
    const HostDocument doc = Gradient(40, 30, true, 16);
    for (ImageFormat format : {ImageFormat::Png, ImageFormat::Pam}) {
        const std::string path = TempPath("stop");
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::string error;
        int64_t rows = 0;
        // The callback sees the running count of rows out of 30 and returns false to stop.
        EXPECT_FALSE(WriteLayerImage(f, format, doc, error, nullptr, [&](int64_t done, int64_t total) {
            EXPECT_EQ(total, 30);
            rows = done;
            // It allows rows up to 9. The call for row 10 stops the write, and that call is the
            // last one, so rows ends at 10.
            return done < 10;
        }));
        std::fclose(f);
        EXPECT_EQ(error, StoppedByCaller);
        EXPECT_EQ(rows, 10);
        // The stopped write left an incomplete file, so a complete one is written before the read
        // is stopped at row 5.
        Write(path, format, doc);
        HostDocument back;
        ImageFormat read;
        EXPECT_FALSE(ReadLayerImage(path, 2000000, back, read, error, nullptr,
                                    [](int64_t done, int64_t) { return done < 5; }));
        EXPECT_EQ(error, StoppedByCaller);
        std::remove(path.c_str());
    }
}

}  // namespace
