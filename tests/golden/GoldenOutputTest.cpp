// Pins every module's fills bit for bit: whole runs of each built module (editions D, E, F and
// the identity test edition) over the fixtures drawn by scripts/make-golden-fixtures.py at 8,
// 16 and 32 bits, and edition E's fill field (both source maps and the opacity mask), each
// plane held to its digest in tests/golden/<module>.txt. scripts/wine-checks.sh holds the
// Windows modules to the same files.
//
// Regenerating: only for a deliberate change of a module's fill, and only that module's file,
// with the reason in the commit message. Name the modules to write anew ("all" for every one):
//   TW_GOLDEN_REGENERATE=e ctest --test-dir build-asan -R Golden
// then look at the diff of tests/golden/<module>.txt: the sample values show what moved.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "host/HostModule.h"
#include "tests/golden/GoldenDigest.h"
#include "tests/golden/GoldenField.h"

namespace {

bool Regenerating(const std::string& module) {
    const char* list = std::getenv("TW_GOLDEN_REGENERATE");
    if (!list) return false;
    std::stringstream s(list);
    for (std::string item; std::getline(s, item, ',');)
        if (item == module || item == "all") return true;
    return false;
}

const std::vector<GoldenFixture>& Fixtures() {
    static std::string error;
    static const std::vector<GoldenFixture> fixtures = LoadGoldenFixtures(TW_SOURCE_DIR, error);
    EXPECT_TRUE(error.empty()) << error;
    return fixtures;
}

void HoldToGolden(const std::string& module, const std::vector<PlaneDigest>& digests) {
    const std::string path = GoldenPath(TW_SOURCE_DIR, module);
    if (Regenerating(module)) {
        std::string error;
        ASSERT_TRUE(WriteGolden(path, module, digests, error)) << error;
        std::printf("wrote %s (%zu planes): give the reason in the commit message\n", path.c_str(), digests.size());
        return;
    }
    for (const std::string& problem : CompareWithGolden(path, digests)) ADD_FAILURE() << problem;
}

class GoldenOutput : public ::testing::TestWithParam<const char*> {};

TEST_P(GoldenOutput, WholeRunsMatchTheGoldens) {
    const std::string module = GetParam();
    ASSERT_FALSE(Fixtures().empty());
    HostModule loaded;
    std::string error;
    ASSERT_TRUE(loaded.Load(std::string(TW_MODULE_DIR) + "/tarnwell-" + module + ".so", error)) << error;
    std::vector<PlaneDigest> digests;
    if (module == "e") {
        // The fill field first, from edition E's code linked into this test.
        digests = DigestEditionEFields(Fixtures(), error);
        ASSERT_TRUE(error.empty()) << error;
    }
    std::vector<PlaneDigest> runs = DigestModuleRuns(loaded.Entry(), Fixtures(), error);
    ASSERT_TRUE(error.empty()) << error;
    digests.insert(digests.end(), runs.begin(), runs.end());
    HoldToGolden(module, digests);
}

INSTANTIATE_TEST_SUITE_P(Modules, GoldenOutput, ::testing::Values("e", "d", "f", "identity"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

TEST(GoldenDigestCheck, AMismatchNamesTheFixturePlaneAndFirstDifferingPixel) {
    // A golden of a small layer, then the same layer with one sample changed.
    HostDocument layer = MakeHostDocument(7, 5, true, 16);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 7; ++x)
            for (int32_t p = 0; p < 4; ++p) layer.SetSample(x, y, p, 1000.0 * p + 37.0 * x + 5.0 * y);
    std::vector<PlaneDigest> golden;
    DigestDocument("run tiny-16", layer, golden);
    const std::string path = ::testing::TempDir() + "golden-check.txt";
    std::string error;
    ASSERT_TRUE(WriteGolden(path, "tiny", golden, error)) << error;
    EXPECT_TRUE(CompareWithGolden(path, golden).empty());

    layer.SetSample(4, 3, 2, 9.0);
    std::vector<PlaneDigest> changed;
    DigestDocument("run tiny-16", layer, changed);
    const std::vector<std::string> problems = CompareWithGolden(path, changed);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("run tiny-16 blue"), std::string::npos) << problems[0];
    EXPECT_NE(problems[0].find("pixel 4,3"), std::string::npos) << problems[0];

    // A plane the golden does not know, and one it holds that is no longer produced.
    changed.pop_back();
    changed[0].name = "run other-16 red";
    const std::vector<std::string> more = CompareWithGolden(path, changed);
    EXPECT_EQ(more.size(), 4u);  // blue differs, other has no golden, red and alpha not produced
}

}  // namespace
