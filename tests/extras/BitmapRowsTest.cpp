// Bitmap rows into and out of an 8-bit RGBA pyramid, and the sizes of such rows: what the
// image decoder and the 24-bit bitmaps rely on, run here under the sanitizers.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/PixelAccess.h"
#include "extras/BitmapRows.h"

namespace {

struct Pyramid {
    ImagePyramid* image;
    Pyramid(int32_t width, int32_t height, PixelType type = PixelType::PixelTypeRgba8)
        : image(CreateImagePyramid(width, height, type, TapEdgeMode::TapEdgeClamp, false)) {}
    ~Pyramid() { DestroyImagePyramid(&image); }
};

// Top-down 32-bit rows whose blue, green and red follow the pixel's place, and whose fourth
// byte is `fourth` (a different value at every pixel unless fixed).
std::vector<uint8_t> Bgrx(int32_t width, int32_t height, int fourth = -1) {
    std::vector<uint8_t> rows;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const int i = y * width + x;
            rows.push_back(static_cast<uint8_t>(10 + 7 * i));   // blue
            rows.push_back(static_cast<uint8_t>(200 - 3 * i));  // green
            rows.push_back(static_cast<uint8_t>(31 * i));       // red
            rows.push_back(static_cast<uint8_t>(fourth >= 0 ? fourth : 5 + 41 * i));
        }
    }
    return rows;
}

std::vector<uint32_t> Texels(const ImagePyramid* image) {
    std::vector<uint32_t> all;
    for (int32_t level = 0; level <= image->lastLevel; ++level) {
        for (int32_t y = 0; y < image->levelHeight[level]; ++y) {
            for (int32_t x = 0; x < image->levelWidth[level]; ++x) {
                int32_t r, g, b, a;
                GetTexelRgba8(x, y, image, level, &r, &g, &b, &a);
                all.push_back(static_cast<uint32_t>(r << 24 | g << 16 | b << 8 | a));
            }
        }
    }
    return all;
}

TEST(Bgrx32ToPyramid, TakesRedGreenBlueFromBytesTwoOneZeroAndMakesEveryPixelOpaque) {
    const int32_t width = 7, height = 5;
    Pyramid p(width, height);
    ASSERT_NE(p.image, nullptr);
    const std::vector<uint8_t> rows = Bgrx(width, height);
    Bgrx32ToPyramid(rows.data(), p.image);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* pixel = &rows[4 * (y * width + x)];
            int32_t r, g, b, a;
            GetTexelRgba8(x, y, p.image, 0, &r, &g, &b, &a);
            EXPECT_EQ(r, pixel[2]) << x << ", " << y;
            EXPECT_EQ(g, pixel[1]) << x << ", " << y;
            EXPECT_EQ(b, pixel[0]) << x << ", " << y;
            EXPECT_EQ(a, 255) << x << ", " << y;
        }
    }
    // The coarser levels are built from the opaque level 0, by a batch outside any host call.
    EXPECT_EQ(p.image->buildState, PyramidState::PyramidStateBuilt);
    ASSERT_GE(p.image->lastLevel, 1);
    for (int32_t y = 0; y < p.image->levelHeight[1]; ++y) {
        for (int32_t x = 0; x < p.image->levelWidth[1]; ++x) {
            int32_t r, g, b, a;
            GetTexelRgba8(x, y, p.image, 1, &r, &g, &b, &a);
            EXPECT_EQ(a, 255) << "level 1 at " << x << ", " << y;
        }
    }
    EXPECT_NE(Texels(p.image)[width * height], 0u) << "level 1 holds the reduction";
}

TEST(Bgrx32ToPyramid, TheFourthByteChangesNoLevel) {
    Pyramid varied(9, 6), fixed(9, 6);
    ASSERT_TRUE(varied.image && fixed.image);
    Bgrx32ToPyramid(Bgrx(9, 6).data(), varied.image);
    Bgrx32ToPyramid(Bgrx(9, 6, 0).data(), fixed.image);
    EXPECT_EQ(Texels(varied.image), Texels(fixed.image));
}

TEST(Bgrx32ToPyramid, LeavesImagesItCannotFillAsTheyAre) {
    const std::vector<uint8_t> rows = Bgrx(4, 4);
    Pyramid rgba(4, 4);
    Bgrx32ToPyramid(nullptr, rgba.image);  // no rows
    EXPECT_EQ(rgba.image->buildState, PyramidState::PyramidStateEmpty);
    EXPECT_EQ(Texels(rgba.image), std::vector<uint32_t>(Texels(rgba.image).size(), 0u));

    Pyramid wide(4, 4, PixelType::PixelTypeRgba16);  // another pixel type: its bytes are not 8-bit RGBA
    Bgrx32ToPyramid(rows.data(), wide.image);
    EXPECT_EQ(wide.image->buildState, PyramidState::PyramidStateEmpty);
    for (int32_t y = 0; y < 4; ++y) {
        for (int32_t x = 0; x < 4; ++x) {
            int32_t r, g, b, a;
            GetTexelRgba16(x, y, wide.image, 0, &r, &g, &b, &a);
            EXPECT_EQ(r | g | b | a, 0) << x << ", " << y;
        }
    }

    Bgrx32ToPyramid(rows.data(), nullptr);
}

