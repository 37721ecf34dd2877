// Footprint levels from three normalised positions, folded across the unit square's edge.
#include <gtest/gtest.h>

#include <cmath>

#include "extras/FootprintLevels.h"
#include "engine/pyramid/ImagePyramid.h"

namespace {

class FootprintLevels : public ::testing::Test {
protected:
    // 1024 x 512: lastLevel 10, footprintLevelLimit 7.
    ImagePtr image{CreateImagePyramid(1024, 512, PixelType::PixelTypeRgba8, TapEdgeMode::TapEdgeClamp, false)};
    FootprintLevelCache cache{-5.0f, 0};

    // A footprint of m level-0 texels along x from both neighbours.
    int32_t CachedAt(float m, float blur = 0.0f) {
        const float du = m / 1024.0f;
        return FootprintLevelCached(0.25f + du, 0.5f, 0.25f - du, 0.5f, 0.25f, 0.5f, image.get(), blur, &cache);
    }
};

TEST_F(FootprintLevels, CachedLevelIsTheFloorOfLog2) {
    ASSERT_EQ(image->footprintLevelLimit, 7);
    EXPECT_EQ(CachedAt(7.9f), 2);
    EXPECT_EQ(cache.level, 2.0f);
    EXPECT_EQ(CachedAt(8.0f), 3);
    EXPECT_EQ(CachedAt(1.0f), 0);
    EXPECT_EQ(cache.level, 0.0f);
    EXPECT_EQ(CachedAt(400.0f), 7);  // held to footprintLevelLimit
    EXPECT_EQ(CachedAt(16.0f, 1.0f), 3);  // shrunk by half the blur
    EXPECT_EQ(CachedAt(1.5f, 1.0f), 0);   // below a texel after the blur
}

TEST_F(FootprintLevels, DistancesFoldAcrossTheEdge) {
    // 0.95 against 0.05 is 0.1 apart across the edge: 102.4 texels of 1024, level 6; unfolded
    // 0.9 would give 921.6 texels, the limit.
    EXPECT_EQ(FootprintLevelCached(0.05f, 0.5f, 0.05f, 0.5f, 0.95f, 0.5f, image.get(), 0.0f, &cache), 6);
    EXPECT_NEAR(FootprintLevelContinuous(0.05f, 0.5f, 0.05f, 0.5f, 0.95f, 0.5f, image.get()), std::log2(102.4f), 1e-3f);
    // v is scaled by the height: 0.1 of 512.
    EXPECT_NEAR(FootprintLevelContinuous(0.5f, 0.05f, 0.5f, 0.05f, 0.5f, 0.95f, image.get()), std::log2(51.2f), 1e-3f);
}

TEST_F(FootprintLevels, NoNeighbourOrALockedCacheKeepsTheCachedLevel) {
    cache.level = 4.7f;
    EXPECT_EQ(FootprintLevelCached(-1.0f, 0.0f, 0.3f, 0.3f, 0.5f, 0.5f, image.get(), 0.0f, &cache), 4);
    cache.locked = 1;
    EXPECT_EQ(CachedAt(400.0f), 4);
    EXPECT_EQ(cache.level, 4.7f);
    EXPECT_EQ(FootprintLevelContinuous(-1.0f, 0.0f, 0.3f, 0.3f, 0.5f, 0.5f, image.get()), 0.0f);
}

TEST_F(FootprintLevels, ContinuousLevel) {
    const float du = 8.0f / 1024.0f;
    EXPECT_EQ(FootprintLevelContinuous(0.25f + du, 0.5f, 0.25f - du, 0.5f, 0.25f, 0.5f, image.get()), 3.0f);
    // The mean of the two neighbours' extents, 2 and 6 texels.
    EXPECT_EQ(FootprintLevelContinuous(0.25f + 2.0f / 1024, 0.5f, 0.25f - 6.0f / 1024, 0.5f, 0.25f, 0.5f, image.get()),
              2.0f);
    EXPECT_EQ(FootprintLevelContinuous(0.25f, 0.5f, 0.25f, 0.5f, 0.25f, 0.5f, image.get()), 0.0f);
    image->lastLevel = 5;  // held to lastLevel
    EXPECT_EQ(FootprintLevelContinuous(0.0f, 0.5f, 0.0f, 0.5f, 0.5f, 0.5f, image.get()), 5.0f);
    image->lastLevel = 10;
}

}  // namespace
