// Quantisation of a level to a colour table: the nearest entry and its ties, the index in
// alpha, the 16-bit narrowing and widening, the serpentine error diffusion with its published
// coefficients, and the cases in which nothing happens.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "extras/PaletteQuantiser.h"
#include "platform/MemoryRoutines.h"
#include "tests/common/CodePrinting.h"
#include "tests/engine/filters/LineFilterTestKit.h"

namespace {

using Rgb = std::array<int32_t, 3>;

// A table block of 8-bit colours, stored as 16-bit components whose low bytes are noise.
struct Table {
    std::vector<uint64_t> storage;
    explicit Table(const std::vector<Rgb>& colours) : storage((ColourTableBytes(static_cast<int32_t>(colours.size())) + 7) / 8) {
        ColourTable* t = Get();
        t->seed = 77;
        t->flags = 3;
        t->lastIndex = static_cast<int16_t>(colours.size() - 1);
        ColourSpec* entries = t->entries;
        for (size_t i = 0; i < colours.size(); ++i) {
            entries[i].value = -1;
            entries[i].red = static_cast<uint16_t>(colours[i][0] << 8 | 0x5A);
            entries[i].green = static_cast<uint16_t>(colours[i][1] << 8 | 0xA5);
            entries[i].blue = static_cast<uint16_t>(colours[i][2] << 8 | 0xFF);
        }
    }
    ColourTable* Get() { return reinterpret_cast<ColourTable*>(storage.data()); }
};

const std::vector<Rgb> BlackWhite{{0, 0, 0}, {255, 255, 255}};

ImagePtr Flat(int32_t w, int32_t h, const Rgb& c, int32_t alpha = 200) {
    ImagePtr image = MakeImage(w, h, PixelType::PixelTypeRgba8);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) SetTexelRgba8(x, y, image.get(), 0, c[0], c[1], c[2], alpha);
    return image;
}

std::array<int32_t, 4> At(const ImagePyramid* image, int32_t x, int32_t y, int32_t level = 0) {
    std::array<int32_t, 4> p{};
    if (image->pixelType == PixelType::PixelTypeRgba8)
        GetTexelRgba8(x, y, image, level, &p[0], &p[1], &p[2], &p[3]);
    else
        GetTexelRgba16(x, y, image, level, &p[0], &p[1], &p[2], &p[3]);
    return p;
}

TEST(QuantiseToColourTable, TheNearerEntryWinsAndATieTakesTheEarlier) {
    struct Case {
        Rgb in;
        int32_t expected;  // 0 black, 255 white
    };
    // (127, 127, 128): 2 x 127^2 + 128^2 from black against 2 x 128^2 + 127^2 from white.
    const Case cases[] = {{{0, 0, 0}, 0},        {{127, 127, 127}, 0},   {{128, 128, 128}, 255},
                          {{127, 127, 128}, 0},  {{128, 127, 127}, 0},   {{127, 128, 128}, 255},
                          {{255, 0, 0}, 0},      {{255, 255, 0}, 255},   {{30, 250, 200}, 255}};
    Table table(BlackWhite);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.in[0] << "," << c.in[1] << "," << c.in[2]);
        ImagePtr image = Flat(3, 2, c.in, 91);
        QuantiseToColourTable(image.get(), 0, table.Get(), false, false);
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 3; ++x)
                EXPECT_EQ(At(image.get(), x, y), (std::array<int32_t, 4>{c.expected, c.expected, c.expected, 91}));
    }
}

// Black and white are never equally near an 8-bit colour (the channel sum would be 382.5), so
// the tie takes two entries one step either side of the pixel.
TEST(QuantiseToColourTable, OfEquallyNearEntriesTheFirstIsTaken) {
    Table upFirst({{0, 0, 2}, {0, 0, 0}});
    Table downFirst({{0, 0, 0}, {0, 0, 2}});
    for (auto* table : {&upFirst, &downFirst}) {
        ImagePtr image = Flat(2, 2, {0, 0, 1}, 50);
        QuantiseToColourTable(image.get(), 0, table->Get(), true, false);
        const int32_t blue = table == &upFirst ? 2 : 0;
        EXPECT_EQ(At(image.get(), 1, 0), (std::array<int32_t, 4>{0, 0, blue, 0}));
    }
}

