// Lanczos samples per second by pixel type, footprint samples, and the whole colour bleed of
// a large layer.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "engine/fields/ColourBleed.h"
#include "bench/common/PixelTypeArgs.h"
#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/PixelAccess.h"
#include "engine/sampling/AnisotropicSampler.h"
#include "engine/sampling/LanczosTable.h"

namespace {

uint32_t Hash(uint32_t x, uint32_t y) {
    uint32_t h = x * 0x9E3779B1u ^ y * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    return h ^ (h >> 12);
}

// Every level filled with noise in 1.0 units.
ImagePtr NoiseImage(int32_t size, PixelType pixelType) {
    ImagePtr image(CreateImagePyramid(size, size, pixelType, TapEdgeMode::TapEdgeClamp, false));
    for (int32_t level = 0; level <= image->lastLevel; ++level) {
        for (int32_t y = 0; y < image->levelHeight[level]; ++y) {
            for (int32_t x = 0; x < image->levelWidth[level]; ++x) {
                const uint32_t h = Hash(static_cast<uint32_t>(x), static_cast<uint32_t>(y + level * 7919));
                const float c[4] = {(h & 0xFF) / 255.0f, ((h >> 8) & 0xFF) / 255.0f, ((h >> 16) & 0xFF) / 255.0f, 1.0f};
                SetPixelRGBA(x, y, image.get(), level, c);
            }
        }
    }
    return image;
}

// Positions as a renderer visits them: rows of 64 samples a little under half a pixel apart,
// rows about 0.4 pixels apart, with fractions covering every phase. One block lies across
// the tile seams at 512, so some windows are read tap by tap.
struct Positions {
    float u[4096];
    float v[4096];
    Positions() {
        for (int32_t i = 0; i < 4096; ++i) {
            u[i] = (500.0f + static_cast<float>(i % 64) * 0.37f) / 2048.0f;
            v[i] = (490.0f + static_cast<float>(i / 64) * 0.41f) / 2048.0f;
        }
    }
};
const Positions VisitedPositions;

// state.range(0): pixel type; range(1): 1 to blend two levels.
void BM_LanczosSample(benchmark::State& state) {
    ImagePtr image = NoiseImage(2048, bench::PixelTypeOfArg(state));
    const float fraction = state.range(1) ? 0.4f : 0.0f;
    int32_t i = 0;
    float colour[4];
    for (auto _ : state) {
        LanczosSampleNormalized(image.get(), 0, fraction, VisitedPositions.u[i], VisitedPositions.v[i], colour);
        benchmark::DoNotOptimize(colour);
        i = (i + 1) & 4095;
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(state.range(0) == bench::PixelTypeArg(PixelType::PixelTypeRgba8)    ? "rgba8"
                   : state.range(0) == bench::PixelTypeArg(PixelType::PixelTypeRgba16) ? "rgba16"
                                                                                       : "rgba float");
}
BENCHMARK(BM_LanczosSample)
    ->ArgsProduct({{bench::PixelTypeArg(PixelType::PixelTypeRgba8), bench::PixelTypeArg(PixelType::PixelTypeRgba16),
                    bench::PixelTypeArg(PixelType::PixelTypeRgbaFloat)},
                   {0, 1}});

// A footprint stretched four to one: four blended taps a sample.
void BM_SampleAnisotropic(benchmark::State& state) {
    ImagePtr image = NoiseImage(2048, bench::PixelTypeOfArg(state));
    const float derivatives[4] = {4.0f / 2048, 0.5f / 2048, 0.0f, 1.0f / 2048};
    SamplerState sampler;
    InitSamplerState(&sampler);
    int32_t i = 0;
    float colour[4];
    for (auto _ : state) {
        SampleAnisotropic(MakeSampleFootprint(derivatives, VisitedPositions.u[i], VisitedPositions.v[i], DerivativesGiven),
                          image.get(), colour, 0.3f, &sampler);
        benchmark::DoNotOptimize(colour);
        i = (i + 1) & 4095;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SampleAnisotropic)
    ->Arg(bench::PixelTypeArg(PixelType::PixelTypeRgba8))
    ->Arg(bench::PixelTypeArg(PixelType::PixelTypeRgba16))
    ->Arg(bench::PixelTypeArg(PixelType::PixelTypeRgbaFloat));

// The whole bleed of a 4096 x 4096 layer whose middle (a disc over half the area) and a
// band along the right are transparent.
void BM_BleedPyramidColour(benchmark::State& state) {
    const int32_t size = 4096;
    const PixelType type = bench::PixelTypeOfArg(state);
    ImagePtr image(CreateImagePyramid(size, size, type, TapEdgeMode::TapEdgeClamp, false));
    for (auto _ : state) {
        state.PauseTiming();
        for (int32_t y = 0; y < size; ++y) {
            for (int32_t x = 0; x < size; ++x) {
                const int64_t dx = x - size / 2;
                const int64_t dy = y - size / 2;
                const bool transparent = dx * dx + dy * dy < static_cast<int64_t>(size) * size * 16 / 100 || x > size - 300;
                const uint32_t h = Hash(static_cast<uint32_t>(x / 64), static_cast<uint32_t>(y / 64));
                const float c[4] = {(h & 0xFF) / 255.0f, ((h >> 8) & 0xFF) / 255.0f, ((h >> 16) & 0xFF) / 255.0f,
                                    transparent ? 0.0f : 1.0f};
                SetPixelRGBA(x, y, image.get(), 0, c);
            }
        }
        state.ResumeTiming();
        BleedPyramidColour(image.get(), 3);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(size) * size);
}
BENCHMARK(BM_BleedPyramidColour)
    ->Arg(bench::PixelTypeArg(PixelType::PixelTypeRgba8))
    ->Arg(bench::PixelTypeArg(PixelType::PixelTypeRgba16))
    ->Arg(bench::PixelTypeArg(PixelType::PixelTypeRgbaFloat))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
