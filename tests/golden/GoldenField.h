// Edition E's fill field over the golden fixtures: both source maps and the opacity mask as the
// run builds them, taken when the first finished tile is written back. Needs edition E's
// shared code linked into the program.
#pragma once

#include <string>
#include <vector>

#include "tests/golden/GoldenDigest.h"

// "field <fixture> x", "... y", "... mask" for every fixture.
std::vector<PlaneDigest> DigestEditionEFields(const std::vector<GoldenFixture>& fixtures, std::string& error);
