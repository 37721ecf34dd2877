// Prints the engine's typed codes by their numbers, in failure messages and traces.
#pragma once

#include <cstdint>
#include <ostream>

#include "engine/colour/BlendCompositor.h"
#include "engine/colour/ColourMaths.h"
#include "engine/fields/FrameOperators.h"
#include "engine/jobs/TilePlan.h"
#include "engine/pyramid/ImagePyramid.h"
#include "engine/render/SuperSampling.h"

inline std::ostream& operator<<(std::ostream& os, JobKind kind) { return os << static_cast<int32_t>(kind); }
inline std::ostream& operator<<(std::ostream& os, TilePlanMode mode) { return os << static_cast<int32_t>(mode); }
inline std::ostream& operator<<(std::ostream& os, BorderMode mode) { return os << static_cast<int32_t>(mode); }
inline std::ostream& operator<<(std::ostream& os, ReduceKind kind) { return os << static_cast<int32_t>(kind); }
inline std::ostream& operator<<(std::ostream& os, BlendMode mode) { return os << static_cast<int32_t>(mode); }
inline std::ostream& operator<<(std::ostream& os, PixelType type) { return os << static_cast<int32_t>(type); }
inline std::ostream& operator<<(std::ostream& os, WrapMode mode) { return os << static_cast<int32_t>(mode); }
inline std::ostream& operator<<(std::ostream& os, TapEdgeMode mode) { return os << static_cast<int32_t>(mode); }
inline std::ostream& operator<<(std::ostream& os, SamplerCode code) { return os << static_cast<int32_t>(code); }
inline std::ostream& operator<<(std::ostream& os, EvaluationStrategy strategy) {
    return os << static_cast<int32_t>(strategy);
}
inline std::ostream& operator<<(std::ostream& os, CornerClass cls) { return os << static_cast<int32_t>(cls); }
inline std::ostream& operator<<(std::ostream& os, PyramidState state) { return os << static_cast<int32_t>(state); }
inline std::ostream& operator<<(std::ostream& os, LabScale scale) { return os << static_cast<int32_t>(scale); }