// 70000 is below the largest squared distance (3 x 255^2 = 195,075): the search must still
// choose an entry for a pixel that far from every entry.
TEST(QuantiseToColourTable, APixelFarFromEveryEntryStillTakesTheNearest) {
    Table black({{0, 0, 0}});
    ImagePtr image = Flat(4, 3, {255, 255, 255}, 77);
    QuantiseToColourTable(image.get(), 0, black.Get(), true, false);
    EXPECT_EQ(At(image.get(), 2, 1), (std::array<int32_t, 4>{0, 0, 0, 0}));

    Table twoFar({{0, 0, 0}, {0, 0, 10}});
    ImagePtr white = Flat(2, 2, {255, 255, 255}, 77);
    QuantiseToColourTable(white.get(), 0, twoFar.Get(), true, false);
    EXPECT_EQ(At(white.get(), 1, 1), (std::array<int32_t, 4>{0, 0, 10, 1}));
}

TEST(QuantiseToColourTable, TheIndexInAlphaWrapsInAnEightBitImage) {
    std::vector<Rgb> colours;
    for (int32_t i = 0; i < 300; ++i) colours.push_back({i % 256, (i / 256) * 100, 7});
    Table table(colours);
    ImagePtr image = MakeImage(3, 1, PixelType::PixelTypeRgba8);
    SetTexelRgba8(0, 0, image.get(), 0, 34, 100, 7, 255);  // entry 290
    SetTexelRgba8(1, 0, image.get(), 0, 200, 0, 8, 255);   // entry 200
    SetTexelRgba8(2, 0, image.get(), 0, 35, 99, 7, 13);    // entry 291
    QuantiseToColourTable(image.get(), 0, table.Get(), true, false);
    EXPECT_EQ(At(image.get(), 0, 0), (std::array<int32_t, 4>{34, 100, 7, 290 - 256}));
    EXPECT_EQ(At(image.get(), 1, 0), (std::array<int32_t, 4>{200, 0, 7, 200}));
    EXPECT_EQ(At(image.get(), 2, 0), (std::array<int32_t, 4>{35, 100, 7, 291 - 256}));
}

// A 16-bit pixel is narrowed to 8 bits as ((v + 1) >> 7), at most 255, and the chosen entry is
// widened back as (c << 7) | (c >> 1), with 255 as full scale 32768.
TEST(QuantiseToColourTable, SixteenBitPixelsAreNarrowedAndWidened) {
    Table table({{100, 200, 255}, {0, 1, 254}});
    ImagePtr image = MakeImage(2, 2, PixelType::PixelTypeRgba16);
    SetTexelRgba16(0, 0, image.get(), 0, 12799, 25599, 32768, 4321);  // (100, 200, 255)
    SetTexelRgba16(1, 0, image.get(), 0, 127, 128, 32511, 9);         // (1, 1, 254): entry 1
    QuantiseToColourTable(image.get(), 0, table.Get(), false, false);
    EXPECT_EQ(At(image.get(), 0, 0), (std::array<int32_t, 4>{12850, 25700, 32768, 4321}));
    EXPECT_EQ(At(image.get(), 1, 0), (std::array<int32_t, 4>{0, 128, 32639, 9}));
    QuantiseToColourTable(image.get(), 0, table.Get(), true, false);
    EXPECT_EQ(At(image.get(), 1, 0)[3], 1);
    EXPECT_EQ(At(image.get(), 0, 0)[3], 0);
}

