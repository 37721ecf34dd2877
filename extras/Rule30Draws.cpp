#include "extras/Rule30Draws.h"

#include <cstdlib>

namespace {

// The ring's mask grows by doubling plus one until it covers the range.
uint32_t MaskForRange(int64_t range) {
    uint32_t mask = 1;
    if (range > 1) {
        while (mask < range && mask != 0x7FFFFFFFu) mask = 2 * mask + 1;
    }
    return mask;
}

// Swaps the bounds into order; returns hi - lo in 64 bits (it overflows 32 at the extremes).
int64_t OrderBounds(int32_t* lo, int32_t* hi) {
    if (*lo > *hi) {
        const int32_t t = *lo;
        *lo = *hi;
        *hi = t;
    }
    return int64_t{*hi} - *lo;
}

}  // namespace

int32_t Rule30Step(Rule30Tables* t) {
    // Every byte from the old values: each reads its neighbours in the ring before any changes.
    const uint8_t s0 = t->s0, s1 = t->s1, s2 = t->s2, s3 = t->s3;
    auto next = [t](uint8_t b, uint8_t left, uint8_t right) {
        return static_cast<uint8_t>(t->inner[b] | t->lowEdge[(b & 3) | (right & 128)] |
                                    t->highEdge[(b & 192) | (left & 1)]);
    };
    t->s0 = next(s0, s3, s1);
    t->s1 = next(s1, s0, s2);
    t->s2 = next(s2, s1, s3);
    t->s3 = next(s3, s2, s0);
    return t->s3 & 1;
}

int32_t Rule30Nibble(Rule30Tables* tables) {
    int32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits = (bits << 1) | Rule30Step(tables);
    return bits;
}

uint16_t Rule30Bits16(Rule30Tables* tables) {
    uint32_t bits = 0;
    for (int i = 0; i < 16; ++i) bits = (bits << 1) | static_cast<uint32_t>(Rule30Step(tables));
    return static_cast<uint16_t>(bits);
}

int32_t Rule30Bits15(Rule30Tables* tables) { return Rule30Bits16(tables) & 0x7FFF; }

float Rule30Unit(Rule30Tables* tables) {
    uint32_t bits = 0;
    for (int i = 0; i < 23; ++i) bits = (bits << 1) | static_cast<uint32_t>(Rule30Step(tables));
    return static_cast<float>(bits & 0x7FFFFFu) * (1.0f / 8388608.0f);
}

int32_t Rule30Between(int32_t lo, int32_t hi, Rule30Tables* tables) {
    const int64_t range = OrderBounds(&lo, &hi);
    const uint32_t mask = MaskForRange(range);
    for (;;) {
        uint32_t draw;
        if (mask <= 0xFFFFu) {
            // The 16-bit draw sign-extended; the mask keeps only its low bits.
            draw = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(Rule30Bits16(tables))));
        } else {
            // One 16-bit draw reaches only the two ends of a wider mask: take two.
            const uint32_t high = Rule30Bits16(tables);
            draw = (high << 16) | Rule30Bits16(tables);
        }
        const int64_t v = int64_t{lo} + (draw & mask);
        if (v <= hi) return static_cast<int32_t>(v);
    }
}

int32_t RandomBetween(int32_t lo, int32_t hi) {
    const int64_t range = OrderBounds(&lo, &hi);
    const uint32_t mask = MaskForRange(range);
    for (;;) {
        // The generator's 15 bits, as the module's runtime gives them on every platform.
        const int32_t draw = static_cast<int16_t>(std::rand() & 0x7FFF) >> 4;
        const int64_t v = int64_t{lo} + (static_cast<uint32_t>(draw) & mask);
        if (v <= hi) return static_cast<int32_t>(v);
    }
}

int32_t Rule30Cell(const Rule30Tables* t, int32_t i) {
    if (i < 0 || i > 31) return 0;
    const uint32_t word = (uint32_t{t->s0} << 24) | (uint32_t{t->s1} << 16) | (uint32_t{t->s2} << 8) | t->s3;
    return static_cast<int32_t>((word >> (31 - i)) & 1u);
}

int32_t MaskCovering(int32_t n) { return static_cast<int32_t>(MaskForRange(n)); }

void ReseedRule30Tables(Rule30Tables* tables) { SeedRule30Tables(tables); }

int32_t CRandom() { return std::rand(); }
