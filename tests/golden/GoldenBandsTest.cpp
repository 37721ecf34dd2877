// The goldens again with every analysis step, solve and bleed pass cut into bands of a few
// rows on three processors: the module's code linked into this test runs the fixtures
// (and, for edition E, its fill field) and is held to the module's golden file, so a step
// that computes anything else in bands than in one piece fails here. The suite name holds
// "Bands", so the ThreadSanitizer build runs it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/jobs/BandWorkers.h"
#include "platform/Platform.h"
#include "tests/golden/GoldenDigest.h"
#if defined(TW_EDITION_E)
#include "tests/golden/GoldenField.h"
#endif

extern "C" void PluginMain(int16_t selector, void* record, intptr_t* data, int16_t* result);

namespace {

#if defined(TW_EDITION_E)
const char* const GoldenModule = "e";
#else
const char* const GoldenModule = "d";
#endif

TEST(GoldenBands, TheLinkedModuleInManyBandsMatchesItsGoldens) {
    PlatformSetProcessorCountOverride(3);
    SetBandWorkMinimum(16);
    std::string error;
    const std::vector<GoldenFixture> fixtures = LoadGoldenFixtures(TW_SOURCE_DIR, error);
    ASSERT_TRUE(error.empty()) << error;
    ASSERT_FALSE(fixtures.empty());
    std::vector<PlaneDigest> digests;
#if defined(TW_EDITION_E)
    digests = DigestEditionEFields(fixtures, error);
    ASSERT_TRUE(error.empty()) << error;
#endif
    const std::vector<PlaneDigest> runs = DigestModuleRuns(&PluginMain, fixtures, error);
    ASSERT_TRUE(error.empty()) << error;
    digests.insert(digests.end(), runs.begin(), runs.end());
    for (const std::string& problem : CompareWithGolden(GoldenPath(TW_SOURCE_DIR, GoldenModule), digests))
        ADD_FAILURE() << problem;
    PlatformSetProcessorCountOverride(0);
    SetBandWorkMinimum(0);
}

}  // namespace