TEST(DiffusionCoefficients, TheRowsGivenInTheDescription) {
    struct Row {
        int32_t first, last;
        DiffusionWeights w;
    };
    const Row rows[] = {{0, 1, {13, 0, 5}},    {2, 2, {21, 0, 10}}, {3, 3, {7, 0, 4}},  {4, 4, {8, 0, 5}},
                        {5, 5, {47, 3, 28}},   {64, 64, {11, 10, 0}}, {77, 85, {4, 1, 1}}, {95, 107, {5, 3, 2}},
                        {127, 127, {4, 1, 1}}};
    for (const Row& r : rows) {
        for (int32_t i = r.first; i <= r.last; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(DiffusionCoefficients[i].ahead, r.w.ahead);
            EXPECT_EQ(DiffusionCoefficients[i].downBehind, r.w.downBehind);
            EXPECT_EQ(DiffusionCoefficients[i].down, r.w.down);
        }
    }
    // The rows between them: positive weights, none of the rows next to the given runs equal
    // to the run (the runs are exactly as long as given).
    for (const auto& w : DiffusionCoefficients) {
        EXPECT_GT(w.ahead + w.downBehind + w.down, 0);
        EXPECT_GE(w.downBehind, 0);
        EXPECT_GE(w.down, 0);
    }
    for (int32_t i : {76, 86, 94, 108}) {
        const bool sameAsRun = (DiffusionCoefficients[i].ahead == 4 && DiffusionCoefficients[i].down == 1) ||
                               (DiffusionCoefficients[i].ahead == 5 && DiffusionCoefficients[i].down == 2);
        EXPECT_FALSE(sameAsRun) << i;
    }
}

// The published table (one row "r dl d" a line, # for comments); this module keeps its own
// row 64.
TEST(DiffusionCoefficients, ThePublishedRows) {
    std::ifstream in(TW_DIFFUSION_TABLE);
    ASSERT_TRUE(in.good()) << TW_DIFFUSION_TABLE;
    std::vector<DiffusionWeights> published;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        DiffusionWeights w{};
        ASSERT_TRUE(fields >> w.ahead >> w.downBehind >> w.down) << line;
        published.push_back(w);
    }
    ASSERT_EQ(published.size(), 128u);
    EXPECT_EQ(published[64].ahead, 1);
    EXPECT_EQ(published[64].downBehind, 1);
    EXPECT_EQ(published[64].down, 0);
    published[64] = {11, 10, 0};
    for (int32_t i = 0; i < 128; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(DiffusionCoefficients[i].ahead, published[i].ahead);
        EXPECT_EQ(DiffusionCoefficients[i].downBehind, published[i].downBehind);
        EXPECT_EQ(DiffusionCoefficients[i].down, published[i].down);
    }
}

TEST(DiffusionCoefficients, IntensitiesAbove127UseTheMirroredRow) {
    EXPECT_EQ(&DiffusionWeightsFor(200), &DiffusionCoefficients[55]);
    EXPECT_EQ(&DiffusionWeightsFor(128), &DiffusionCoefficients[127]);
    EXPECT_EQ(&DiffusionWeightsFor(255), &DiffusionCoefficients[0]);
    EXPECT_EQ(&DiffusionWeightsFor(127), &DiffusionCoefficients[127]);
    EXPECT_EQ(&DiffusionWeightsFor(0), &DiffusionCoefficients[0]);
}

// The shares (ahead, down, down-behind) a row of weights gives an error e, divided with
// truncation toward zero.
std::array<int32_t, 3> Shares(int32_t e, const DiffusionWeights& w) {
    const int32_t sum = w.ahead + w.downBehind + w.down;
    const int32_t ahead = e * w.ahead / sum;
    const int32_t down = e * w.down / sum;
    return {ahead, down, e - ahead - down};
}

