// The launchers of the line-filter and level-reduction jobs, against the engine's serial
// filters and reductions run on a copy of the same image.
#include <gtest/gtest.h>

#include <vector>

#include "engine/filters/LineFilters.h"
#include "engine/jobs/JobRunner.h"
#include "engine/pyramid/PyramidBuild.h"
#include "extras/LineFilterLaunchers.h"
#include "shell/JobHostServices.h"
#include "tests/common/CodePrinting.h"
#include "tests/extras/LevelFixtures.h"
#include "tests/shell/RecordFixture.h"

namespace {

// Their routines run job batches.
using BoxFilterLaunch = JobBatchFixture;
using FloatLevelReduceLaunch = JobBatchFixture;
using GaussianBlurLaunch = JobBatchFixture;
using LevelReduceLaunch = JobBatchFixture;
using LineFilterLaunch = JobBatchFixture;

// A gray 8-bit image whose columns climb steeply, and a copy of it.
struct ColumnFixture {
    // Five columns of 150 rows. Each step down a column adds 3 and each step across adds 7, modulo
    // 256.
    static constexpr int32_t Width = 5;
    static constexpr int32_t Height = 150;
    ImagePtr image = MakeLevelImage(Width, Height, PixelType::PixelTypeGray8);
    ImagePtr reference = MakeLevelImage(Width, Height, PixelType::PixelTypeGray8);
    ColumnFixture() {
        for (int32_t y = 0; y < Height; ++y)
            for (int32_t x = 0; x < Width; ++x) SetTexelU8(x, y, image.get(), 0, (y * 3 + x * 7) & 255);
        CopyLevel0Bytes(image.get(), reference.get());
    }
    // Top, left, bottom and right of all of level 0.
    VRect Whole() const { return VRect{0, 0, Height, Width}; }
    // The reference's columns filtered serially, each run of rows [a, b) on its own.
    void FilterReferenceColumns(std::initializer_list<std::pair<int32_t, int32_t>> runs, int32_t r1, int32_t r2) {
        // One line buffer, sized for the reference, serves every column and is freed after the
        // last.
        LineFilterState state{};
        AllocLineBuffer(reference.get(), &state);
        for (int32_t x = 0; x < Width; ++x)
            for (auto run : runs) FilterColumn(reference.get(), x, &state, run.first, run.second, 0, r1, r2);
        FreeLineBuffer(&state);
    }
};

// The job filters level 0 columns in bands of 64 rows (0-64, 64-128 and 128-150). It must match
// the reference filtered run by run with the same 3 and 2.
TEST_F(LineFilterLaunch, KindMinus1004FiltersColumnsBandByBand) {
    ColumnFixture f;
    RunLineFilterJobs(JobKind::JobKindBoxColumnsAlt, f.image.get(), f.Whole(), 0, 3, 2, 1, 1.0f);
    f.FilterReferenceColumns({{0, 64}, {64, 128}, {128, 150}}, 3, 2);
    EXPECT_EQ(LevelBytes(f.image.get(), 0), LevelBytes(f.reference.get(), 0));
    // The seam: row 63 sees rows 64 and 65 only as repeats of row 63.
    ColumnFixture whole;
    whole.FilterReferenceColumns({{0, 150}}, 3, 2);
    // Row 63 is the last of the first band, so it differs from a single run over all 150 rows. Row
    // 30, far from any band edge, matches it.
    EXPECT_NE(GetTexelU8(0, 63, f.image.get(), 0), GetTexelU8(0, 63, whole.reference.get(), 0));
    EXPECT_EQ(GetTexelU8(0, 30, f.image.get(), 0), GetTexelU8(0, 30, whole.reference.get(), 0));
}

// Each code either names a kind or not. The level must then equal the reference filtered the same
// way, and differ from an unfiltered copy only where changes is set.
TEST_F(LineFilterLaunch, KindsRunAsTheEngineFiltersThem) {
    struct Case {
        int32_t code;
        bool changes;
    };
    const Case cases[] = {{int32_t(JobKind::JobKindBoxColumns), true},
                          {int32_t(JobKind::JobKindBoxRows), true},
                          {-1007, false},
                          {int32_t(JobKind::JobKindRender), false}};
    // JobKindRender converts to a kind but is expected to leave the level unchanged; -1007 does
    // not convert at all.
    for (const Case c : cases) {
        SCOPED_TRACE(c.code);
        ColumnFixture f;
        // A code that names no kind is refused before any batch.
        JobKind kind;
        if (ToJobKind(c.code, kind)) RunLineFilterJobs(kind, f.image.get(), f.Whole(), 0, 2, 2, 1, 1.0f);
        // For the two codes without a filter the reference stays unfiltered, so the comparison
        // below checks that the image was left alone.
        if (c.code == int32_t(JobKind::JobKindBoxColumns)) {
            f.FilterReferenceColumns({{0, 150}}, 2, 2);
        } else if (c.code == int32_t(JobKind::JobKindBoxRows)) {
            LineFilterState state{};
            AllocLineBuffer(f.reference.get(), &state);
            for (int32_t y = 0; y < ColumnFixture::Height; ++y)
                FilterRow(f.reference.get(), y, &state, 0, ColumnFixture::Width, 0, 2, 2);
            FreeLineBuffer(&state);
        }
        EXPECT_EQ(LevelBytes(f.image.get(), 0), LevelBytes(f.reference.get(), 0));
        // A fresh fixture gives the unfiltered bytes to compare against.
        ColumnFixture untouched;
        EXPECT_EQ(LevelBytes(f.image.get(), 0) != LevelBytes(untouched.image.get(), 0), c.changes);
    }
}

// The box launcher gives the same banded result for the alternative column kind and writes nothing
// for a Gaussian kind.
TEST_F(BoxFilterLaunch, RunsTheBoxKindsOnly) {
    ColumnFixture alt;
    RunBoxFilterJob(JobKind::JobKindBoxColumnsAlt, alt.image.get(), alt.Whole(), 0, 3, 2);
    alt.FilterReferenceColumns({{0, 64}, {64, 128}, {128, 150}}, 3, 2);
    EXPECT_EQ(LevelBytes(alt.image.get(), 0), LevelBytes(alt.reference.get(), 0));

    ImagePtr plane = MakeLevelImage(20, 20, PixelType::PixelTypeGrayFloat);
    FillFloat(plane.get(), 0, [](int32_t x, int32_t y) { return static_cast<float>((x * y) % 7); });
    const std::vector<uint8_t> before = LevelBytes(plane.get(), 0);
    // JobKindGaussianRows is not a box kind, so the float plane is expected unchanged byte for
    // byte.
    RunBoxFilterJob(JobKind::JobKindGaussianRows, plane.get(), VRect{0, 0, 20, 20}, 0, 0, 0);
    EXPECT_EQ(LevelBytes(plane.get(), 0), before);
}

// The blur must exactly equal a recursive Gaussian line of size 3, half of 6, run over every row
// first and then over every column.
TEST_F(GaussianBlurLaunch, FiltersRowsThenColumnsWithHalfTheSize) {
    constexpr int32_t Size = 24;
    ImagePtr plane = MakeLevelImage(Size, Size, PixelType::PixelTypeGrayFloat);
    ASSERT_NE(plane, nullptr);
    auto value = [](int32_t x, int32_t y) { return (x > 8 && y < 15) ? 1.0f : static_cast<float>(x % 3) * 0.25f; };
    FillFloat(plane.get(), 0, value);
    GaussianBlur(plane.get(), 0, VRect{0, 0, Size, Size}, 6.0f);

    std::vector<float> expected(Size * Size);
    for (int32_t y = 0; y < Size; ++y)
        for (int32_t x = 0; x < Size; ++x) expected[y * Size + x] = value(x, y);
    for (int32_t y = 0; y < Size; ++y) RecursiveGaussianLine(&expected[y * Size], Size, 3.0f);
    // Columns are copied out, filtered and written back only after all rows are done, because
    // exact float equality depends on that order.
    for (int32_t x = 0; x < Size; ++x) {
        std::vector<float> column(Size);
        for (int32_t y = 0; y < Size; ++y) column[y] = expected[y * Size + x];
        RecursiveGaussianLine(column.data(), Size, 3.0f);
        for (int32_t y = 0; y < Size; ++y) expected[y * Size + x] = column[y];
    }
    for (int32_t y = 0; y < Size; ++y)
        for (int32_t x = 0; x < Size; ++x) EXPECT_EQ(GetFloat(x, y, plane.get(), 0), expected[y * Size + x]);
}

// Two images alike, level 0 holding a pattern; weighted asks for the float reduction.
struct ReduceFixture {
    ImagePtr image;
    ImagePtr reference;
    // weightedReduce is set alike on both images, so the two reduction paths choose the same
    // filter.
    explicit ReduceFixture(PixelType type, bool weighted = false)
        : image(MakeLevelImage(40, 30, type)), reference(MakeLevelImage(40, 30, type)) {
        for (int32_t y = 0; y < 30; ++y)
            for (int32_t x = 0; x < 40; ++x) SetTexelRgba8(x, y, image.get(), 0, x * 6, y * 8, (x * y) & 255, 200);
        CopyLevel0Bytes(image.get(), reference.get());
        image->weightedReduce = reference->weightedReduce = weighted ? 1 : 0;
    }
};

// Both launchers, tried unweighted and weighted, must match the engine's job for level 0 into 1
// and for level 1 into 2. Reducing level 0 must leave level 2 alone.
TEST_F(LevelReduceLaunch, ReducesOneLevelAsThePyramidBuildDoes) {
    for (bool weighted : {false, true}) {
        SCOPED_TRACE(weighted);
        ReduceFixture f(PixelType::PixelTypeRgba8, weighted);
        RunLevelReduceJobAlt(f.image.get(), 0);
        RunLevelReduceJob(f.reference.get(), 0, ShellJobHost());
        EXPECT_EQ(LevelBytes(f.image.get(), 1), LevelBytes(f.reference.get(), 1));
        EXPECT_TRUE(LevelIsZero(f.image.get(), 2));
        ReduceOneLevel(f.image.get(), 1);
        RunLevelReduceJob(f.reference.get(), 1, ShellJobHost());
        EXPECT_EQ(LevelBytes(f.image.get(), 2), LevelBytes(f.reference.get(), 2));
    }
}

// The float launcher on an unweighted image matches the engine's job run with weightedReduce set
// to 1 and differs from the unweighted engine result, so it ignores the flag.
TEST_F(FloatLevelReduceLaunch, AlwaysTakesTheFloatReduction) {
    ReduceFixture f(PixelType::PixelTypeRgba8, false);
    RunFloatLevelReduceJob(f.image.get(), 0);
    f.reference->weightedReduce = 1;
    RunLevelReduceJob(f.reference.get(), 0, ShellJobHost());
    EXPECT_EQ(LevelBytes(f.image.get(), 1), LevelBytes(f.reference.get(), 1));
    ReduceFixture box(PixelType::PixelTypeRgba8, false);
    RunLevelReduceJob(box.reference.get(), 0, ShellJobHost());
    EXPECT_NE(LevelBytes(f.image.get(), 1), LevelBytes(box.reference.get(), 1));
}

// The last level, level -1, a null image and the float launcher at the last level each leave every
// coarser level zero.
TEST_F(LevelReduceLaunch, ALevelWithoutACoarserOneIsLeftAlone) {
    ReduceFixture f(PixelType::PixelTypeRgba8);
    RunLevelReduceJobAlt(f.image.get(), f.image->lastLevel);
    RunLevelReduceJobAlt(f.image.get(), -1);
    RunFloatLevelReduceJob(f.image.get(), f.image->lastLevel);
    RunLevelReduceJobAlt(nullptr, 0);
    for (int32_t level = 1; level <= f.image->lastLevel; ++level) EXPECT_TRUE(LevelIsZero(f.image.get(), level));
}

// The expected rectangles match halving each side with truncation, widening by 2 and clipping to
// the 50 x 50 level 1. So 10 halves to 5 and widens to 3, 20 becomes 10 and then 12, left 7 gives
// 1, right 95 gives 49, and top -9 is clipped to 0.
TEST(NextLevelRect, HalvesWidensAndKeepsInsideTheCoarserLevel) {
    ImagePtr image = MakeLevelImage(100, 100, PixelType::PixelTypeGray8);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->levelWidth[1], 50);
    struct Case {
        VRect in;
        VRect out;
    };
    for (const Case& c : {Case{{10, 10, 20, 20}, {3, 3, 12, 12}}, Case{{0, 0, 100, 100}, {0, 0, 50, 50}},
                          Case{{-9, 7, 3, 95}, {0, 1, 3, 49}}}) {
        VRect r = c.in;
        NextLevelRect(image.get(), 0, &r);
        EXPECT_EQ(r.top, c.out.top);
        EXPECT_EQ(r.left, c.out.left);
        EXPECT_EQ(r.bottom, c.out.bottom);
        EXPECT_EQ(r.right, c.out.right);
    }
}

}  // namespace
