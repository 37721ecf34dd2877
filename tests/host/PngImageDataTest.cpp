// The PNG writer's image data, deflated in bands on several threads: whatever the bands and
// the threads, a reader gets back every pixel, and the file's bytes do not depend on how many
// threads made them.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "host/ImageFiles.h"
#include "host/PngImageData.h"
#include "tests/host/TestFiles.h"

namespace {

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        int c;
        while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
        std::fclose(f);
    }
    return bytes;
}

// A layer whose rows differ in every way a filter choice sees: flat runs, ramps, noise.
HostDocument Pattern(int32_t w, int32_t h, bool rgb, int32_t depth) {
    HostDocument doc = MakeHostDocument(w, h, rgb, depth);
    uint32_t seed = 7;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            for (int32_t p = 0; p < doc.Planes(); ++p) {
                seed = seed * 1664525u + 1013904223u;
                double v;
                switch ((y / 3 + p) % 4) {
                    case 0: v = 0; break;
                    case 1: v = x * 3 + y; break;
                    case 2: v = (x * x + y * 7) % 251; break;
                    default: v = seed >> 24; break;
                }
                doc.SetSample(x, y, p, std::fmod(v * (doc.FullScale() / 255.0), doc.FullScale() + 1));
            }
    return doc;
}

// The file's head as libpng writes it, then the image data under the given settings.
void WriteWithSettings(const std::string& path, const HostDocument& doc, const PngImageDataSettings& settings) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    const int bits = doc.depth == 8 ? 8 : 16;
    png_set_IHDR(png, info, doc.width, doc.height, bits, doc.rgb ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_GRAY_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_flush(png);
    png_destroy_write_struct(&png, &info);
    const size_t rowBytes = static_cast<size_t>(doc.width) * doc.Planes() * (bits / 8);
    // The layer's rows as file rows: bytes as they are at 8 bits, high byte first at 16.
    auto fileRow = [&doc, rowBytes, bits](int32_t y, uint8_t* row) {
        for (size_t i = 0; i < rowBytes / (bits / 8); ++i) {
            const int32_t x = static_cast<int32_t>(i / doc.Planes()), p = static_cast<int32_t>(i % doc.Planes());
            const uint32_t v = static_cast<uint32_t>(doc.Sample(x, y, p));
            if (bits == 8) {
                row[i] = static_cast<uint8_t>(v);
            } else {
                const uint16_t s = LayerToFile16(v);
                row[2 * i] = static_cast<uint8_t>(s >> 8);
                row[2 * i + 1] = static_cast<uint8_t>(s);
            }
        }
    };
    std::string error;
    EXPECT_TRUE(WritePngImageData(f, doc.height, rowBytes, doc.Planes() * (bits / 8), fileRow, error, {}, settings))
        << error;
    std::fclose(f);
}

struct Shape {
    int32_t width, height;
    bool rgb;
    int32_t depth;
};

void PrintTo(const Shape& s, std::ostream* os) {
    *os << s.width << " x " << s.height << (s.rgb ? " RGBA " : " gray+alpha ") << s.depth << "-bit";
}

class BandedImageData : public ::testing::TestWithParam<Shape> {};

TEST_P(BandedImageData, EveryPixelReadsBackWhateverTheBandsAndThreads) {
    const Shape s = GetParam();
    const HostDocument doc = Pattern(s.width, s.height, s.rgb, s.depth);
    std::vector<uint8_t> first;
    // One row a band, a few rows a band, one band; one thread and several.
    for (size_t bandBytes : {size_t{1}, size_t{600}, size_t{1} << 30})
        for (int threads : {1, 3, 8}) {
            SCOPED_TRACE(testing::Message() << "band bytes " << bandBytes << ", threads " << threads);
            PngImageDataSettings settings;
            settings.threads = threads;
            settings.bandBytes = bandBytes;
            const std::string path = TempPath("banded.png");
            WriteWithSettings(path, doc, settings);
            HostDocument back;
            ImageFormat format;
            std::string error;
            ASSERT_TRUE(ReadLayerImage(path, 2000000, back, format, error)) << error;
            EXPECT_EQ(back.width, s.width);
            EXPECT_EQ(back.height, s.height);
            EXPECT_EQ(back.pixels, doc.pixels);
            const std::vector<uint8_t> bytes = ReadBytes(path);
            if (threads == 1)
                first = bytes;
            else
                EXPECT_EQ(bytes, first) << "the same bands give the same file on any number of threads";
            std::remove(path.c_str());
        }
}

INSTANTIATE_TEST_SUITE_P(Host, BandedImageData,
                         ::testing::Values(Shape{1, 1, true, 8}, Shape{1, 57, false, 8}, Shape{61, 1, true, 16},
                                           Shape{37, 29, true, 8}, Shape{37, 29, false, 16},
                                           Shape{2049, 19, true, 8},   // rows of more than 8 KiB
                                           Shape{5, 300, false, 8}),  // a dictionary of many rows
                         [](const ::testing::TestParamInfo<Shape>& info) {
                             const Shape& s = info.param;
                             return std::to_string(s.width) + "x" + std::to_string(s.height) +
                                    (s.rgb ? "Rgba" : "GrayAlpha") + std::to_string(s.depth);
                         });

// The writer of the command line: a large photo-like layer round trip with many bands at
// 8 and 16 bits, through the files' own writer and reader.
TEST(BandedImageData, LayersOfManyBandsSurviveTheFileWriter) {
    for (int32_t depth : {8, 16}) {
        SCOPED_TRACE(depth);
        const HostDocument doc = Pattern(301, 1201, true, depth);
        const std::string path = TempPath("layer.png");
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::string error;
        ASSERT_TRUE(WriteLayerImage(f, ImageFormat::Png, doc, error)) << error;
        std::fclose(f);
        HostDocument back;
        ImageFormat format;
        ASSERT_TRUE(ReadLayerImage(path, 2000000, back, format, error)) << error;
        EXPECT_EQ(back.pixels, doc.pixels);
        std::remove(path.c_str());
    }
}

}  // namespace
