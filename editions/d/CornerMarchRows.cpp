#include "editions/d/CornerMarchRows.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "engine/jobs/TilePlan.h"

namespace {

// Positions of one kept row at most: a job's tile row and its two outer corners fit.
constexpr int32_t KeptRowCapacity = 256;

// Which fill images the kept rows were made from; 0 marks a row never made.
std::atomic<uint32_t> fillImagesVersion{1};

// What a row of marches was made from: the fill images, their version and the render job.
struct RowKey {
    uint32_t version;
    const ImagePyramid* fieldX;
    const ImagePyramid* fieldY;
    const ImagePyramid* mask;
    const JobRecord* job;
};

bool SameKey(const RowKey& a, const RowKey& b) {
    return a.version == b.version && a.job == b.job && a.fieldX == b.fieldX && a.fieldY == b.fieldY &&
           a.mask == b.mask;
}

struct KeptRow {
    RowKey key;
    uint32_t yBits;
    float firstX;
    int32_t count;
    float startX[KeptRowCapacity];
    float endX[KeptRowCapacity];
    float endY[KeptRowCapacity];
};

// The calling thread's last row of corners and last row of pixel centres.
enum : int32_t { CornerRow = 0, CentreRow = 1 };
thread_local KeptRow keptRows[2];

// Positions are told apart by their bits: a march from -0 may end apart from one from +0.
uint32_t Bits(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

bool IsWhole(float v) { return std::isfinite(v) && v == std::floor(v); }

bool FindKept(const KeptRow& row, const RowKey& key, float x, float y, float* endX, float* endY) {
    if (!SameKey(row.key, key) || row.yBits != Bits(y))
        return false;
    const float k = x - row.firstX;
    if (!(k >= 0.0f && k < static_cast<float>(row.count))) return false;
    const int32_t i = static_cast<int32_t>(k);
    if (Bits(row.startX[i]) != Bits(x)) return false;
    *endX = row.endX[i];
    *endY = row.endY[i];
    return true;
}

// The row that (x, y) starts, and the last x of that row: a corner of the tile's corner grid
// or the centre of one of its pixels (corner position x - 0.5 for pixel x); -1 for neither.
int32_t RowOf(const VRect& tile, float x, float y, float* lastX) {
    if (IsWhole(x) && IsWhole(y) && x >= static_cast<float>(tile.left - 1) && x <= static_cast<float>(tile.right) &&
        y >= static_cast<float>(tile.top - 1) && y <= static_cast<float>(tile.bottom)) {
        *lastX = static_cast<float>(tile.right);
        return CornerRow;
    }
    const float pixelX = x + 0.5f;
    const float pixelY = y + 0.5f;
    if (IsWhole(pixelX) && IsWhole(pixelY) && pixelX >= static_cast<float>(tile.left) &&
        pixelX <= static_cast<float>(tile.right - 1) && pixelY >= static_cast<float>(tile.top) &&
        pixelY <= static_cast<float>(tile.bottom - 1)) {
        *lastX = static_cast<float>(tile.right - 1) - 0.5f;
        return CentreRow;
    }
    return -1;
}

}  // namespace

void RowMarchEnd(const ImagePyramid* fieldX, const ImagePyramid* fieldY, const ImagePyramid* mask,
                 const JobRecord* job, float x, float y, float* endX, float* endY) {
    *endX = x;
    *endY = y;
    const RowKey key{fillImagesVersion.load(std::memory_order_relaxed), fieldX, fieldY, mask, job};
    if (job) {
        for (const KeptRow& row : keptRows)
            if (FindKept(row, key, x, y, endX, endY)) return;
    }
    MarchField field;
    if (!PrepareMarchField(&field, fieldX, fieldY, mask)) return;
    float lastX = 0.0f;
    const int32_t slot = job ? RowOf(job->jobTemplate.plan.jobTile, x, y, &lastX) : -1;
    if (slot < 0) {
        MarchOne(field, x, y, endX, endY);
        return;
    }
    KeptRow& row = keptRows[slot];
    row.key.version = 0;  // until it is whole
    row.count = std::min(static_cast<int32_t>(lastX - x) + 1, KeptRowCapacity);
    float startY[KeptRowCapacity];
    for (int32_t i = 0; i < row.count; ++i) {
        row.startX[i] = x + static_cast<float>(i);
        startY[i] = y;
    }
    MarchMany(field, row.startX, startY, row.count, row.endX, row.endY, nullptr);
    row.yBits = Bits(y);
    row.firstX = x;
    row.key = key;  // last: the row counts as whole only now
    *endX = row.endX[0];
    *endY = row.endY[0];
}

void ForgetRowMarches() {
    if (fillImagesVersion.fetch_add(1, std::memory_order_relaxed) + 1 == 0)
        fillImagesVersion.fetch_add(1, std::memory_order_relaxed);
}
