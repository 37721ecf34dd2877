// The golden-output check shared by the native test (GoldenOutputTest) and the Windows program
// run under Wine (tests/wine/GoldenCheck.cpp): the fixtures, whole runs of a module over them,
// edition E's fill field, the digests of every plane, and the golden files they are held to.
//
// One golden file per module, tests/golden/<module>.txt, one line per plane:
//   <what> <fixture> <depth>-bit <plane> | hash <64-bit> | samples <values> | rows <...> | cols <...>
// with a hash of the whole plane, its values at a few fixed pixels, and a hash of every row
// and every column, so that a mismatch can name the first differing row and column.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host/HostDocument.h"
#include "pluginapi/PluginApi.h"

struct ImagePyramid;

struct GoldenFixture {
    std::string name;   // "ring-8", "edges-selected-32", ...
    HostDocument layer;
};

// Every fixture at 8, 16 and 32 bits, read from <sourceDir>/tests/golden/fixtures (the 32-bit
// layer is the 16-bit one converted). On failure returns an empty list with a message in error.
std::vector<GoldenFixture> LoadGoldenFixtures(const std::string& sourceDir, std::string& error);

// One plane's digest, and its line in a golden file.
struct PlaneDigest {
    std::string name;  // "run ring-8 red"
    uint64_t hash = 0;
    std::vector<double> samples;
    std::vector<uint32_t> rows, cols;
    int32_t width = 0, height = 0;
};
std::string FormatDigest(const PlaneDigest& digest);
bool ParseDigest(const std::string& line, PlaneDigest& digest);

// Digests of every plane of a document ("run <fixture> <plane>").
void DigestDocument(const std::string& prefix, const HostDocument& document, std::vector<PlaneDigest>& out);
// Digest of level 0 of a single-channel pyramid (float or 8-bit), frame included.
PlaneDigest DigestPlane(const std::string& name, const ImagePyramid* plane);

// A whole filter run of the module over a copy of the fixture; the output layer, or an error.
bool RunModuleOnFixture(PluginEntryProc entry, const GoldenFixture& fixture, HostDocument& output,
                        std::string& error);

// Whole runs of the module over every fixture.
std::vector<PlaneDigest> DigestModuleRuns(PluginEntryProc entry, const std::vector<GoldenFixture>& fixtures,
                                          std::string& error);

// Compares digests with the module's golden file; returns one readable message per mismatch
// (which fixture, which plane, the first differing row and column, the sample values).
std::vector<std::string> CompareWithGolden(const std::string& goldenPath, const std::vector<PlaneDigest>& digests);
// Writes the golden file anew.
bool WriteGolden(const std::string& goldenPath, const std::string& module, const std::vector<PlaneDigest>& digests,
                 std::string& error);
std::string GoldenPath(const std::string& sourceDir, const std::string& module);