// The middle pixel of the top row is quantised with error v - top against a table of every gray
// from 20 to top; all other pixels are 60, land on an entry exactly and send nothing, so they show
// the shares sent ahead, down and down-behind. Each error is chosen so that those shares come
// from one row of weights only: the row of the pixel's intensity, mirrored above 127.
TEST(QuantiseToColourTable, TheCoefficientRowOfTheInputIntensity) {
    struct Case {
        int32_t intensity;
        int32_t top;  // the brightest entry, the one chosen
        int32_t row;
    };
    const Case cases[] = {{200, 106, 55}, {191, 105, 64}, {180, 103, 75}, {160, 93, 95}, {128, 87, 127}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.intensity);
        std::vector<Rgb> grays;
        for (int32_t g = 20; g <= c.top; ++g) grays.push_back({g, g, g});
        Table table(grays);
        ImagePtr image = Flat(3, 2, {60, 60, 60});
        SetTexelRgba8(1, 0, image.get(), 0, c.intensity, c.intensity, c.intensity, 255);
        QuantiseToColourTable(image.get(), 0, table.Get(), false, true);

        ASSERT_EQ(At(image.get(), 1, 0)[0], c.top);
        const int32_t e = c.intensity - c.top;
        const std::array<int32_t, 3> seen{At(image.get(), 2, 0)[0] - 60, At(image.get(), 1, 1)[0] - 60,
                                          At(image.get(), 0, 1)[0] - 60};
        EXPECT_EQ(seen[0] + seen[1] + seen[2], e);
        EXPECT_EQ(At(image.get(), 2, 1)[0], 60);
        for (int32_t i = 0; i < 128; ++i) {
            const DiffusionWeights& w = DiffusionCoefficients[i];
            const DiffusionWeights& own = DiffusionCoefficients[c.row];
            const bool sameWeights = w.ahead == own.ahead && w.downBehind == own.downBehind && w.down == own.down;
            EXPECT_EQ(Shares(e, w) == seen, sameWeights) << "row " << i;
        }
    }
}

// A row of errors carried only along the row (the downward shares are dropped at the end).
std::vector<int32_t> DiffuseAlongOneRow(const std::vector<int32_t>& values) {
    std::vector<int32_t> out;
    int32_t carried = 0;
    for (int32_t v : values) {
        const int32_t with = std::clamp(v + carried, 0, 255);
        const int32_t chosen = with <= 127 ? 0 : 255;
        out.push_back(chosen);
        const DiffusionWeights& w = DiffusionWeightsFor(v);
        carried = (with - chosen) * w.ahead / (w.ahead + w.downBehind + w.down);
    }
    return out;
}

TEST(QuantiseToColourTable, AOneRowLevelDiffusesOnlyAlongTheRow) {
    const std::vector<int32_t> values{10, 90, 130, 140, 60, 250, 128, 127, 30, 200, 100, 101, 170, 3, 77, 180};
    ImagePtr image = MakeImage(16, 1, PixelType::PixelTypeRgba8);
    for (int32_t x = 0; x < 16; ++x) SetTexelRgba8(x, 0, image.get(), 0, values[x], values[x], values[x], 255);
    Table table(BlackWhite);
    QuantiseToColourTable(image.get(), 0, table.Get(), false, true);
    const std::vector<int32_t> expected = DiffuseAlongOneRow(values);
    for (int32_t x = 0; x < 16; ++x) EXPECT_EQ(At(image.get(), x, 0)[0], expected[static_cast<size_t>(x)]) << x;
}

// Row 0 is exactly black (no error). Row 1 ends in two pixels of 100: visited right to left,
// the last pixel turns black and sends half its error (row 100: 5, 3, 2) ahead, so the pixel
// before it reaches 150 and turns white. Left to right would give black, white.
TEST(QuantiseToColourTable, OddRowsRunRightToLeft) {
    ImagePtr image = Flat(6, 2, {0, 0, 0});
    SetTexelRgba8(4, 1, image.get(), 0, 100, 100, 100, 200);
    SetTexelRgba8(5, 1, image.get(), 0, 100, 100, 100, 200);
    Table table(BlackWhite);
    QuantiseToColourTable(image.get(), 0, table.Get(), false, true);
    EXPECT_EQ(At(image.get(), 4, 1)[0], 255);
    EXPECT_EQ(At(image.get(), 5, 1)[0], 0);
    for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(At(image.get(), x, 1)[0], 0) << x;
}

