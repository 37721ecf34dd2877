// Edition D's analysis: the direction field from the colour gradients along the opaque edge.
#include "editions/d/DirectionField.h"
#include "editions/d/CornerMarchRows.h"

#include <cmath>
#include <initializer_list>

#include "engine/fields/FrameOperators.h"
#include "engine/fields/MultigridSolver.h"
#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/PixelAccess.h"
#include "engine/pyramid/PyramidBuild.h"
#include "engine/render/EditionHooks.h"
#include "shell/EditionAccess.h"

namespace {

// The Sobel responses of one colour channel over the eight outer pixels of a 3 x 3 block
// (rows top, middle, bottom; columns left, middle, right), in float.
float SobelX(const float block[3][3][4], int c) {
    return (block[0][2][c] - block[0][0][c]) + 2.0f * (block[1][2][c] - block[1][0][c]) +
           (block[2][2][c] - block[2][0][c]);
}

float SobelY(const float block[3][3][4], int c) {
    return (block[2][0][c] - block[0][0][c]) + 2.0f * (block[2][1][c] - block[0][1][c]) +
           (block[2][2][c] - block[0][2][c]);
}

bool IsKnown(const ImagePyramid* known, int32_t x, int32_t y) { return GetFloatClamped(x, y, known, 0) == 1.0f; }

// A probe coordinate: the sum formed in double, rounded to float, floored. The offset is a
// component of a unit vector, so the result stays within a pixel of the ring pixel.
int32_t ProbeCoordinate(int32_t base, float offset) {
    const float sum = static_cast<float>(static_cast<double>(base) + 0.5 + static_cast<double>(offset));
    return static_cast<int32_t>(std::floor(sum));
}

}  // namespace

void ComputeBoundaryGradients(const ImagePyramid* source, ImagePyramid* known, ImagePyramid* gradX,
                              ImagePyramid* gradY) {
    FillLevel(gradX, 0, 0.0f);
    FillLevel(gradY, 0, 0.0f);
    FillLevel(known, 0, 0.0f);
    const int32_t w = source->levelWidth[0];
    const int32_t h = source->levelHeight[0];
    // Plane pixel (j, i) is layer pixel (j - 1, i - 1); its block spans layer pixels
    // (j - 2 .. j) x (i - 2 .. i).
    for (int32_t i = 2; i <= h - 1; ++i) {
        for (int32_t j = 2; j <= w - 1; ++j) {
            float block[3][3][4];
            bool opaque = true;
            for (int32_t r = 0; r < 3 && opaque; ++r) {
                for (int32_t c = 0; c < 3; ++c) {
                    if (r == 1 && c == 1) continue;  // the centre takes no part
                    GetPixelRGBA(j - 2 + c, i - 2 + r, source, 0, block[r][c]);
                    if (static_cast<double>(block[r][c][3]) < AlphaThresholdOpaque) {
                        opaque = false;
                        break;
                    }
                }
            }
            if (!opaque) continue;
            float sx = 0.0f;
            float sy = 0.0f;
            for (int c = 0; c < 3; ++c) {
                sx += SobelX(block, c);
                sy += SobelY(block, c);
            }
            SetFloat(j, i, known, 0, 1.0f);
            SetFloat(j, i, gradX, 0, sx);
            SetFloat(j, i, gradY, 0, sy);
        }
    }
}

