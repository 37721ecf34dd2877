/*
 * Reduces filter output planes to digests and checks them against a golden file. Fixture layers
 * are read at 8 and 16 bits, converted to 32 bits, and given selected copies for "edges". Each
 * output plane becomes a PlaneDigest: a 64-bit FNV-1a hash of every sample byte, a 32-bit hash per
 * row and per column, and five sampled values. Digests are written one per line as " | "-separated
 * fields and parsed back into a map keyed by name. When whole hashes differ, the row and column
 * hashes locate the first differing pixel.
 */
#include "tests/golden/GoldenDigest.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/PixelAccess.h"
#include "host/FilterHost.h"
#include "host/ImageFiles.h"

namespace {

// FNV-1a: each byte is XORed in, then the value is multiplied by the FNV prime, starting from the
// offset basis, so the same bytes in another order give another hash.
struct Fnv64 {
    uint64_t value = 14695981039346656037ull;
    void Add(const uint8_t* p, size_t n) {
        for (size_t i = 0; i < n; ++i) value = (value ^ p[i]) * 1099511628211ull;
    }
};
// The same scheme at 32 bits, used for the per-row and per-column hashes.
struct Fnv32 {
    uint32_t value = 2166136261u;
    void Add(const uint8_t* p, size_t n) {
        for (size_t i = 0; i < n; ++i) value = (value ^ p[i]) * 16777619u;
    }
};

// A plane as the digest reads it: the bytes of each sample, and its value.
struct PlaneView {
    // sampleBytes returns the sample's raw bytes and writes their count; the pointer only has to
    // last until the next call, since DigestPlane reuses one scratch buffer.
    int32_t width, height;
    std::function<const uint8_t*(int32_t x, int32_t y, size_t* bytes)> sampleBytes;
    std::function<double(int32_t x, int32_t y)> value;
};

// Samples are visited row by row, and each sample's bytes feed the whole hash, its row's hash and
// its column's hash, so rows ends with height entries and cols with width entries.
PlaneDigest Digest(const std::string& name, const PlaneView& view) {
    PlaneDigest d;
    d.name = name;
    d.width = view.width;
    d.height = view.height;
    Fnv64 whole;
    std::vector<Fnv32> cols(view.width);
    for (int32_t y = 0; y < view.height; ++y) {
        Fnv32 row;
        for (int32_t x = 0; x < view.width; ++x) {
            size_t n = 0;
            const uint8_t* p = view.sampleBytes(x, y, &n);
            whole.Add(p, n);
            row.Add(p, n);
            cols[x].Add(p, n);
        }
        d.rows.push_back(row.value);
    }
    for (const Fnv32& c : cols) d.cols.push_back(c.value);
    d.hash = whole.value;
    const int32_t w = view.width, h = view.height;
    // For a 100 x 50 plane the points are (0,0), (50,25), (99,16), (33,49) and (75,37).
    const int32_t points[5][2] = {{0, 0}, {w / 2, h / 2}, {w - 1, h / 3}, {w / 3, h - 1}, {w * 3 / 4, h * 3 / 4}};
    for (const auto& p : points) d.samples.push_back(view.value(p[0], p[1]));
    return d;
}

std::string Hex32List(const std::vector<uint32_t>& values) {
    std::string s;
    char buffer[16];
    for (uint32_t v : values) {
        // Eight lowercase hex digits per value, with a space before all but the first; 16 bytes
        // hold the space, the digits and the terminator.
        std::snprintf(buffer, sizeof buffer, "%s%08" PRIx32, s.empty() ? "" : " ", v);
        s += buffer;
    }
    return s;
}

std::string SampleList(const std::vector<double>& values) {
    std::string s;
    char buffer[40];
    for (double v : values) {
        // Nine significant digits are enough to read any float value back exactly.
        std::snprintf(buffer, sizeof buffer, "%s%.9g", s.empty() ? "" : " ", v);
        s += buffer;
    }
    return s;
}

// "a | b" gives {"a", "b"}; a line without the separator gives one field, and two separators in a
// row give an empty field.
std::vector<std::string> SplitFields(const std::string& line) {
    std::vector<std::string> fields;
    size_t at = 0;
    while (true) {
        const size_t bar = line.find(" | ", at);
        fields.push_back(line.substr(at, bar == std::string::npos ? std::string::npos : bar - at));
        if (bar == std::string::npos) break;
        at = bar + 3;
    }
    return fields;
}

bool ReadFixtureLayer(const std::string& path, HostDocument& document, std::string& error) {
    ImageFormat format;
    // The read's own error is prefixed with the fixture path so the failing file is named.
    if (!ReadLayerImage(path, 100000, document, format, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

const char* const ColourPlaneNames[] = {"red", "green", "blue"};

// The plane equal to AlphaPlane is "alpha"; any other plane indexes the three colour names in an
// RGB document, so there it must be 0 to 2.
std::string PlaneName(const HostDocument& document, int32_t plane) {
    if (plane == document.AlphaPlane()) return "alpha";
    return document.rgb ? ColourPlaneNames[plane] : "gray";
}

}  // namespace

// Order per name is -8, -16, -32, and right after edges also edges-selected-8, -16 and -32. Any
// read failure returns an empty list with error set.
std::vector<GoldenFixture> LoadGoldenFixtures(const std::string& sourceDir, std::string& error) {
    const std::string dir = sourceDir + "/tests/golden/fixtures/";
    std::vector<GoldenFixture> fixtures;
    // The layers of scripts/make-golden-fixtures.py; "edges" once more inside its selection.
    const char* const names[] = {"ring", "edges", "islands", "slant", "wide"};
    for (const char* name : names) {
        HostDocument layer8, layer16;
        if (!ReadFixtureLayer(dir + name + "-8.pam", layer8, error)) return {};
        if (!ReadFixtureLayer(dir + name + "-16.pam", layer16, error)) return {};
        HostDocument layer32 = ConvertHostDocumentDepth(layer16, 32);
        const std::string base = name;
        fixtures.push_back({base + "-8", layer8});
        fixtures.push_back({base + "-16", layer16});
        fixtures.push_back({base + "-32", layer32});
        if (base == "edges") {
            std::vector<uint8_t> mask;
            // The mask is read at the 8-bit layer's size and the same bytes are copied into the
            // selected copy of each depth.
            if (!ReadMaskImage(dir + "edges-mask.pam", layer8.width, layer8.height, mask, error)) {
                error = "edges-mask.pam: " + error;
                return {};
            }
            for (const HostDocument* layer : {&layer8, &layer16, &layer32}) {
                HostDocument selected = *layer;
                selected.mask = mask;
                // The name takes the copy's depth field, giving "edges-selected-8" and so on.
                fixtures.push_back({"edges-selected-" + std::to_string(layer->depth), selected});
            }
        }
    }
    return fixtures;
}

// The line ParseDigest reads back: name, then "hash" with 16 hex digits, then the samples, rows
// and cols lists.
std::string FormatDigest(const PlaneDigest& d) {
    char hash[24];
    std::snprintf(hash, sizeof hash, "%016" PRIx64, d.hash);
    return d.name + " | hash " + hash + " | samples " + SampleList(d.samples) + " | rows " + Hex32List(d.rows) +
           " | cols " + Hex32List(d.cols);
}

// A line needs exactly five fields, each after the name opening with its key. Width and height are
// not stored; they come back as the counts of column and row hashes.
bool ParseDigest(const std::string& line, PlaneDigest& d) {
    const std::vector<std::string> fields = SplitFields(line);
    if (fields.size() != 5) return false;
    d = PlaneDigest{};
    d.name = fields[0];
    auto body = [](const std::string& field, const char* key, std::string& out) {
        const size_t n = std::strlen(key);
        if (field.compare(0, n, key) != 0) return false;
        out = field.substr(n);
        return true;
    };
    std::string hash, samples, rows, cols;
    if (!body(fields[1], "hash ", hash) || !body(fields[2], "samples ", samples) || !body(fields[3], "rows ", rows) ||
        !body(fields[4], "cols ", cols))
        return false;
    d.hash = std::strtoull(hash.c_str(), nullptr, 16);
    std::istringstream s(samples);
    for (std::string v; s >> v;) d.samples.push_back(std::strtod(v.c_str(), nullptr));
    std::istringstream r(rows);
    for (std::string v; r >> v;) d.rows.push_back(static_cast<uint32_t>(std::strtoul(v.c_str(), nullptr, 16)));
    std::istringstream c(cols);
    for (std::string v; c >> v;) d.cols.push_back(static_cast<uint32_t>(std::strtoul(v.c_str(), nullptr, 16)));
    d.height = static_cast<int32_t>(d.rows.size());
    d.width = static_cast<int32_t>(d.cols.size());
    return true;
}

// One digest per plane, named prefix plus plane name, such as "run ring-8 red". The lambdas
// capture by reference and are only used during the Digest call.
void DigestDocument(const std::string& prefix, const HostDocument& document, std::vector<PlaneDigest>& out) {
    for (int32_t plane = 0; plane < document.Planes(); ++plane) {
        PlaneView view{document.width, document.height,
                       [&](int32_t x, int32_t y, size_t* bytes) {
                           *bytes = static_cast<size_t>(document.SampleBytes());
                           return document.SampleAt(x, y, plane);
                       },
                       [&](int32_t x, int32_t y) { return document.Sample(x, y, plane); }};
        out.push_back(Digest(prefix + " " + PlaneName(document, plane), view));
    }
}

PlaneDigest DigestPlane(const std::string& name, const ImagePyramid* plane) {
    // Gray8 pyramids hash one byte per texel; any other type is read as float and hashes its four
    // bytes in memory order. Only level 0 is digested.
    const bool bytes8 = plane->pixelType == PixelType::PixelTypeGray8;
    uint8_t scratch[4];
    PlaneView view{plane->levelWidth[0], plane->levelHeight[0],
                   [&](int32_t x, int32_t y, size_t* bytes) -> const uint8_t* {
                       if (bytes8) {
                           scratch[0] = static_cast<uint8_t>(GetTexelU8(x, y, plane, 0));
                           *bytes = 1;
                       } else {
                           const float v = GetFloat(x, y, plane, 0);
                           std::memcpy(scratch, &v, 4);
                           *bytes = 4;
                       }
                       return scratch;
                   },
                   [&](int32_t x, int32_t y) -> double {
                       return bytes8 ? GetTexelU8(x, y, plane, 0) : GetFloat(x, y, plane, 0);
                   }};
    return Digest(name, view);
}

bool RunModuleOnFixture(PluginEntryProc entry, const GoldenFixture& fixture, HostDocument& output,
                        std::string& error) {
    // The filter writes into a copy of the fixture layer; any result other than noErr names the
    // fixture in the error.
    output = fixture.layer;
    FilterHost host(output);
    host.SetEntry(entry);
    const int16_t result = host.RunFilter();
    if (result != noErr) {
        error = fixture.name + ": the run ended with result " + std::to_string(result);
        return false;
    }
    return true;
}

std::vector<PlaneDigest> DigestModuleRuns(PluginEntryProc entry, const std::vector<GoldenFixture>& fixtures,
                                          std::string& error) {
    std::vector<PlaneDigest> digests;
    for (const GoldenFixture& fixture : fixtures) {
        HostDocument output;
        // The first failing run discards all digests, so partial results are never compared.
        if (!RunModuleOnFixture(entry, fixture, output, error)) return {};
        DigestDocument("run " + fixture.name, output, digests);
    }
    return digests;
}

// If the file cannot be opened, the result holds that one problem. Blank and '#' lines are
// skipped, and a later line with the same name replaces an earlier one.
std::vector<std::string> CompareWithGolden(const std::string& goldenPath, const std::vector<PlaneDigest>& digests) {
    std::vector<std::string> problems;
    std::ifstream file(goldenPath);
    if (!file) return {goldenPath + " cannot be read"};
    std::map<std::string, PlaneDigest> golden;
    for (std::string line; std::getline(file, line);) {
        if (line.empty() || line[0] == '#') continue;
        PlaneDigest d;
        if (!ParseDigest(line, d)) {
            problems.push_back(goldenPath + ": unreadable line: " + line.substr(0, 60));
            continue;
        }
        golden[d.name] = d;
    }
    for (const PlaneDigest& actual : digests) {
        auto it = golden.find(actual.name);
        if (it == golden.end()) {
            problems.push_back(actual.name + ": no golden");
            continue;
        }
        const PlaneDigest expected = it->second;
        // Matched entries are erased, so whatever is left afterwards was not produced by this run.
        golden.erase(it);
        // Only the whole hash decides a match; rows, columns and samples are just used to describe
        // a difference.
        if (expected.hash == actual.hash) continue;
        std::ostringstream m;
        m << actual.name << ": differs from the golden";
        if (expected.width != actual.width || expected.height != actual.height) {
            m << " in size: " << actual.width << " x " << actual.height << ", golden " << expected.width << " x "
              << expected.height;
        } else {
            // Either index stays -1 when no row or column hash differs.
            int32_t row = -1, col = -1;
            for (int32_t y = 0; y < actual.height && row < 0; ++y)
                if (actual.rows[y] != expected.rows[y]) row = y;
            for (int32_t x = 0; x < actual.width && col < 0; ++x)
                if (actual.cols[x] != expected.cols[x]) col = x;
            m << "; first differing row " << row << ", first differing column " << col << " (pixel " << col << ","
              << row << ")";
        }
        m << "; samples now " << SampleList(actual.samples) << ", golden " << SampleList(expected.samples);
        problems.push_back(m.str());
    }
    // Whatever the run no longer produces. A file also holds planes another check computes
    // (edition E's fill field), so only planes of the kinds compared here count.
    for (const auto& entry : golden) {
        // The kind is the text before the first space, e.g. "run"; a leftover golden counts as
        // missing only if some current digest has that kind.
        const std::string kind = entry.first.substr(0, entry.first.find(' '));
        for (const PlaneDigest& actual : digests)
            if (actual.name.compare(0, kind.size() + 1, kind + " ") == 0) {
                problems.push_back(entry.first + ": in the golden file but not produced");
                break;
            }
    }
    return problems;
}

bool WriteGolden(const std::string& goldenPath, const std::string& module, const std::vector<PlaneDigest>& digests,
                 std::string& error) {
    std::ofstream file(goldenPath, std::ios::trunc);
    if (!file) {
        error = goldenPath + " cannot be written";
        return false;
    }
    // The header lines start with '#', so CompareWithGolden skips them.
    file << "# Golden outputs of module " << module << ": whole runs over the fixtures of\n"
         << "# scripts/make-golden-fixtures.py" << (module == "e" ? ", and edition E's fill field" : "") << ".\n"
         << "# Made by tests/golden/GoldenOutputTest.cpp; regenerate only for a deliberate change of this\n"
         << "# module's fill, and say why in the commit message.\n";
    for (const PlaneDigest& d : digests) file << FormatDigest(d) << "\n";
    // The stream's state after every line is written is the result.
    return static_cast<bool>(file);
}

// For example "/src" and "d" give "/src/tests/golden/d.txt".
std::string GoldenPath(const std::string& sourceDir, const std::string& module) {
    return sourceDir + "/tests/golden/" + module + ".txt";
}
