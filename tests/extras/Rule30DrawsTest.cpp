// The rule-30 draws against a plain 32-cell ring written here, and the bounded draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <set>

#include "platform/Platform.h"

#include "extras/Rule30Draws.h"

namespace {

// Rule 30 on a ring of 32 cells, cell 0 first: new cell = left XOR (centre OR right).
struct Ring {
    bool cell[32];
    explicit Ring(uint32_t word) {
        for (int i = 0; i < 32; ++i) cell[i] = ((word >> (31 - i)) & 1u) != 0;
    }
    int Step() {
        bool next[32];
        for (int i = 0; i < 32; ++i) next[i] = cell[(i + 31) % 32] != (cell[i] || cell[(i + 1) % 32]);
        for (int i = 0; i < 32; ++i) cell[i] = next[i];
        return cell[31] ? 1 : 0;
    }
    uint32_t Word() const {
        uint32_t w = 0;
        for (int i = 0; i < 32; ++i) w = (w << 1) | (cell[i] ? 1u : 0u);
        return w;
    }
    uint32_t Bits(int n) {
        uint32_t bits = 0;
        for (int i = 0; i < n; ++i) bits = (bits << 1) | static_cast<uint32_t>(Step());
        return bits;
    }
};

Rule30Tables TablesWithState(uint32_t word) {
    Rule30Tables t;
    BuildRule30Tables(&t, 0);
    t.s0 = static_cast<uint8_t>(word >> 24);
    t.s1 = static_cast<uint8_t>(word >> 16);
    t.s2 = static_cast<uint8_t>(word >> 8);
    t.s3 = static_cast<uint8_t>(word);
    return t;
}

uint32_t StateWord(const Rule30Tables& t) {
    return (uint32_t{t.s0} << 24) | (uint32_t{t.s1} << 16) | (uint32_t{t.s2} << 8) | t.s3;
}

const uint32_t Seeds[] = {0x00000001u, 0x80000000u, 0x12345678u, 0x123456B8u, 0xDEADBEEFu, 0x00010000u, 0xFFFFFFFEu};

TEST(Rule30Draws, StepFollowsAPlainRing) {
    for (uint32_t seed : Seeds) {
        Rule30Tables t = TablesWithState(seed);
        Ring ring(seed);
        for (int step = 0; step < 400; ++step) {
            const int expected = ring.Step();
            ASSERT_EQ(Rule30Step(&t), expected) << std::hex << seed << " step " << std::dec << step;
            ASSERT_EQ(StateWord(t), ring.Word()) << std::hex << seed << " step " << std::dec << step;
        }
    }
}

TEST(Rule30Draws, OneStepFromTheLowestCell) {
    Rule30Tables t = TablesWithState(0x00000001u);
    EXPECT_EQ(Rule30Step(&t), 1);
    EXPECT_EQ(StateWord(t), 0x80000003u);
}

TEST(Rule30Draws, CollectedBitsPutTheFirstGenerationFirst) {
    for (uint32_t seed : Seeds) {
        Rule30Tables t = TablesWithState(seed);
        Ring ring(seed);
        for (int round = 0; round < 20; ++round) {
            ASSERT_EQ(static_cast<uint32_t>(Rule30Nibble(&t)), ring.Bits(4));
            ASSERT_EQ(Rule30Bits16(&t), ring.Bits(16));
            ASSERT_EQ(static_cast<uint32_t>(Rule30Bits15(&t)), ring.Bits(16) & 0x7FFFu);
            const uint32_t bits = ring.Bits(23);
            const float unit = Rule30Unit(&t);
            ASSERT_EQ(unit, static_cast<float>(bits) / 8388608.0f);
            ASSERT_GE(unit, 0.0f);
            ASSERT_LT(unit, 1.0f);
        }
    }
    Rule30Tables t = TablesWithState(0x123456B8u);
    EXPECT_EQ(Rule30Bits16(&t), 0x33C1);
    EXPECT_EQ(Rule30Bits16(&t), 0x7E01);
}

TEST(Rule30Draws, UnitStaysBelowOne) {
    Rule30Tables t = TablesWithState(0x9E3779B9u);
    for (int i = 0; i < 20000; ++i) ASSERT_LT(Rule30Unit(&t), 1.0f);
}

TEST(Rule30Draws, ZeroStateStaysZero) {
    Rule30Tables t = TablesWithState(0);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(Rule30Step(&t), 0);
    EXPECT_EQ(Rule30Bits16(&t), 0);
    EXPECT_EQ(Rule30Unit(&t), 0.0f);
    EXPECT_EQ(Rule30Between(-7, 1000, &t), -7);
    EXPECT_EQ(Rule30Between(0, 100000, &t), 0);
    EXPECT_EQ(StateWord(t), 0u);
}

TEST(Rule30Draws, BetweenOrdersItsBounds) {
    Rule30Tables t = TablesWithState(0x12345678u);
    EXPECT_EQ(Rule30Between(5, 5, &t), 5);
    std::set<int32_t> seen;
    for (int i = 0; i < 500; ++i) {
        const int32_t v = Rule30Between(7, 3, &t);
        ASSERT_GE(v, 3);
        ASSERT_LE(v, 7);
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 5u);
}

// Up to a mask of 0xFFFF every draw is the 16-bit draw, sign-extended, masked and offset, redrawn
// while above hi.
TEST(Rule30Draws, BetweenDrawsSixteenBitsForNarrowRanges) {
    struct Case {
        int32_t lo, hi;
    } cases[] = {{0, 1}, {-5, 5}, {100, 1100}, {-40000, -10000}, {0, 65535}, {1, 65535}};
    for (const Case& c : cases) {
        Rule30Tables t = TablesWithState(0xC0FFEE11u);
        Ring ring(0xC0FFEE11u);
        const int64_t range = int64_t{c.hi} - c.lo;
        uint32_t mask = 1;
        while (range > 1 && mask < range) mask = 2 * mask + 1;
        for (int i = 0; i < 200; ++i) {
            int64_t expected;
            do {
                const int32_t draw = static_cast<int16_t>(static_cast<uint16_t>(ring.Bits(16)));
                expected = c.lo + int64_t{static_cast<uint32_t>(draw) & mask};
            } while (expected > c.hi);
            ASSERT_EQ(Rule30Between(c.lo, c.hi, &t), expected) << c.lo << ".." << c.hi << " draw " << i;
        }
    }
}

TEST(Rule30Draws, BetweenReachesTheMiddleOfWideRanges) {
    Rule30Tables t = TablesWithState(0x2468ACE1u);
    int middle = 0;
    for (int i = 0; i < 4000; ++i) {
        const int32_t v = Rule30Between(0, 100000, &t);
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 100000);
        if (v >= 32768 && v <= 98303) ++middle;
    }
    // About two thirds of a uniform draw lie there.
    EXPECT_GT(middle, 2000);
}

