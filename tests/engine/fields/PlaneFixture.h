// Small helpers for tests of float planes: owned images, whole-level fills and reads, bit
// patterns.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "engine/fields/FrameOperators.h"
#include "engine/fields/HeldPlane.h"
#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/PixelAccess.h"

inline ImagePtr MakeFramed(int32_t w, int32_t h) { return ImagePtr(CreateFramedPlane(w, h)); }
// A float mask's level 0 as the held plane a solve takes (held where not 0).
inline HeldPlanePtr HeldFrom(const ImagePtr& mask) { return HeldPlanePtr(HeldPlaneFrom(mask.get())); }
inline ImagePtr MakeFloat(int32_t w, int32_t h) {
    return ImagePtr(CreateImagePyramid(w, h, PixelType::PixelTypeGrayFloat, TapEdgeMode::TapEdgeClamp, false));
}

inline uint32_t Bits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}
inline float FromBits(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

// Every stored pixel of a level, frame included, row by row.
inline std::vector<float> ReadLevel(const ImagePyramid* image, int32_t level) {
    std::vector<float> out;
    for (int32_t y = 0; y < image->levelHeight[level]; ++y) {
        for (int32_t x = 0; x < image->levelWidth[level]; ++x) out.push_back(GetFloat(x, y, image, level));
    }
    return out;
}

inline void FillLevel(ImagePyramid* image, int32_t level, const std::function<float(int32_t, int32_t)>& value) {
    for (int32_t y = 0; y < image->levelHeight[level]; ++y) {
        for (int32_t x = 0; x < image->levelWidth[level]; ++x) SetFloat(x, y, image, level, value(x, y));
    }
}

inline void WriteLevel(ImagePyramid* image, int32_t level, const std::vector<float>& values) {
    const int32_t width = image->levelWidth[level];
    FillLevel(image, level, [&](int32_t x, int32_t y) { return values[static_cast<size_t>(y * width + x)]; });
}

inline std::vector<uint32_t> LevelBits(const ImagePyramid* image, int32_t level) {
    std::vector<uint32_t> out;
    for (float v : ReadLevel(image, level)) out.push_back(Bits(v));
    return out;
}

// A deterministic pseudo-random sequence for fixtures.
struct FixtureRandom {
    uint32_t state;
    explicit FixtureRandom(uint32_t seed) : state(seed) {}
    uint32_t Next() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    float Uniform(float lo, float hi) { return lo + (hi - lo) * static_cast<float>(Next() & 0xFFFF) / 65535.0f; }
};
