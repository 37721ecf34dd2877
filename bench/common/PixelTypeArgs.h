// Pixel types as benchmark arguments: a type goes in as its code and comes out through the
// checked conversion.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

#include "engine/pyramid/ImagePyramid.h"

namespace bench {

constexpr int64_t PixelTypeArg(PixelType type) { return static_cast<int64_t>(type); }

// The pixel type argument `index` names; a code that names none ends the benchmark with an error.
inline PixelType PixelTypeOfArg(benchmark::State& state, int index = 0) {
    PixelType type = PixelType::PixelTypeRgba8;
    if (!ToPixelType(static_cast<int32_t>(state.range(index)), type)) state.SkipWithError("no such pixel type");
    return type;
}

}  // namespace bench
