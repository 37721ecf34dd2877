// Progress phases and the rule-30 random tables.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "platform/Platform.h"
#include "shell/RunServices.h"
#include "tests/shell/RecordFixture.h"

namespace {

using ProgressFixture = LockedBlocksFixture;

TEST_F(ProgressFixture, PhaseIsClampedToTheCount) {
    struct Case {
        int32_t count, phase, expected;
    } cases[] = {{3, 0, 1}, {3, -5, 1}, {3, 9, 3}, {3, 2, 2}, {1, 1, 1}, {1, 4, 1}};
    parameters->runMode = RunModePreview;  // no reports
    for (const Case& c : cases) {
        SetProgressPhaseCount(c.count);
        SetProgressPhase(c.phase);
        EXPECT_EQ(GetProgressPhase(), c.expected) << c.count << " phases, phase " << c.phase;
    }
    EndProgressPhases();
    EXPECT_EQ(GetProgressPhase(), -1);
}

int64_t FixedClock() { return 1000; }
int64_t ClockAtZero() { return 0; }

TEST_F(ProgressFixture, NewPhaseCountReportsStartOnlyInHostRun) {
    struct Case {
        uint32_t runMode;
        PlatformClock clock;
        size_t reports;
        uint32_t lastReport;
    } cases[] = {
        {RunModeHost, &FixedClock, 1, 999},  // one second back: the next report is due at once
        {RunModeHost, &ClockAtZero, 1, 0},
        {RunModePreview, &FixedClock, 0, 7},
        {RunModeRenderOnly, &FixedClock, 0, 7},
    };
    for (const Case& c : cases) {
        Reports().clear();
        parameters->runMode = c.runMode;
        lastProgressTime = 7;
        PlatformSetClockOverride(c.clock);
        SetProgressPhaseCount(0);
        PlatformSetClockOverride(nullptr);
        EXPECT_EQ(GetProgressPhaseCount(), 1);
        EXPECT_EQ(Reports().size(), c.reports) << "run mode " << c.runMode;
        if (!Reports().empty()) {
            EXPECT_EQ(Reports()[0], std::make_pair(2, 100));
        }
        EXPECT_EQ(lastProgressTime, c.lastReport) << "run mode " << c.runMode;
    }
}

TEST(Rule30Tables, SeedsTheStateBytes) {
    struct Case {
        uint32_t seed;
        uint8_t s0, s1, s2, s3;
    } cases[] = {{0, 0, 0, 0, 64}, {0x12345678u, 0x12, 0x34, 0x56, 0xB8}, {0xFFFFFFC0u, 0xFF, 0xFF, 0xFF, 0x00}};
    for (const Case& c : cases) {
        Rule30Tables t{};
        BuildRule30Tables(&t, c.seed);
        EXPECT_EQ(t.s0, c.s0) << std::hex << c.seed;
        EXPECT_EQ(t.s1, c.s1) << std::hex << c.seed;
        EXPECT_EQ(t.s2, c.s2) << std::hex << c.seed;
        EXPECT_EQ(t.s3, c.s3) << std::hex << c.seed;
    }
}

TEST(Rule30Tables, KnownEntries) {
    Rule30Tables t{};
    BuildRule30Tables(&t, 0);
    struct Case {
        const uint8_t* table;
        const char* name;
        int index;
        int expected;
    } cases[] = {
        {t.inner, "I", 0x00, 0x00}, {t.inner, "I", 0xFF, 0x00}, {t.inner, "I", 0x01, 0x02},
        {t.inner, "I", 0x10, 0x38}, {t.inner, "I", 0x80, 0x40}, {t.inner, "I", 0x55, 0x54},
        {t.lowEdge, "L", 0x01, 1},  {t.lowEdge, "L", 0x03, 0},  {t.lowEdge, "L", 0x80, 1},
        {t.highEdge, "H", 0x80, 128}, {t.highEdge, "H", 0x01, 128}, {t.highEdge, "H", 0x41, 0},
        {t.highEdge, "H", 0xC0, 128},
    };
    for (const Case& c : cases) EXPECT_EQ(c.table[c.index], c.expected) << c.name << "[" << c.index << "]";
}

// One generation of rule 30 on the 32-cell ring, cell by cell.
uint32_t NextGeneration(uint32_t cells) {
    uint32_t next = 0;
    for (int bit = 0; bit < 32; ++bit) {
        unsigned left = (cells >> ((bit + 1) % 32)) & 1u;  // the cell before it in ring order
        unsigned centre = (cells >> bit) & 1u;
        unsigned right = (cells >> ((bit + 31) % 32)) & 1u;
        next |= static_cast<uint32_t>((30u >> ((left << 2) | (centre << 1) | right)) & 1u) << bit;
    }
    return next;
}

TEST(Rule30Tables, BytewiseTablesStepTheRing) {
    Rule30Tables t{};
    BuildRule30Tables(&t, 0);
    std::mt19937 random(30);
    for (int trial = 0; trial < 2000; ++trial) {
        uint32_t cells = static_cast<uint32_t>(random());
        uint8_t bytes[4] = {static_cast<uint8_t>(cells >> 24), static_cast<uint8_t>(cells >> 16),
                            static_cast<uint8_t>(cells >> 8), static_cast<uint8_t>(cells)};
        uint32_t stepped = 0;
        for (int i = 0; i < 4; ++i) {
            uint8_t b = bytes[i];
            uint8_t before = bytes[(i + 3) % 4];  // holds the left neighbour of b's top bit
            uint8_t after = bytes[(i + 1) % 4];   // holds the right neighbour of b's low bit
            unsigned next = t.inner[b] | t.lowEdge[(b & 0x7F) | (after & 0x80)] | t.highEdge[(b & 0xFE) | (before & 1)];
            stepped |= static_cast<uint32_t>(next) << (24 - 8 * i);
        }
        ASSERT_EQ(stepped, NextGeneration(cells)) << std::hex << cells;
    }
}

}  // namespace
