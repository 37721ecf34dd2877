#include "extras/PairSorts.h"

#include <utility>

namespace {

template <typename T>
void Exchange(T* keys, T* values, int32_t a, int32_t b) {
    std::swap(keys[a], keys[b]);
    std::swap(values[a], values[b]);
}

template <typename T>
void SortPairs(T* keys, T* values, int32_t lo, int32_t hi) {
    while (lo < hi) {
        if (hi - lo == 1) {
            if (keys[lo] > keys[hi]) Exchange(keys, values, lo, hi);
            return;
        }
        // The middle element is the pivot; it waits at hi while the rest is partitioned.
        const int32_t middle = static_cast<int32_t>((int64_t{lo} + hi) / 2);
        Exchange(keys, values, middle, hi);
        const T pivot = keys[hi];
        int32_t i = lo;
        int32_t j = hi - 1;
        for (;;) {
            while (i < hi && keys[i] <= pivot) ++i;
            while (j > i && keys[j] >= pivot) --j;
            if (i >= j) break;
            Exchange(keys, values, i, j);
        }
        Exchange(keys, values, i, hi);  // the pivot to its place
        if (i - lo < hi - i) {
            SortPairs(keys, values, lo, i - 1);
            lo = i + 1;
        } else {
            SortPairs(keys, values, i + 1, hi);
            hi = i - 1;
        }
    }
}

}  // namespace

void SortFloatPairs(float* keys, float* values, int32_t lo, int32_t hi) {
    if (keys && values) SortPairs(keys, values, lo, hi);
}

void SortIntPairs(int32_t* keys, int32_t* values, int32_t lo, int32_t hi) {
    if (keys && values) SortPairs(keys, values, lo, hi);
}
