// Quicksorts of a key array that carry a value array along: every exchange of two keys
// exchanges the values at the same indices. The order of equal keys is not kept.
#pragma once

#include <cstdint>

// Sorts keys[lo..hi] (both inclusive) ascending. The scans stay within [lo, hi], and the
// smaller part of every partition is sorted by recursion, the larger by the loop, so the
// depth stays logarithmic on a worker's small stack.
void SortFloatPairs(float* keys, float* values, int32_t lo, int32_t hi);
void SortIntPairs(int32_t* keys, int32_t* values, int32_t lo, int32_t hi);
