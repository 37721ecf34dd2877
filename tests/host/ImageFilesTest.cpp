// PNG and PAM files of the command line: round trips at 8 and 16 bits, the 0..65535 ↔
// 0..32768 scaling, and the refusals a user meets.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include "host/ImageFiles.h"

namespace {

// A file name of this test alone: test programs may run side by side.
std::string TempPath(const std::string& name) {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string id = std::string(test->test_suite_name()) + "." + test->name();
    std::replace(id.begin(), id.end(), '/', '_');
    return ::testing::TempDir() + "tw_" + std::to_string(getpid()) + "_" + id + "_" + name;
}

void WriteText(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

HostDocument Gradient(int32_t w, int32_t h, bool rgb, int32_t depth) {
    HostDocument doc = MakeHostDocument(w, h, rgb, depth);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            for (int32_t p = 0; p < doc.Planes(); ++p)
                doc.SetSample(x, y, p, std::fmod((x * 37 + y * 101 + p * 13) * 1.0, doc.FullScale() + 1));
    return doc;
}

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

TEST_P(LayerRoundTrip, GivesBackTheSameLayer) {
    const RoundTrip c = GetParam();
    const HostDocument doc = Gradient(53, 21, c.rgb, c.depth);
    const std::string path = TempPath("roundtrip");
    Write(path, c.format, doc);
    HostDocument back;
    ImageFormat format;
    std::string error;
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
    for (uint32_t v = 0; v <= 32768; ++v) ASSERT_EQ(FileToLayer16(LayerToFile16(v)), v);
    EXPECT_EQ(FileToLayer16(0), 0);
    EXPECT_EQ(FileToLayer16(65535), 32768);
    EXPECT_EQ(FileToLayer16(32768), 16384);  // 16384.25
    EXPECT_EQ(FileToLayer16(3), 2);          // 1.50002
    EXPECT_EQ(LayerToFile16(32768), 65535);
    EXPECT_EQ(LayerToFile16(40000), 65535);  // over full scale: capped
    EXPECT_EQ(LayerToFile16(1), 2);          // 1.99997
}

TEST(ImageFiles, SixteenBitPamSamplesAreScaled) {
    const std::string path = TempPath("ga16.pam");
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
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image), 7);
    uint8_t colormap[3 * 256] = {};
    image.colormap_entries = 256;
    EXPECT_NE(png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0,
                                      (format & PNG_FORMAT_FLAG_COLORMAP) ? colormap : nullptr),
              0);
    return path;
}

// libpng's writer refuses images wider than a million pixels; this one is put together by hand.
std::string WriteWidePng(const std::string& name, uint32_t width) {
    auto chunk = [](std::string& png, const char* kind, const std::string& data) {
        auto be32 = [&png](uint32_t v) {
            for (int s = 24; s >= 0; s -= 8) png.push_back(static_cast<char>(v >> s));
        };
        be32(static_cast<uint32_t>(data.size()));
        const std::string body = std::string(kind, 4) + data;
        png += body;
        be32(static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
    };
    std::string ihdr;
    for (int s = 24; s >= 0; s -= 8) ihdr.push_back(static_cast<char>(width >> s));
    ihdr += std::string("\0\0\0\1\x08\x06\0\0\0", 9);  // height 1, 8-bit RGBA
    const std::string row(1 + static_cast<size_t>(width) * 4, '\0');
    uLongf packedSize = compressBound(static_cast<uLong>(row.size()));
    std::string packed(packedSize, '\0');
    compress(reinterpret_cast<Bytef*>(&packed[0]), &packedSize, reinterpret_cast<const Bytef*>(row.data()),
             static_cast<uLong>(row.size()));
    packed.resize(packedSize);
    std::string png("\x89PNG\r\n\x1a\n", 8);
    chunk(png, "IHDR", ihdr);
    chunk(png, "IDAT", packed);
    chunk(png, "IEND", "");
    const std::string path = TempPath(name);
    WriteText(path, png);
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
        EXPECT_EQ(doc.Sample(0, 0, doc.AlphaPlane()), doc.FullScale()) << c.path;
        if (c.depth == 16) {
            EXPECT_EQ(doc.Sample(0, 0, 0), 32768);
            EXPECT_EQ(doc.Sample(0, 0, 1), FileToLayer16(0x8000));
            EXPECT_EQ(doc.Sample(0, 0, 2), FileToLayer16(1));
        }
        std::remove(c.path.c_str());
    }
}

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
        Refusal{"palette", [] { return WriteSimplePng("palette.png", PNG_FORMAT_RGB_COLORMAP, 4, 4); },
                "palette"},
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
                    WriteText(TempPath("max.pam"), "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 2\nMAXVAL 1023\nENDHDR\nabcd");
                    return TempPath("max.pam");
                },
                "maxval 1023"},
        Refusal{"truncated",
                [] {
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

TEST(MaskFiles, GrayMasksOfTheImageSize) {
    const std::string path = TempPath("mask.pam");
    WriteText(path, std::string("P7\nWIDTH 2\nHEIGHT 1\nDEPTH 1\nMAXVAL 65535\nTUPLTYPE GRAYSCALE\nENDHDR\n") +
                        std::string("\xFF\xFF\x80\x00", 4));
    std::vector<uint8_t> mask;
    std::string error;
    ASSERT_TRUE(ReadMaskImage(path, 2, 1, mask, error)) << error;
    EXPECT_EQ(mask, (std::vector<uint8_t>{255, 128}));
    EXPECT_FALSE(ReadMaskImage(path, 3, 1, mask, error));
    EXPECT_NE(error.find("is 2 x 1 pixels"), std::string::npos) << error;
    const std::string rgba = WriteSimplePng("mask-rgba.png", PNG_FORMAT_RGBA, 2, 1);
    EXPECT_FALSE(ReadMaskImage(rgba, 2, 1, mask, error));
    EXPECT_NE(error.find("grayscale"), std::string::npos) << error;
    std::remove(path.c_str());
    std::remove(rgba.c_str());
}

}  // namespace

namespace {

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
