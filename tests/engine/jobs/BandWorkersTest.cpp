// Row bands of an analysis step: every row runs exactly once whatever the processor count,
// the cut gives each thread a few bands and never uses more threads than processors, a crew
// runs many rounds on the same threads, and a thread or a signal that cannot be had leaves
// its bands to the others.
// Every suite name holds "Bands", so the ThreadSanitizer build runs them.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "engine/jobs/BandWorkers.h"
#include "platform/Platform.h"

namespace {

struct Seams {
    explicit Seams(int processors, int64_t minimum = 1) {
        PlatformSetProcessorCountOverride(processors);
        SetBandWorkMinimum(minimum);
    }
    ~Seams() {
        PlatformSetProcessorCountOverride(0);
        SetBandWorkMinimum(0);
        PlatformInjectFailures(PlatformFailThreadStart, 0);
        PlatformInjectFailures(PlatformFailEventSignal, 0);
    }
};

// Counts how often each row of [first, end) was run; the counts are written by the bands
// themselves, each to its own rows.
std::vector<int> RunAndCount(BandWorkers* crew, int32_t first, int32_t end, int64_t workPerRow) {
    std::vector<int> runs(static_cast<size_t>(end), 0);
    auto body = [&](int32_t begin, int32_t stop) {
        for (int32_t y = begin; y < stop; ++y) ++runs[static_cast<size_t>(y)];
    };
    RunRowBands(crew, first, end, workPerRow, body);
    return runs;
}

struct CutCase {
    int processors;
    int32_t first, end;
    int64_t workPerRow, minimum;
    int32_t bands;  // expected number of bands
};

class RowBands : public ::testing::TestWithParam<CutCase> {};

TEST_P(RowBands, EveryRowOnceInContiguousBands) {
    const CutCase c = GetParam();
    Seams seams(c.processors, c.minimum);
    BandWorkers crew;
    InitBandWorkers(&crew);
    const std::vector<int> runs = RunAndCount(&crew, c.first, c.end, c.workPerRow);
    EXPECT_EQ(crew.bandCount, c.bands);
    EXPECT_LE(crew.helpers + 1, c.processors);
    for (int32_t y = 0; y < c.end; ++y) EXPECT_EQ(runs[static_cast<size_t>(y)], y >= c.first ? 1 : 0) << "row " << y;
    if (c.end > c.first) {
        EXPECT_EQ(crew.bandStart[0], c.first);
        EXPECT_EQ(crew.bandStart[crew.bandCount], c.end);
        for (int32_t k = 0; k < crew.bandCount; ++k) EXPECT_LT(crew.bandStart[k], crew.bandStart[k + 1]);
    }
    EndBandWorkers(&crew);
    EXPECT_EQ(crew.helpers, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Bands, RowBands,
    ::testing::Values(CutCase{1, 0, 100, 10, 1, 4},        // one processor: its bands, no thread
                      CutCase{4, 0, 100, 10, 1, 16},       // four bands a processor
                      CutCase{8, 3, 6, 10, 1, 3},          // never more bands than rows
                      CutCase{8, 0, 100, 10, 500, 2},      // at least the minimum work a band
                      CutCase{8, 0, 100, 10, 5000, 1},     // too little work to cut
                      CutCase{3, 5, 5, 10, 1, 0},          // no rows
                      CutCase{100, 0, 1000, 1, 1, 256}));  // at most 63 helpers

TEST(RowBandsCrew, ManyRoundsOnTheSameThreads) {
    Seams seams(4);
    BandWorkers crew;
    InitBandWorkers(&crew);
    std::vector<int64_t> sums(64, 0);
    for (int round = 0; round < 200; ++round) {
        auto body = [&](int32_t begin, int32_t stop) {
            for (int32_t y = begin; y < stop; ++y) sums[static_cast<size_t>(y)] += round;
        };
        RunRowBands(&crew, 0, 64, 1, body);
        EXPECT_EQ(crew.helpers, 3);
    }
    for (int64_t s : sums) EXPECT_EQ(s, 199 * 200 / 2);
    EndBandWorkers(&crew);
}

TEST(RowBandsCrew, RoundsRunSideBySide) {
    // Two bands that each wait for the other can only finish on two threads.
    Seams seams(2);
    BandWorkers crew;
    InitBandWorkers(&crew);
    std::atomic<int> arrived{0};
    auto body = [&](int32_t, int32_t) {
        arrived.fetch_add(1);
        while (arrived.load() < 2) {
        }
    };
    RunRowBands(&crew, 0, 2, 1, body);
    EXPECT_EQ(arrived.load(), 2);
    EndBandWorkers(&crew);
}

TEST(RowBandsCrew, ThreadsThatCannotStartLeaveTheirRowsToTheHost) {
    Seams seams(4);
    PlatformInjectFailures(PlatformFailThreadStart, 2);
    BandWorkers crew;
    InitBandWorkers(&crew);
    const std::vector<int> runs = RunAndCount(&crew, 0, 40, 1);
    EXPECT_EQ(crew.helpers, 1);
    EXPECT_EQ(crew.bandCount, 8);
    for (int r : runs) EXPECT_EQ(r, 1);
    EndBandWorkers(&crew);

    PlatformInjectFailures(PlatformFailThreadStart, 3);
    InitBandWorkers(&crew);
    const std::vector<int> alone = RunAndCount(&crew, 0, 40, 1);
    EXPECT_EQ(crew.helpers, 0);
    for (int r : alone) EXPECT_EQ(r, 1);
    EndBandWorkers(&crew);
}

TEST(RowBandsCrew, ABandWhoseSignalFailsRunsOnTheHostsThread) {
    Seams seams(3);
    BandWorkers crew;
    InitBandWorkers(&crew);
    RunAndCount(&crew, 0, 30, 1);  // the helpers are running
    PlatformInjectFailures(PlatformFailEventSignal, 1);
    const std::vector<int> runs = RunAndCount(&crew, 0, 30, 1);
    for (int r : runs) EXPECT_EQ(r, 1);
    EndBandWorkers(&crew);
}

}  // namespace
