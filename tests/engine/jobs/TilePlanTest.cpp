// Tile plans: how a region is cut into jobs in every plan mode, and the job records' helpers.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/jobs/TilePlan.h"
#include "shell/JobHostServices.h"
#include "tests/common/CodePrinting.h"
#include "tests/shell/RecordFixture.h"

namespace {

struct PlanCase {
    TilePlanMode mode;
    VRect region;
    int32_t jobs;
    int32_t across;
    VRect first;  // tiles relative to the region
    VRect last;
};

// Every pixel of the region lies in exactly one tile, and every tile inside the region.
void ExpectTilesCoverRegionOnce(TilePlan plan) {
    std::vector<int> hits(static_cast<size_t>(plan.width) * plan.height, 0);
    for (int32_t i = 0; i < plan.jobCount; ++i) {
        plan.jobIndex = i;
        ComputeJobTile(&plan);
        const VRect t = plan.jobTile;
        ASSERT_TRUE(t.top >= 0 && t.left >= 0 && t.bottom <= plan.height && t.right <= plan.width) << "job " << i << " " << t;
        ASSERT_TRUE(t.top < t.bottom && t.left < t.right) << "job " << i << " " << t;
        for (int32_t y = t.top; y < t.bottom; ++y)
            for (int32_t x = t.left; x < t.right; ++x) ++hits[static_cast<size_t>(y) * plan.width + x];
    }
    for (size_t k = 0; k < hits.size(); ++k) ASSERT_EQ(hits[k], 1) << "pixel " << k;
}

TEST(RunnerTilePlan, CutsRegionsByMode) {
    const PlanCase cases[] = {
        {TilePlanMode::TilePlanTiles, {0, 0, 200, 300}, 6, 3, {0, 0, 128, 128}, {128, 256, 200, 300}},
        {TilePlanMode::TilePlanTiles,
         {40, 30, 240, 330},
         6,
         3,
         {0, 0, 128, 128},
         {128, 256, 200, 300}},  // relative to the region
        {TilePlanMode::TilePlanTiles, {0, 0, 128, 128}, 1, 1, {0, 0, 128, 128}, {0, 0, 128, 128}},
        {TilePlanMode::TilePlanTiles, {0, 0, 128, 129}, 2, 2, {0, 0, 128, 128}, {0, 128, 128, 129}},
        {TilePlanMode::TilePlanTiles, {0, 0, 1, 1}, 1, 1, {0, 0, 1, 1}, {0, 0, 1, 1}},
        {TilePlanMode::TilePlanRowsSingle, {5, 5, 10, 17}, 5, 1, {0, 0, 1, 12}, {4, 0, 5, 12}},
        {TilePlanMode::TilePlanRows, {0, 0, 3, 9}, 3, 1, {0, 0, 1, 9}, {2, 0, 3, 9}},
        {TilePlanMode::TilePlanColumns, {0, 0, 3, 7}, 7, 7, {0, 0, 3, 1}, {0, 6, 3, 7}},
        {TilePlanMode::TilePlanRowBands, {0, 0, 130, 50}, 3, 1, {0, 0, 64, 50}, {128, 0, 130, 50}},
        {TilePlanMode::TilePlanColumnBands, {0, 0, 20, 130}, 3, 3, {0, 0, 20, 64}, {0, 128, 20, 130}},
        {TilePlanMode::TilePlanRowBandsSingle, {0, 0, 64, 8}, 1, 1, {0, 0, 64, 8}, {0, 0, 64, 8}},
        {TilePlanMode::TilePlanRowBandsSingle, {0, 0, 1280, 8}, 20, 1, {0, 0, 64, 8}, {1216, 0, 1280, 8}},
    };
    for (const PlanCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " region " << c.region);
        TilePlan plan{};
        InitTilePlan(&plan, c.region, c.mode);
        EXPECT_EQ(plan.tileSize, 128);
        EXPECT_EQ(plan.jobCount, c.jobs);
        EXPECT_EQ(plan.tilesAcross, c.across);
        EXPECT_EQ(plan.region, c.region);
        EXPECT_EQ(plan.jobIndex, 0);
        EXPECT_EQ(plan.cellStride, -1);
        EXPECT_EQ(plan.jobTile, (VRect{-1, -1, -1, -1}));
        ComputeJobTile(&plan);
        EXPECT_EQ(plan.jobTile, c.first);
        plan.jobIndex = c.jobs - 1;
        ComputeJobTile(&plan);
        EXPECT_EQ(plan.jobTile, c.last);
        ExpectTilesCoverRegionOnce(plan);
    }
}

TEST(RunnerTilePlan, EmptyAndInvertedRegionsGiveNoJobs) {
    const TilePlanMode modes[] = {TilePlanMode::TilePlanTiles,         TilePlanMode::TilePlanRowsSingle,
                                  TilePlanMode::TilePlanRows,          TilePlanMode::TilePlanColumns,
                                  TilePlanMode::TilePlanRowBands,      TilePlanMode::TilePlanColumnBands,
                                  TilePlanMode::TilePlanRowBandsSingle};
    const VRect regions[] = {{0, 0, 0, 0}, {10, 10, 10, 10}, {300, 300, 0, 0}, {50, 40, 10, 10}};
    for (TilePlanMode mode : modes) {
        for (const VRect& region : regions) {
            TilePlan plan{};
            InitTilePlan(&plan, region, mode);
            EXPECT_EQ(plan.jobCount, 0) << "mode " << mode << " region " << region;
        }
    }
}