void ExtendBoundaryDirections(const ImagePyramid* /*source*/, ImagePyramid* known, ImagePyramid* gradX,
                              ImagePyramid* gradY, ImagePyramid* touched) {
    if (touched) FillLevel(touched, 0, 0.0f);
    const int32_t planeW = known->levelWidth[0];
    const int32_t planeH = known->levelHeight[0];
    // The pass writes only the ring marks into F, never 1, so only the pixels known before it
    // count as neighbours and as probe hits, whatever the visiting order.
    for (int32_t i = 2; i <= planeH - 3; ++i) {
        for (int32_t j = 2; j <= planeW - 3; ++j) {
            if (IsKnown(known, j, i)) continue;
            SetFloat(j, i, known, 0, RingFlagPending);
            float sx = 0.0f;
            float sy = 0.0f;
            const int32_t neighbours[4][2] = {{j, i - 1}, {j - 1, i}, {j + 1, i}, {j, i + 1}};
            for (const auto& n : neighbours) {
                if (!IsKnown(known, n[0], n[1])) continue;
                sx += GetFloat(n[0], n[1], gradX, 0);
                sy += GetFloat(n[0], n[1], gradY, 0);
            }
            if (sx == 0.0f && sy == 0.0f) {
                SetFloat(j, i, known, 0, RingFlagNoNeighbours);
                continue;
            }
            if (touched) SetFloat(j, i, touched, 0, 1.0f);
            const float length = std::sqrt(sx * sx + sy * sy);
            // A sum whose length underflows to 0 or is not finite (colour differences of a
            // float layer) has no usable direction: it ends like a sum of zero, and no
            // infinite or NaN offset reaches a probe.
            if (!(std::isfinite(length) && length > 0.0f)) {
                SetFloat(j, i, known, 0, RingFlagNoNeighbours);
                continue;
            }
            const float a = sx / length;
            const float b = sy / length;
            // The perpendicular (b, -a) of the summed gradient should point into the known area.
            if (IsKnown(known, ProbeCoordinate(j, b), ProbeCoordinate(i, -a))) {
                SetFloat(j, i, gradX, 0, sx);
                SetFloat(j, i, gradY, 0, sy);
            } else if (IsKnown(known, ProbeCoordinate(j, -b), ProbeCoordinate(i, a))) {
                SetFloat(j, i, gradX, 0, -sx);
                SetFloat(j, i, gradY, 0, -sy);
            } else {
                SetFloat(j, i, gradX, 0, 0.0f);
                SetFloat(j, i, gradY, 0, 0.0f);
                SetFloat(j, i, known, 0, RingFlagUnoriented);
            }
        }
    }
    // Only the oriented ring stays known; the area it came from is cleared.
    for (int32_t y = 0; y < planeH; ++y) {
        for (int32_t x = 0; x < planeW; ++x) {
            if (GetFloat(x, y, known, 0) == RingFlagPending) {
                SetFloat(x, y, known, 0, 1.0f);
            } else {
                SetFloat(x, y, known, 0, 0.0f);
                SetFloat(x, y, gradX, 0, 0.0f);
                SetFloat(x, y, gradY, 0, 0.0f);
            }
        }
    }
}

void NormalizeDirectionField(ImagePyramid* fieldX, ImagePyramid* fieldY) {
    const int32_t planeW = fieldX->levelWidth[0];
    const int32_t planeH = fieldX->levelHeight[0];
    for (int32_t y = 0; y < planeH; ++y) {
        for (int32_t x = 0; x < planeW; ++x) {
            const float fx = GetFloat(x, y, fieldX, 0);
            const float fy = GetFloat(x, y, fieldY, 0);
            const float length = std::sqrt(fy * fy + fx * fx);
            if (length > 0.0f) {
                SetFloat(x, y, fieldX, 0, fx / length);
                SetFloat(x, y, fieldY, 0, fy / length);
            } else {  // no direction here: the march goes straight down
                SetFloat(x, y, fieldX, 0, -1.0f);
                SetFloat(x, y, fieldY, 0, 0.0f);
            }
        }
    }
}

void BuildFillField(ImagePyramid* source) {
    ForgetRowMarches();
    // The previous run's release left the slots empty.
    parameterBlock->fillFieldX = nullptr;
    parameterBlock->fillFieldY = nullptr;
    const int32_t w = source->levelWidth[0];
    const int32_t h = source->levelHeight[0];

    // The working planes go with the analysis; the field's two planes stay in their slots.
    const ImagePtr known(CreateFramedPlane(w, h));
    const ImagePtr gradX(known ? CreateFramedPlane(w, h) : nullptr);
    parameterBlock->fillFieldX = gradX ? CreateFramedPlane(w, h) : nullptr;
    const ImagePtr gradY(parameterBlock->fillFieldX ? CreateFramedPlane(w, h) : nullptr);
    parameterBlock->fillFieldY = gradY ? CreateFramedPlane(w, h) : nullptr;
    if (!parameterBlock->fillFieldY) {
        // The render pass that follows is cancelled, and reads no field.
        for (ImagePyramid** plane : {&parameterBlock->fillFieldX, &parameterBlock->fillFieldY})
            DestroyImagePyramid(plane);
        parameterBlock->fillFieldX = nullptr;
        parameterBlock->fillFieldY = nullptr;
        SetResult(userCanceledErr);
        return;
    }

    ComputeBoundaryGradients(source, known.get(), gradX.get(), gradY.get());
    ExtendBoundaryDirections(source, known.get(), gradX.get(), gradY.get(), nullptr);
    FillLevel(parameterBlock->fillFieldX, 0, 0.0f);
    FillLevel(parameterBlock->fillFieldY, 0, 0.0f);
    SolveMultigrid(parameterBlock->fillFieldX, BorderMode::BorderModeReplicate, nullptr, nullptr,
                   BorderMode::BorderModeReplicate, known.get(), gradX.get(), true, FillSolveSweeps);
    SolveMultigrid(parameterBlock->fillFieldY, BorderMode::BorderModeReplicate, nullptr, nullptr,
                   BorderMode::BorderModeReplicate, known.get(), gradY.get(), true, FillSolveSweeps);
    NormalizeDirectionField(parameterBlock->fillFieldX, parameterBlock->fillFieldY);
}