TEST(Rule30Draws, BetweenTheExtremeBounds) {
    struct Case {
        int32_t lo, hi;
    } cases[] = {{INT32_MIN, INT32_MAX}, {INT32_MAX, INT32_MIN}, {INT32_MAX - 1, INT32_MAX}, {INT32_MIN, INT32_MIN + 3}};
    Rule30Tables t = TablesWithState(0x0F0F1234u);
    for (const Case& c : cases) {
        for (int i = 0; i < 200; ++i) {
            const int32_t v = Rule30Between(c.lo, c.hi, &t);
            ASSERT_GE(v, std::min(c.lo, c.hi));
            ASSERT_LE(v, std::max(c.lo, c.hi));
        }
    }
}

TEST(Rule30Draws, RandomBetweenCarriesElevenBits) {
    std::srand(12345);
    int32_t highest = 0;
    for (int i = 0; i < 5000; ++i) {
        const int32_t v = RandomBetween(100000, 0);
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 2047);
        highest = std::max(highest, v);
    }
    EXPECT_GT(highest, 1900);
    std::set<int32_t> seen;
    for (int i = 0; i < 500; ++i) {
        const int32_t v = RandomBetween(-3, 3);
        ASSERT_GE(v, -3);
        ASSERT_LE(v, 3);
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 7u);
    EXPECT_EQ(RandomBetween(9, 9), 9);
}

// The library's own generator: a seed given to it fixes what CRandom returns, and the two
// advance one sequence.
TEST(Rule30Draws, CRandomIsTheLibraryGenerator) {
    std::srand(777);
    int expected[5];
    for (int& value : expected) value = std::rand();
    std::srand(777);
    EXPECT_EQ(CRandom(), expected[0]);
    EXPECT_EQ(CRandom(), expected[1]);
    EXPECT_EQ(std::rand(), expected[2]);
    EXPECT_EQ(CRandom(), expected[3]);
    EXPECT_EQ(CRandom(), expected[4]);
}

TEST(Rule30Draws, CellsOfTheRing) {
    const Rule30Tables t = TablesWithState(0x80000001u);
    struct Case {
        int32_t i, value;
    } cases[] = {{0, 1}, {1, 0}, {30, 0}, {31, 1}, {32, 0}, {-1, 0}, {INT32_MIN, 0}};
    for (const Case& c : cases) EXPECT_EQ(Rule30Cell(&t, c.i), c.value) << c.i;
    const Rule30Tables u = TablesWithState(0x7FFFFFFEu);
    EXPECT_EQ(Rule30Cell(&u, 0), 0);
    EXPECT_EQ(Rule30Cell(&u, 31), 0);
    EXPECT_EQ(Rule30Cell(&u, 1), 1);
}

TEST(Rule30Draws, MaskCovering) {
    struct Case {
        int32_t n, mask;
    } cases[] = {{INT32_MIN, 1}, {-1, 1}, {0, 1},           {1, 1},           {2, 3},           {3, 3},
                 {4, 7},         {1000, 1023}, {1024, 2047}, {0x40000001, 0x7FFFFFFF}, {INT32_MAX, INT32_MAX}};
    for (const Case& c : cases) EXPECT_EQ(MaskCovering(c.n), c.mask) << c.n;
}

TEST(Rule30Draws, ReseedBuildsTheTablesFromTheClock) {
    Rule30Tables a, b;
    std::memset(&a, 0xAB, sizeof a);
    BuildRule30Tables(&b, 0x01020304u);
    PlatformSetClockOverride([]() -> int64_t { return 0x01020304; });
    ReseedRule30Tables(&a);
    PlatformSetClockOverride(nullptr);
    EXPECT_EQ(StateWord(a), StateWord(b));
    EXPECT_EQ(std::memcmp(a.inner, b.inner, sizeof a.inner), 0);
    EXPECT_EQ(std::memcmp(a.lowEdge, b.lowEdge, sizeof a.lowEdge), 0);
    EXPECT_EQ(std::memcmp(a.highEdge, b.highEdge, sizeof a.highEdge), 0);
}

}  // namespace