TEST(RunnerTilePlan, ModeNoneKeepsCountAndTile) {
    TilePlan plan{};
    InitTilePlan(&plan, VRect{0, 0, 200, 300}, TilePlanMode::TilePlanTiles);
    plan.jobIndex = 4;
    ComputeJobTile(&plan);
    InitTilePlan(&plan, VRect{0, 0, 10, 10}, TilePlanMode::TilePlanNone);
    EXPECT_EQ(plan.jobCount, 6);
    EXPECT_EQ(plan.tilesAcross, 3);
    EXPECT_EQ(plan.width, 10);
    plan.jobIndex = 2;
    ComputeJobTile(&plan);
    EXPECT_EQ(plan.jobTile, (VRect{-1, -1, -1, -1}));
}

TEST(RunnerTilePlan, TileArithmetic) {
    EXPECT_EQ(TileExtent(2, 300, 128), 44);
    EXPECT_EQ(TileExtent(0, 300, 128), 128);
    EXPECT_EQ(TileExtent(1, 256, 128), 128);
    EXPECT_EQ(TileExtent(0, 5, 128), 5);
    EXPECT_EQ(TileCount(300, 200, 128), 6);
    EXPECT_EQ(TileCount(40000, 300, 128), 939);
    EXPECT_EQ(TileCount(0, 300, 128), 0);
    EXPECT_EQ(CeilDiv(129, 64), 3);
    EXPECT_EQ(CeilDiv(128, 64), 2);
    EXPECT_EQ(CeilDiv(0, 64), 0);
}

TEST(RunnerTilePlan, JobParamDefaults) {
    JobParams p;
    std::memset(&p, 0x5A, sizeof p);
    int argument = 0;
    InitJobParams(&p, &argument);
    EXPECT_EQ(p.image, nullptr);
    EXPECT_EQ(p.level, -1);
    EXPECT_EQ(p.region, (VRect{0, 0, 0, 0}));
    EXPECT_EQ(p.filterImage, nullptr);
    EXPECT_EQ(p.destImage, nullptr);
    EXPECT_EQ(p.lineMode, 1);
    EXPECT_EQ(p.filterLevel, 0);
    EXPECT_EQ(p.radiusBefore, 0);
    EXPECT_EQ(p.radiusAfter, 0);
    EXPECT_EQ(p.rankRadius, 0);
    EXPECT_EQ(p.sigma, 1.0f);
    EXPECT_EQ(p.callerArgument, &argument);
}

using RunnerJobRecord = LockedBlocksFixture;

TEST_F(RunnerJobRecord, InitCopiesParamsAndPointsAtTheSourceImage) {
    JobParams params;
    InitJobParams(&params, nullptr);
    params.level = 3;
    params.region = VRect{1, 2, 3, 4};
    const RunSettings run = CurrentRunSettings();  // the run's source image comes with the batch
    params.run = &run;
    JobRecord record{};
    InitJobRecord(&record, JobKind::JobKindPyramidReduce, 1, params);
    EXPECT_EQ(record.kind, JobKind::JobKindPyramidReduce);
    EXPECT_EQ(record.contextCount, 1);
    EXPECT_EQ(record.source, &data->sourceImage);
    EXPECT_EQ(record.params.level, 3);
    EXPECT_EQ(record.params.region, (VRect{1, 2, 3, 4}));
}

// A raw code becomes a kind or a plan mode only when it names one; any other code is refused
// and leaves the output as it was.
TEST(RunnerCodes, RawCodesConvertOnlyWhenKnown) {
    const std::pair<int32_t, bool> kinds[] = {
        {2, true},      {999, true},    {-1000, true},      {-1001, true},      {-1002, true}, {-1003, true},
        {-1004, true},  {-1005, true},  {-1006, true},      {-1010, true},      {0, false},    {1, false},
        {3, false},     {7, false},     {998, false},       {1000, false},      {-999, false}, {-1007, false},
        {-1009, false}, {-1011, false}, {INT32_MIN, false}, {INT32_MAX, false},
    };
    for (const auto& [code, known] : kinds) {
        JobKind kind = JobKind::JobKindNone;
        EXPECT_EQ(ToJobKind(code, kind), known) << code;
        EXPECT_EQ(static_cast<int32_t>(kind), known ? code : 999) << code;
    }
    const std::pair<int32_t, bool> modes[] = {
        {0, true}, {1, true}, {2, true},   {3, true},  {4, true},          {5, true},
        {6, true}, {7, true}, {-1, false}, {8, false}, {INT32_MIN, false}, {INT32_MAX, false},
    };
    for (const auto& [code, known] : modes) {
        TilePlanMode mode = TilePlanMode::TilePlanRows;
        EXPECT_EQ(ToTilePlanMode(code, mode), known) << code;
        EXPECT_EQ(static_cast<int32_t>(mode), known ? code : 3) << code;
    }
}

// Rows one at a time, bands of rows one at a time and a kept job count run on one worker.
TEST(RunnerCodes, SingleWorkerPlanModes) {
    const std::pair<TilePlanMode, bool> modes[] = {
        {TilePlanMode::TilePlanTiles, false},      {TilePlanMode::TilePlanRowsSingle, true},
        {TilePlanMode::TilePlanNone, true},        {TilePlanMode::TilePlanRows, false},
        {TilePlanMode::TilePlanColumns, false},    {TilePlanMode::TilePlanRowBands, false},
        {TilePlanMode::TilePlanColumnBands, false}, {TilePlanMode::TilePlanRowBandsSingle, true},
    };
    for (const auto& [mode, single] : modes) EXPECT_EQ(UsesOneWorker(mode), single) << mode;
}

}  // namespace