struct RowCase {
    int32_t width;
    uint32_t stride;
    uint32_t padding;
};

TEST(PyramidToBgr24, WritesBlueGreenRedAndSkipsThePadding) {
    // 3 pixels: 9 bytes and 3 of padding; 4 pixels: 12 bytes, no padding.
    const RowCase cases[] = {{3, 12, 3}, {4, 12, 0}, {1, 4, 1}, {2, 8, 2}, {5, 16, 1}};
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.width);
        const int32_t height = 3;
        Pyramid p(c.width, height);
        ASSERT_NE(p.image, nullptr);
        const std::vector<uint8_t> bgrx = Bgrx(c.width, height);
        Bgrx32ToPyramid(bgrx.data(), p.image);

        Bgr24Layout layout{};
        ASSERT_TRUE(ComputeBgr24Layout(c.width, -height, &layout));
        EXPECT_EQ(layout.stride, c.stride);
        EXPECT_EQ(layout.padding, c.padding);
        EXPECT_EQ(layout.size, c.stride * height);

        std::vector<uint8_t> rows(layout.size, 0xAB);
        PyramidToBgr24(p.image, 0, rows.data(), static_cast<int32_t>(layout.padding));
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < c.width; ++x) {
                const uint8_t* in = &bgrx[4 * (y * c.width + x)];
                const uint8_t* out = &rows[y * layout.stride + 3 * x];
                EXPECT_EQ(out[0], in[0]);
                EXPECT_EQ(out[1], in[1]);
                EXPECT_EQ(out[2], in[2]);
            }
            for (uint32_t i = 3 * c.width; i < layout.stride; ++i) EXPECT_EQ(rows[y * layout.stride + i], 0xAB);
        }
    }
}

TEST(PyramidToBgr24, WritesNothingForImagesItCannotRead) {
    std::vector<uint8_t> rows(64, 0xAB);
    Pyramid gray(4, 4, PixelType::PixelTypeGray8);
    PyramidToBgr24(gray.image, 0, rows.data(), 0);
    PyramidToBgr24(nullptr, 0, rows.data(), 0);
    Pyramid rgba(4, 4);
    PyramidToBgr24(rgba.image, rgba.image->lastLevel + 1, rows.data(), 0);  // no such level
    EXPECT_EQ(rows, std::vector<uint8_t>(64, 0xAB));
}

struct Bgr24SizeCase {
    int32_t width, height;
    bool fits;
    uint32_t stride, size;
};

TEST(ComputeBgr24Layout, RefusesSizesBeyondThirtyTwoBitsInsteadOfWrapping) {
    const Bgr24SizeCase cases[] = {
        {3, -2, true, 12, 24},
        {3, 2, true, 12, 24},
        {60000, -60000, false, 0, 0},  // 10.8e9 bytes: wraps to 2.2e9 in 32 bits
        {60000, 60000, false, 0, 0},
        {65536, 65536, false, 0, 0},   // 3 x 2^32: wraps to exactly 0
        {60000, -23860, true, 180000, 4294800000u},
        {60000, -23861, false, 0, 0},
        {1431655765, 1, false, 0, 0},  // the stride alone is 2^32 - 1 plus a byte of padding
        {0, 5, true, 0, 0},
        {-1, 5, false, 0, 0},
    };
    for (const Bgr24SizeCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
        Bgr24Layout layout{7, 7, 7};
        EXPECT_EQ(ComputeBgr24Layout(c.width, c.height, &layout), c.fits);
        if (c.fits) {
            EXPECT_EQ(layout.stride, c.stride);
            EXPECT_EQ(layout.size, c.size);
        }
    }
}

struct Bgr32SizeCase {
    uint32_t width, height;
    bool fits;
    uint32_t stride, size;
};

TEST(Bgr32Layout, RefusesStridesAndSizesBeyondThirtyTwoBits) {
    const Bgr32SizeCase cases[] = {
        {3, 2, true, 12, 24},
        {100, 50, true, 400, 20000},
        {0x40000001u, 2, false, 0, 0},  // the stride passes 32 bits
        {0x40000000u, 1, false, 0, 0},  // exactly 2^32
        {0x3FFFFFFFu, 1, true, 0xFFFFFFFCu, 0xFFFFFFFCu},
        {0x3FFFFFFFu, 2, false, 0, 0},  // the stride fits, the size does not
        {65536, 16384, false, 0, 0},    // exactly 2^32
        {65536, 16383, true, 262144, 0xFFFC0000u},
    };
    for (const Bgr32SizeCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
        uint32_t stride = 7, size = 7;
        EXPECT_EQ(Bgr32Layout(c.width, c.height, &stride, &size), c.fits);
        if (c.fits) {
            EXPECT_EQ(stride, c.stride);
            EXPECT_EQ(size, c.size);
        }
    }
}

}  // namespace
