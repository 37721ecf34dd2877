// The coordinate conversions on small axes and images whose answers are known, the filter
// proportions of a stored rectangle and of an empty one, and the extended render context's
// set-up from them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/jobs/TilePlan.h"
#include "engine/pyramid/ImagePyramid.h"
#include "engine/render/RenderCells.h"
#include "extras/CoordinateConversions.h"
#include "extras/ExtendedRenderContext.h"
#include "tests/shell/RecordFixture.h"

namespace {

TEST(CoordinateConversions, PixelCentresAndUnitsOnAFourPixelAxis) {
    struct Row {
        int32_t pixel;
        float unit;
    };
    const Row rows[] = {{0, 0.125f}, {1, 0.375f}, {3, 0.875f}, {-1, -0.125f}};
    for (const Row& r : rows) {
        float u = 0.0f, v = 0.0f;
        PixelCentreToUnit(r.pixel, r.pixel, &u, &v, 4.0f, 8.0f);
        EXPECT_FLOAT_EQ(u, r.unit) << r.pixel;
        EXPECT_FLOAT_EQ(v, r.unit * 0.5f) << r.pixel;
        PixelCentreToUnitF(static_cast<float>(r.pixel), static_cast<float>(r.pixel), &u, &v, 4.0f, 8.0f);
        EXPECT_FLOAT_EQ(u, r.unit) << r.pixel;
        float x = -9.0f, y = -9.0f;
        UnitToPixel(&x, &y, r.unit, r.unit * 0.5f, 4.0f, 8.0f);
        EXPECT_FLOAT_EQ(x, static_cast<float>(r.pixel)) << r.pixel;
        EXPECT_FLOAT_EQ(y, static_cast<float>(r.pixel)) << r.pixel;
    }
    // The last pixel of a layer of 2,000,000 pixels: 2x + 1 does not overflow on the way.
    float u = 0.0f, v = 0.0f;
    PixelCentreToUnit(1999999, 0, &u, &v, 2000000.0f, 1.0f);
    EXPECT_NEAR(u, 1.0, 1e-6);
    EXPECT_LT(u, 1.0f);
}

TEST(CoordinateConversions, WrapAndPeriodicDistance) {
    struct Row {
        float d, wrapped;
    };
    const Row wraps[] = {{0.75f, -0.25f}, {-0.75f, 0.25f}, {0.5f, 0.5f}, {-0.5f, -0.5f}, {0.2f, 0.2f}};
    for (const Row& r : wraps) EXPECT_FLOAT_EQ(WrapSigned(r.d), r.wrapped) << r.d;
    struct Pair {
        float a, b, distance;
    };
    const Pair pairs[] = {{0.1f, 0.9f, 0.2f}, {0.9f, 0.1f, 0.2f}, {0.3f, 0.4f, 0.1f}, {0.0f, 0.5f, 0.5f}};
    for (const Pair& p : pairs) EXPECT_NEAR(PeriodicDistance(p.a, p.b), p.distance, 1e-6) << p.a << " " << p.b;
}

TEST(CoordinateConversions, TransformAboutCentreTurnsAndScalesAboutTheMiddle) {
    struct Row {
        double u, v, a, b, outU, outV;
    };
    const Row rows[] = {
        {0.8, 0.3, 1.0, 0.0, 0.8, 0.3},   // the identity factor leaves the point
        {1.0, 0.5, 0.0, 1.0, 0.5, 1.0},   // a quarter turn about (0.5, 0.5)
        {0.8, 0.3, 0.0, 1.0, 0.7, 0.8},
        {0.5, 0.5, 3.0, -2.0, 0.5, 0.5},  // the centre stays
        {0.75, 0.5, 2.0, 0.0, 1.0, 0.5},  // twice as far from the centre
    };
    for (const Row& r : rows) {
        double u = 0.0, v = 0.0;
        TransformAboutCentre(&u, &v, r.u, r.v, r.a, r.b);
        EXPECT_NEAR(u, r.outU, 1e-12) << r.u << "," << r.v;
        EXPECT_NEAR(v, r.outV, 1e-12) << r.u << "," << r.v;
    }
}

TEST(CoordinateConversions, TexturePositionsOfPixelCentres) {
    ImagePtr image(CreateImagePyramid(100, 50, PixelType::PixelTypeRgba8, TapEdgeMode::TapEdgeClamp, false));
    ASSERT_TRUE(image);
    float u = 0.0f, v = 0.0f;
    PixelCentreToTexture(0.0f, 0.0f, &u, &v, image.get());
    EXPECT_FLOAT_EQ(u, 0.005f);
    EXPECT_FLOAT_EQ(v, 0.01f);
    PixelCentreToTextureLevel(0.0f, 0.0f, &u, &v, image.get(), 1);
    EXPECT_FLOAT_EQ(u, 0.5f * image->invLevelWidth[1]);
    EXPECT_FLOAT_EQ(v, 0.5f * image->invLevelHeight[1]);
    // A level past the image's last, or below 0, reads the nearest level the image has.
    float lastU = 0.0f, lastV = 0.0f;
    PixelCentreToTextureLevel(2.0f, 3.0f, &lastU, &lastV, image.get(), image->lastLevel);
    for (int32_t level : {image->lastLevel + 1, 500, -3}) {
        PixelCentreToTextureLevel(2.0f, 3.0f, &u, &v, image.get(), level);
        const float expectU = level < 0 ? 2.5f * image->invLevelWidth[0] : lastU;
        EXPECT_FLOAT_EQ(u, expectU) << level;
    }

    // The renderer's mapping at (x + 0.5, y + 0.5), and the same centred by the aspect (2, 1).
    float cu = 0.0f, cv = 0.0f, ru = 0.0f, rv = 0.0f;
    MapPixelCentreToTexture(10.0f, 4.0f, RegionMapping{2, 3, 1, image.get()}, &u, &v, &cu, &cv);
    MapPixelToTexture(10.5f, 4.5f, RegionMapping{2, 3, 1, image.get()}, &ru, &rv);
    EXPECT_FLOAT_EQ(u, ru);
    EXPECT_FLOAT_EQ(v, rv);
    EXPECT_FLOAT_EQ(u, (2.0f * 24.5f + 1.0f) * image->halfTexelU);  // X = 10.5 * 2 + 3 + 0.5
    EXPECT_FLOAT_EQ(cu, (u - 0.5f) * 2.0f);
    EXPECT_FLOAT_EQ(cv, v - 0.5f);
    float su = 0.75f, sv = 0.25f;
    CentreAndScale(&su, &sv, image.get());
    EXPECT_FLOAT_EQ(su, 0.5f);
    EXPECT_FLOAT_EQ(sv, -0.25f);
}

TEST(CoordinateConversions, FilterProportionsOfStoredRectangles) {
    struct Row {
        VRect rect;
        float width, height, aspect;
    };
    const Row rows[] = {
        {{0, 0, 100, 200}, 200.0f, 100.0f, 0.5f},
        {{10, 20, 310, 120}, 100.0f, 300.0f, 3.0f},
        {{0, 0, 0, 0}, 0.0f, 0.0f, 1.0f},      // empty: no division by zero
        {{5, 5, 105, 5}, 0.0f, 100.0f, 1.0f},  // no width
        {{5, 5, 5, 105}, 100.0f, 0.0f, 1.0f},  // no height
    };
    for (const Row& r : rows) {
        PluginData data{};
        data.storedFilterRect = r.rect;
        float w = -1.0f, h = -1.0f, aspect = -1.0f;
        FilterRectProportions(&data, &w, &h, &aspect);
        EXPECT_EQ(w, r.width);
        EXPECT_EQ(h, r.height);
        EXPECT_FLOAT_EQ(aspect, r.aspect);
    }
    float w = -1.0f, h = -1.0f, aspect = -1.0f;
    FilterRectProportions(nullptr, &w, &h, &aspect);
    EXPECT_EQ(aspect, 1.0f);
}

// The context's set-up for a job, over an unzeroed context.
struct ContextSetUp : LockedBlocksFixture {
    JobRecord job{};
    ExtendedRenderContext context;
    void SetUp() override {
        LockedBlocksFixture::SetUp();
        std::memset(&context, 0xA5, sizeof context);
    }
};

TEST_F(ContextSetUp, TakesTheFilterProportionsAndClearsTheMappingFields) {
    data->storedFilterRect = VRect{0, 0, 100, 200};
    InitRenderContext(&context, &job);
    EXPECT_EQ(context.mirrorX, 0);
    EXPECT_EQ(context.mirrorY, 0);
    EXPECT_EQ(context.mappingBusy, 0);
    EXPECT_EQ(context.blockPhase, 0.0);
    EXPECT_EQ(context.base.job, &job);
    EXPECT_EQ(context.base.samplingFactor, 1);
    EXPECT_EQ(context.filterWidth, 200.0f);
    EXPECT_EQ(context.filterHeight, 100.0f);
    EXPECT_FLOAT_EQ(context.filterAspect, 0.5f);
    EXPECT_FLOAT_EQ(context.invFilterWidth, 1.0f / 200.0f);
    EXPECT_FLOAT_EQ(context.invFilterHeight, 0.01f);

    // Both axes in units of the filter width.
    float u = 0.0f, v = 0.0f;
    PixelToAspectUnits(10.0f, 20.0f, 2.0f, 4.0f, 6.0f, &u, &v, &context);
    EXPECT_FLOAT_EQ(u, 0.12f);
    EXPECT_FLOAT_EQ(v, 0.23f);
    double x = 0.0, y = 0.0, tu = 0.0, tv = 0.0;
    TextureToCentred(&x, &y, 0.75, 0.25, &context);
    EXPECT_DOUBLE_EQ(x, 0.25);
    EXPECT_DOUBLE_EQ(y, -0.125);
    CentredToTexture(&tu, &tv, x, y, &context);
    EXPECT_DOUBLE_EQ(tu, 0.75);
    EXPECT_DOUBLE_EQ(tv, 0.25);
}

TEST_F(ContextSetUp, AnEmptyStoredRectangleGivesAspectOneAndNoReciprocals) {
    for (const VRect& r : {VRect{0, 0, 0, 0}, VRect{0, 0, 50, 0}, VRect{0, 0, 0, 50}, VRect{9, 9, 3, 3}}) {
        data->storedFilterRect = r;
        std::memset(&context, 0xA5, sizeof context);
        InitRenderContextEntry(&context, &job);
        EXPECT_EQ(context.filterAspect, 1.0f) << r;
        EXPECT_EQ(context.invFilterWidth, 0.0f) << r;
        EXPECT_EQ(context.invFilterHeight, 0.0f) << r;
        float u = -1.0f, v = -1.0f;
        PixelToAspectUnits(10.0f, 20.0f, 1.0f, 0.0f, 0.0f, &u, &v, &context);
        EXPECT_EQ(u, 0.0f);
        EXPECT_EQ(v, 0.0f);
        double tu = 0.0, tv = 0.0;
        CentredToTexture(&tu, &tv, 0.1, 0.2, &context);
        EXPECT_TRUE(std::isfinite(tv));
    }
}

}  // namespace
