// Draws from the rule-30 random source of a run's Rule30Tables, and a bounded draw on the C
// library's generator. Every draw advances the four state bytes of the tables it is given:
// the caller owns the sequence and must not share one block between threads.
#pragma once

#include <cstdint>

#include "shell/RunServices.h"

// One generation of the 32-cell ring; returns the new low bit of s3.
int32_t Rule30Step(Rule30Tables* tables);
// Four generations: the low bit of s3 after each, the first one most significant.
int32_t Rule30Nibble(Rule30Tables* tables);
// Sixteen generations, collected the same way.
uint16_t Rule30Bits16(Rule30Tables* tables);
// Rule30Bits16 limited to the range of the C library's generator (0..0x7FFF).
int32_t Rule30Bits15(Rule30Tables* tables);
// 23 generations as a float in [0, 1).
float Rule30Unit(Rule30Tables* tables);
// An integer of the closed range [lo, hi] (the bounds in either order).
int32_t Rule30Between(int32_t lo, int32_t hi, Rule30Tables* tables);
// The same on the C library's generator; its draws carry 11 bits, so a range wider than 2047
// yields values from lo to lo + 2047 only.
int32_t RandomBetween(int32_t lo, int32_t hi);
// Cell i of the ring (bit 31 - i of s0 s1 s2 s3); 0 outside 0..31.
int32_t Rule30Cell(const Rule30Tables* tables, int32_t i);
// The smallest 2^k - 1 that is at least n, from 1 up to 0x7FFFFFFF.
int32_t MaskCovering(int32_t n);
// Builds the tables and seeds the state from the clock, as every start does.
void ReseedRule30Tables(Rule30Tables* tables);
// The C library's generator.
int32_t CRandom();
