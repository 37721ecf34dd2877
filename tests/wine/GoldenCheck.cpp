// The golden-output check of the Windows modules: each 64-bit module's whole runs over the
// golden fixtures, and edition E's fill field from its code linked in here, held to the same
// golden files as the native test (tests/golden/GoldenOutputTest.cpp).
//   GoldenCheck.exe SOURCE_DIR MODULE=PATH...   (MODULE: d, e or f)
#include <cstdio>
#include <string>
#include <vector>

#include "host/HostModule.h"
#include "tests/golden/GoldenDigest.h"
#include "tests/golden/GoldenField.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::printf("usage: GoldenCheck SOURCE_DIR MODULE=PATH...\n");
        return 2;
    }
    const std::string sourceDir = argv[1];
    std::string error;
    const std::vector<GoldenFixture> fixtures = LoadGoldenFixtures(sourceDir, error);
    if (fixtures.empty()) {
        std::printf("FAILED: fixtures: %s\n", error.c_str());
        return 1;
    }
    int failures = 0;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        const size_t eq = arg.find('=');
        if (eq == std::string::npos) {
            std::printf("FAILED: %s: not MODULE=PATH\n", arg.c_str());
            ++failures;
            continue;
        }
        const std::string name = arg.substr(0, eq), path = arg.substr(eq + 1);
        HostModule module;
        std::vector<PlaneDigest> digests;
        if (!module.Load(path, error)) {
            std::printf("FAILED: %s: %s\n", path.c_str(), error.c_str());
            ++failures;
            continue;
        }
        if (name == "e") digests = DigestEditionEFields(fixtures, error);
        if (error.empty()) {
            std::vector<PlaneDigest> runs = DigestModuleRuns(module.Entry(), fixtures, error);
            digests.insert(digests.end(), runs.begin(), runs.end());
        }
        if (!error.empty()) {
            std::printf("FAILED: %s: %s\n", name.c_str(), error.c_str());
            ++failures;
            error.clear();
            continue;
        }
        const std::vector<std::string> problems = CompareWithGolden(GoldenPath(sourceDir, name), digests);
        for (const std::string& p : problems) std::printf("FAILED: %s: %s\n", name.c_str(), p.c_str());
        std::printf("%s: %zu planes, %zu differ from the goldens\n", name.c_str(), digests.size(), problems.size());
        failures += problems.empty() ? 0 : 1;
    }
    return failures == 0 ? 0 : 1;
}
