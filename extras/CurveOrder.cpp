#include "extras/CurveOrder.h"

#include <algorithm>

void HilbertRotate(int32_t n, int32_t* x, int32_t* y, int32_t rx, int32_t ry) {
    if (ry != 0) return;
    if (rx == 1) {
        *x = n - 1 - *x;
        *y = n - 1 - *y;
    }
    std::swap(*x, *y);
}

void HilbertIndexToXY(int32_t n, int32_t d, int32_t* x, int32_t* y) {
    *x = 0;
    *y = 0;
    if (n < 2) return;
    int32_t t = d;
    for (int32_t s = 1; s < n; s *= 2) {
        const int32_t rx = (t / 2) & 1;
        const int32_t ry = (t & 1) ^ rx;
        HilbertRotate(s, x, y, rx, ry);
        *x += s * rx;
        *y += s * ry;
        t /= 4;
    }
}

int32_t HilbertXYToIndex(int32_t n, int32_t x, int32_t y) {
    // The index is summed in 64 bits; a grid of up to 32,768 a side keeps it within 32.
    int64_t d = 0;
    for (int32_t s = n / 2; s > 0; s /= 2) {
        const int32_t rx = (x & s) > 0 ? 1 : 0;
        const int32_t ry = (y & s) >= 1 ? 1 : 0;
        d += int64_t{(3 * rx) ^ ry} * s * s;
        HilbertRotate(s, &x, &y, rx, ry);
    }
    return static_cast<int32_t>(d);
}

void BuildRefinementOrder(RefinementEntry* table, int32_t n) {
    if (n < 1) return;
    const int64_t cells = int64_t{n} * n;
    for (int64_t k = cells - 1; k >= 0; --k) {
        RefinementEntry& entry = table[k];
        entry.blockSize = 0;
        for (int32_t s = n / 2; s > 0; s /= 2) {
            // Truncating divisions and remainders with the dividend's sign, as the order is
            // defined; only entry 0 ever takes a block size above 1.
            const int64_t t = s + k / s / s;
            entry.x += static_cast<int32_t>((t / 2) % 2 * n / s / 2);
            entry.y += static_cast<int32_t>((t - 1) % 2 * n / s / 2);
            entry.blockSize = t == 1 ? n / s : std::max(entry.blockSize, 1);
        }
    }
}