TEST(QuantiseToColourTable, FlatMidGreyKeepsItsMean) {
    ImagePtr image = Flat(256, 256, {128, 128, 128});
    Table table(BlackWhite);
    QuantiseToColourTable(image.get(), 0, table.Get(), false, true);
    int64_t sum = 0;
    int32_t whites = 0;
    for (int32_t y = 0; y < 256; ++y) {
        for (int32_t x = 0; x < 256; ++x) {
            const auto p = At(image.get(), x, y);
            ASSERT_TRUE(p[0] == 0 || p[0] == 255);
            ASSERT_EQ(p[0], p[1]);
            ASSERT_EQ(p[0], p[2]);
            sum += p[0];
            whites += p[0] == 255;
        }
    }
    EXPECT_NEAR(static_cast<double>(sum) / (256.0 * 256.0), 128.0, 1.0);
    EXPECT_GT(whites, 0);
}

TEST(QuantiseToColourTable, TheLevelIsClampedBelowTheCoarsest) {
    ImagePtr image = MakeImage(8, 8, PixelType::PixelTypeRgba8);
    const int32_t last = image->lastLevel;
    ASSERT_GE(last, 2);
    for (int32_t level = 0; level <= last; ++level)
        for (int32_t y = 0; y < image->levelHeight[level]; ++y)
            for (int32_t x = 0; x < image->levelWidth[level]; ++x)
                SetTexelRgba8(x, y, image.get(), level, 250, 250, 250, 9);
    Table table(BlackWhite);
    QuantiseToColourTable(image.get(), 99, table.Get(), true, false);  // as lastLevel - 1
    QuantiseToColourTable(image.get(), -4, table.Get(), true, false);  // as 0
    for (int32_t level = 0; level <= last; ++level) {
        const bool processed = level == 0 || level == last - 1;
        EXPECT_EQ(At(image.get(), 0, 0, level), (processed ? std::array<int32_t, 4>{255, 255, 255, 1}
                                                            : std::array<int32_t, 4>{250, 250, 250, 9}))
            << level;
    }
}

TEST(QuantiseToColourTable, NothingHappensWithoutSomethingToQuantise) {
    Table table(BlackWhite);
    Table empty(BlackWhite);
    empty.Get()->lastIndex = -1;

    ImagePtr image = Flat(5, 4, {120, 30, 250});
    const std::vector<Pixel> before = AllPixels(image.get());
    QuantiseToColourTable(image.get(), 0, empty.Get(), true, true);
    QuantiseToColourTable(image.get(), 0, nullptr, true, true);
    EXPECT_EQ(AllPixels(image.get()), before);

    ImagePyramid single = *image;  // one level only: nothing below the coarsest
    single.lastLevel = 0;
    QuantiseToColourTable(&single, 0, table.Get(), true, true);
    EXPECT_EQ(AllPixels(image.get()), before);

    for (PixelType type : {PixelType::PixelTypeGray8, PixelType::PixelTypeGray16, PixelType::PixelTypeGrayFloat, PixelType::PixelTypeRgbaFloat}) {
        SCOPED_TRACE(type);
        ImagePtr other = MakeImage(5, 4, type);
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 5; ++x) {
                const float c[4] = {0.3f, 0.6f, 0.9f, 1.0f};
                SetPixelRGBA(x, y, other.get(), 0, c);
            }
        const std::vector<Pixel> otherBefore = AllPixels(other.get());
        QuantiseToColourTable(other.get(), 0, table.Get(), true, true);
        EXPECT_EQ(AllPixels(other.get()), otherBefore);
    }
    QuantiseToColourTable(nullptr, 0, table.Get(), true, true);
}

TEST(QuantiseToColourTable, AFailedErrorLineWritesNothing) {
    ImagePtr image = Flat(5, 4, {120, 30, 250});
    const std::vector<Pixel> before = AllPixels(image.get());
    Table table(BlackWhite);
    InjectBlockAllocFailures(1);
    QuantiseToColourTable(image.get(), 0, table.Get(), true, true);
    InjectBlockAllocFailures(0);
    EXPECT_EQ(AllPixels(image.get()), before);
}

}  // namespace
