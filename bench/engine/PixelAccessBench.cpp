// Cost of per-pixel access: whole-level reads and writes of a 4096 x 4096 level 0 through
// the accessors, for each source pixel type and for the float planes of the fill methods.
#include <benchmark/benchmark.h>

#include "bench/common/PixelTypeArgs.h"
#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/PixelAccess.h"

namespace {

// Side of every image here: 4096 x 4096 is 16,777,216 pixels, and each iteration touches every
// pixel of level 0 once.
constexpr int32_t Size = 4096;

// Builds a square Size x Size image of the given type with clamped tap edges; a null result makes
// the caller end the benchmark with "no memory".
ImagePtr MakeImage(PixelType type) {
    return ImagePtr(CreateImagePyramid(Size, Size, type, TapEdgeMode::TapEdgeClamp, false));
}

// Per-iteration totals are multiplied by the iteration count; bytes use the type argument's bytes
// per pixel, so the float variants, whose type argument is the gray float plane, count that
// plane's pixel size.
void SetPixelCount(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * int64_t{Size} * Size);
    state.SetBytesProcessed(state.iterations() * int64_t{Size} * Size * BytesPerPixel(bench::PixelTypeOfArg(state)));
}

// Generic colour reads and writes in 1.0 units.
void BM_GetPixelRGBA(benchmark::State& state) {
    const ImagePtr img = MakeImage(bench::PixelTypeOfArg(state));
    if (!img.get()) return state.SkipWithError("no memory");
    for (auto _ : state) {
        // Summing channels 0 and 3 and handing the sum to DoNotOptimize keeps the compiler from
        // dropping the reads as unused.
        float sum = 0.0f;
        float colour[4];
        for (int32_t y = 0; y < Size; ++y) {
            for (int32_t x = 0; x < Size; ++x) {
                GetPixelRGBA(x, y, img.get(), 0, colour);
                sum += colour[0] + colour[3];
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    SetPixelCount(state);
}

void BM_SetPixelRGBA(benchmark::State& state) {
    const ImagePtr img = MakeImage(bench::PixelTypeOfArg(state));
    if (!img.get()) return state.SkipWithError("no memory");
    for (auto _ : state) {
        for (int32_t y = 0; y < Size; ++y) {
            // One colour per row, its blue channel stepping through 0 to 1 with y & 255, so the
            // written values change across the image without any per-pixel cost.
            const float colour[4] = {0.25f, 0.5f, static_cast<float>(y & 255) / 255.0f, 1.0f};
            for (int32_t x = 0; x < Size; ++x) SetPixelRGBA(x, y, img.get(), 0, colour);
        }
        // ClobberMemory makes the writes count as observed, so they are not removed as dead
        // stores.
        benchmark::ClobberMemory();
    }
    SetPixelCount(state);
}

// Typed channel reads with clamping, and checked and unchecked typed writes.
void BM_GetTexelTyped(benchmark::State& state) {
    const PixelType type = bench::PixelTypeOfArg(state);
    const ImagePtr img = MakeImage(type);
    if (!img.get()) return state.SkipWithError("no memory");
    for (auto _ : state) {
        int64_t sum = 0;
        float fsum = 0.0f;
        for (int32_t y = 0; y < Size; ++y) {
            for (int32_t x = 0; x < Size; ++x) {
                // The type is fixed for a run, so this branch picks the same reader for every
                // pixel; the 8- and 16-bit types read into integers, every other type into floats.
                if (type == PixelType::PixelTypeRgba8) {
                    int32_t r, g, b, a;
                    GetTexelRgba8(x, y, img.get(), 0, &r, &g, &b, &a);
                    sum += r + a;
                } else if (type == PixelType::PixelTypeRgba16) {
                    int32_t r, g, b, a;
                    GetTexelRgba16(x, y, img.get(), 0, &r, &g, &b, &a);
                    sum += r + a;
                } else {
                    float r, g, b, a;
                    GetTexelRgbaFloat(x, y, img.get(), 0, &r, &g, &b, &a);
                    fsum += r + a;
                }
            }
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(fsum);
    }
    SetPixelCount(state);
}

// checked is a template constant, so each instantiation compiles to one setter per pixel with no
// run-time choice between the checked and unchecked writes.
template <bool checked>
void BM_SetTexelTyped(benchmark::State& state) {
    const PixelType type = bench::PixelTypeOfArg(state);
    const ImagePtr img = MakeImage(type);
    if (!img.get()) return state.SkipWithError("no memory");
    for (auto _ : state) {
        for (int32_t y = 0; y < Size; ++y) {
            for (int32_t x = 0; x < Size; ++x) {
                if (type == PixelType::PixelTypeRgba8) {
                    // The red and green values are the coordinates themselves, running up to 4095.
                    if (checked) SetTexelRgba8(x, y, img.get(), 0, x, y, 7, 255);
                    else SetTexelRgba8Unchecked(x, y, img.get(), 0, x, y, 7, 255);
                } else if (type == PixelType::PixelTypeRgba16) {
                    if (checked) SetTexelRgba16(x, y, img.get(), 0, x, y, 7, 32768);
                    else SetTexelRgba16Unchecked(x, y, img.get(), 0, x, y, 7, 32768);
                } else {
                    // The float type has no unchecked writer here, so both instantiations time the
                    // same call for it.
                    SetTexelRgbaFloat(x, y, img.get(), 0, 0.5f, static_cast<float>(x), 0.0f, 1.0f);
                }
            }
        }
        benchmark::ClobberMemory();
    }
    SetPixelCount(state);
}

// Float planes: the clamped, unchecked and storage-testing readers and writers.
void BM_FloatPlaneRead(benchmark::State& state) {
    const ImagePtr img = MakeImage(PixelType::PixelTypeGrayFloat);
    if (!img.get()) return state.SkipWithError("no memory");
    // range(1) picks the reader: 0 plain, 1 clamped, any other value unchecked.
    const int variant = static_cast<int>(state.range(1));
    for (auto _ : state) {
        float sum = 0.0f;
        for (int32_t y = 0; y < Size; ++y) {
            for (int32_t x = 0; x < Size; ++x) {
                switch (variant) {
                    case 0: sum += GetFloat(x, y, img.get(), 0); break;
                    case 1: sum += GetFloatClamped(x, y, img.get(), 0); break;
                    default: sum += GetFloatUnchecked(x, y, img.get(), 0); break;
                }
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    SetPixelCount(state);
}

void BM_FloatPlaneWrite(benchmark::State& state) {
    const ImagePtr img = MakeImage(PixelType::PixelTypeGrayFloat);
    if (!img.get()) return state.SkipWithError("no memory");
    // The same choice for writers: 0 plain, 1 in-range, any other value unchecked.
    const int variant = static_cast<int>(state.range(1));
    for (auto _ : state) {
        for (int32_t y = 0; y < Size; ++y) {
            for (int32_t x = 0; x < Size; ++x) {
                // x ^ y gives a value that changes from pixel to pixel, so the writes do not all
                // store one constant.
                const float value = static_cast<float>(x ^ y);
                switch (variant) {
                    case 0: SetFloat(x, y, img.get(), 0, value); break;
                    case 1: SetFloatInRange(x, y, img.get(), 0, value); break;
                    default: SetFloatUnchecked(x, y, img.get(), 0, value); break;
                }
            }
        }
        benchmark::ClobberMemory();
    }
    SetPixelCount(state);
}

// Registers the three source pixel types as the single type argument, reported in milliseconds.
void SourceTypes(benchmark::internal::Benchmark* b) {
    b->ArgName("type")
        ->Arg(bench::PixelTypeArg(PixelType::PixelTypeRgba8))
        ->Arg(bench::PixelTypeArg(PixelType::PixelTypeRgba16))
        ->Arg(bench::PixelTypeArg(PixelType::PixelTypeRgbaFloat))
        ->Unit(benchmark::kMillisecond);
}
void FloatVariants(benchmark::internal::Benchmark* b) {
    // The gray float plane's type comes first and the variant second, so the type argument used by
    // SetPixelCount and range(1) used as the variant line up; variants 0, 1 and 2.
    const int64_t plane = bench::PixelTypeArg(PixelType::PixelTypeGrayFloat);
    b->ArgNames({"type", "variant"})->Args({plane, 0})->Args({plane, 1})->Args({plane, 2});
    b->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_GetPixelRGBA)->Apply(SourceTypes);
BENCHMARK(BM_SetPixelRGBA)->Apply(SourceTypes);
BENCHMARK(BM_GetTexelTyped)->Apply(SourceTypes);
// Both instantiations run for every source type: checked first, then unchecked.
BENCHMARK_TEMPLATE(BM_SetTexelTyped, true)->Apply(SourceTypes);
BENCHMARK_TEMPLATE(BM_SetTexelTyped, false)->Apply(SourceTypes);
BENCHMARK(BM_FloatPlaneRead)->Apply(FloatVariants);
BENCHMARK(BM_FloatPlaneWrite)->Apply(FloatVariants);
