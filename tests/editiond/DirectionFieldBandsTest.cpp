// Edition D's analysis steps cut into bands of a row or two on eight processors give, bit for
// bit, what they give in one piece on one: the gradients, the ring, the whole fill field with
// its solves, the normalisation and the opacity mask. The suite name holds "Bands", so the
// ThreadSanitizer build runs it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "editions/d/DirectionField.h"
#include "engine/jobs/BandWorkers.h"
#include "engine/render/EditionHooks.h"
#include "platform/Platform.h"
#include "shell/ModuleGlobals.h"
#include "shell/RunState.h"
#include "tests/editiond/DFixture.h"

namespace {

using namespace editiond_test;

// A 230 x 170 layer of noisy colour with soft holes, half-transparent pixels and a few
// fully transparent columns: every branch of the ring pass is taken somewhere.
ImagePtr MakeHoledLayer() {
    std::mt19937 random(4);
    std::uniform_real_distribution<float> noise(0.0f, 1.0f);
    return MakeFloatLayer(230, 170, [&](int32_t x, int32_t y) {
        const float dx = static_cast<float>(x % 61) - 30.0f, dy = static_cast<float>(y % 47) - 23.0f;
        float alpha = dx * dx + dy * dy < 160.0f ? 0.0f : 1.0f;
        if (x % 37 == 5) alpha = 0.05f;
        if ((x + y) % 53 == 0) alpha = 0.5f;
        return Rgba{0.01f * static_cast<float>(x % 17) + 0.2f * noise(random), 0.3f + 0.1f * noise(random),
                    0.004f * static_cast<float>(y), alpha};
    });
}

std::vector<uint32_t> Bits(const ImagePyramid* image) {
    std::vector<uint32_t> bits;
    for (int32_t y = 0; y < image->levelHeight[0]; ++y)
        for (int32_t x = 0; x < image->levelWidth[0]; ++x) {
            const float v = GetPixelValue(x, y, image, 0);
            uint32_t b;
            std::memcpy(&b, &v, sizeof b);
            bits.push_back(b);
        }
    return bits;
}

// The planes of every step, in order, on the given number of processors.
std::vector<std::vector<uint32_t>> AnalyseOn(int32_t processors) {
    PlatformSetProcessorCountOverride(processors);
    SetBandWorkMinimum(1);
    const ImagePtr layer = MakeHoledLayer();
    const int32_t w = layer->levelWidth[0], h = layer->levelHeight[0];
    std::vector<std::vector<uint32_t>> out;
    FieldPlanes planes(w, h);
    ImagePtr touched = MakePlane(w, h);
    ComputeBoundaryGradients(layer.get(), planes.known.get(), planes.gradX.get(), planes.gradY.get());
    for (const ImagePtr* p : {&planes.known, &planes.gradX, &planes.gradY}) out.push_back(Bits(p->get()));
    ExtendBoundaryDirections(layer.get(), planes.known.get(), planes.gradX.get(), planes.gradY.get(), touched.get());
    for (const ImagePtr* p : {&planes.known, &planes.gradX, &planes.gradY, &touched}) out.push_back(Bits(p->get()));

    ParameterBlock block{};
    parameterBlock = &block;
    BuildFillField(layer.get());
    block.opacityMask = BuildOpacityMask(layer.get());
    EXPECT_NE(block.fillFieldX, nullptr);
    EXPECT_NE(block.opacityMask, nullptr);
    if (block.fillFieldX && block.opacityMask) {
        for (const ImagePyramid* p : {block.fillFieldX, block.fillFieldY, block.opacityMask}) out.push_back(Bits(p));
    }
    ReleaseFillImages(nullptr);
    parameterBlock = nullptr;
    PlatformSetProcessorCountOverride(0);
    SetBandWorkMinimum(0);
    return out;
}

TEST(DirectionFieldBands, EightProcessorsGiveWhatOneGives) {
    const std::vector<std::vector<uint32_t>> one = AnalyseOn(1);
    const std::vector<std::vector<uint32_t>> eight = AnalyseOn(8);
    ASSERT_EQ(one.size(), 10u);
    ASSERT_EQ(eight.size(), one.size());
    const char* const names[] = {"F", "X", "Y", "ring F", "ring X", "ring Y", "touched", "field X", "field Y", "mask"};
    for (size_t i = 0; i < one.size(); ++i) EXPECT_TRUE(one[i] == eight[i]) << names[i];
    // The layer has a ring, oriented and not: the comparison covers every kind of pixel.
    int32_t ring = 0;
    for (uint32_t b : one[3]) ring += b == 0x3f800000u;  // 1.0
    EXPECT_GT(ring, 500);
}

}  // namespace
