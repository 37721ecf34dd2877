// The rank equaliser on whole levels: hand-worked windows, edges that repeat, the radius
// clamp, a direct recount of every window, and images it must leave alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/PixelAccess.h"
#include "engine/filters/RankEqualiser.h"
#include "tests/common/CodePrinting.h"

namespace {

// Gray8 goes through the 8-bit setter and every other type, Gray16Raw included, through the 16-bit
// one, with 0 as the fourth argument; Get mirrors this choice.
void Set(ImagePyramid* image, int32_t x, int32_t y, int32_t value) {
    if (image->pixelType == PixelType::PixelTypeGray8)
        SetTexelU8(x, y, image, 0, value);
    else
        SetTexelU16(x, y, image, 0, value);
}

// Builds a level filled with value through Set. A failed creation is recorded by EXPECT_NE and
// returned as null without filling.
ImagePtr MakeGray(int32_t w, int32_t h, PixelType type, int32_t value = 0) {
    ImagePtr image(CreateImagePyramid(w, h, type, TapEdgeMode::TapEdgeClamp, false));
    EXPECT_NE(image, nullptr);
    if (image)
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) Set(image.get(), x, y, value);
    return image;
}

int32_t Get(const ImagePyramid* image, int32_t x, int32_t y) {
    return image->pixelType == PixelType::PixelTypeGray8 ? GetTexelU8(x, y, image, 0) : GetTexelU16(x, y, image, 0);
}

// Flattens level 0 row by row, so two whole levels compare with a single == and a mismatch prints
// both vectors.
std::vector<int32_t> Level(const ImagePyramid* image) {
    std::vector<int32_t> values;
    for (int32_t y = 0; y < image->levelHeight[0]; ++y)
        for (int32_t x = 0; x < image->levelWidth[0]; ++x) values.push_back(Get(image, x, y));
    return values;
}

using RowEntry = void (*)(ImagePyramid*, ImagePyramid*, int32_t, int32_t, int32_t, int32_t, int32_t, RankState*);

// Every row of level 0, whole, through RankEqualiseRow or one of its paths.
void Equalise(ImagePyramid* source, ImagePyramid* destination, int32_t radius, RowEntry entry = &RankEqualiseRow) {
    // One state serves every row of the level. It is cleared once before the first row and never
    // allocated here, so any working memory comes from the row calls themselves.
    RankState state{};
    ClearRankState(&state);
    for (int32_t y = 0; y < source->levelHeight[0]; ++y)
        entry(source, destination, 0, y, radius, 0, source->levelWidth[0], &state);
}

// The rank of pixel (x, y) counted afresh over its clamped window.
int32_t Recount(const ImagePyramid* source, int32_t x, int32_t y, int32_t radius) {
    // Applies the same bound of 2 to 200 that RadiusIsClampedToTwoAndTwoHundred expects of the
    // rows, so a radius outside it is recounted with the clamped window.
    const int32_t r = std::clamp(radius, 2, 200);
    const int32_t w = source->levelWidth[0];
    const int32_t h = source->levelHeight[0];
    const bool eight = source->pixelType == PixelType::PixelTypeGray8;
    auto sample = [&](int32_t sx, int32_t sy) {
        // Clamping the coordinates repeats row 0, column 0 and the far edges as often as the
        // window overhangs them. A 16-bit sample above 32768, as in Gray16Raw, counts as 32768.
        const int32_t v = Get(source, std::clamp(sx, 0, w - 1), std::clamp(sy, 0, h - 1));
        return eight ? v : std::min(v, 32768);
    };
    const int32_t c = sample(x, y);
    int64_t below = 0;
    int64_t atOrAbove = 0;
    for (int32_t dy = -r; dy <= r; ++dy)
        for (int32_t dx = -r; dx <= r; ++dx) (sample(x + dx, y + dy) < c ? below : atOrAbove) += 1;
    const int64_t n = int64_t{2 * r + 1} * (2 * r + 1);
    // For a 5 x 5 window, centre 200 among 24 samples of 100 gives 255 - 255 x 1 / 25 = 245, while
    // centre 100 among 24 of 50 gives 255 x 24 / 25 = 244 with the fraction dropped.
    if (eight) return c > 127 ? static_cast<int32_t>(255 - 255 * atOrAbove / n) : static_cast<int32_t>(255 * below / n);
    // The count is scaled in float and truncated, for example 24 x 32767 / 25 = 31456.32, giving
    // 31456; below never exceeds n, so the cap at 32768 does not bite.
    return std::min(static_cast<int32_t>(static_cast<float>(below) * 32767.0f / static_cast<float>(n)), 32768);
}

TEST(RankEqualiser, UniformWindowsGiveZero) {
    // Each case gives a window of equal samples. 8-bit values above 127 reach 0 through 255 - 255
    // x n / n, and the others reach 0 because nothing is below. The destination starts at 77, so a
    // row left unwritten would fail.
    for (auto [type, value] : {std::pair<PixelType, int32_t>{PixelType::PixelTypeGray8, 200}, {PixelType::PixelTypeGray8, 50},
                               {PixelType::PixelTypeGray8, 255}, {PixelType::PixelTypeGray16, 1000}, {PixelType::PixelTypeGray16, 32768},
                               {PixelType::PixelTypeGray16Raw, 0}}) {
        SCOPED_TRACE(testing::Message() << type << " " << value);
        ImagePtr source = MakeGray(9, 7, type, value);
        ImagePtr destination = MakeGray(9, 7, type, 77);
        Equalise(source.get(), destination.get(), 3);
        for (int32_t v : Level(destination.get())) EXPECT_EQ(v, 0);
    }
}

// A 5 x 5 level at radius 2: the window of the centre is the whole level.
TEST(RankEqualiser, CentreAboveAllOthers) {
    struct Case {
        PixelType type;
        int32_t centre;
        int32_t others;
        int32_t expected;
    };
    // 128 over 127 and 127 over 126 straddle the switch at 127 between the two 8-bit formulas,
    // giving 245 and 244. In the raw case 65535 is capped to 32768, which is still above 32767.
    const Case cases[] = {
        {PixelType::PixelTypeGray8, 200, 100, 245},        // 255 - 255 x 1 / 25
        {PixelType::PixelTypeGray8, 100, 50, 244},         // 255 x 24 / 25
        {PixelType::PixelTypeGray8, 128, 127, 245},
        {PixelType::PixelTypeGray8, 127, 126, 244},
        {PixelType::PixelTypeGray16, 20000, 100, 31456},   // 24 x 32767 / 25
        {PixelType::PixelTypeGray16, 32768, 0, 31456},     // full scale counts every smaller sample
        {PixelType::PixelTypeGray16, 32768, 32767, 31456},
        {PixelType::PixelTypeGray16Raw, 65535, 32767, 31456},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " centre " << c.centre);
        ImagePtr source = MakeGray(5, 5, c.type, c.others);
        Set(source.get(), 2, 2, c.centre);
        ImagePtr destination = MakeGray(5, 5, c.type);
        Equalise(source.get(), destination.get(), 2);
        EXPECT_EQ(Get(destination.get(), 2, 2), c.expected);
    }
}

// At the top-left corner the window repeats row 0 and column 0: a lone bright corner pixel
// is counted 3 x 3 times in its own 5 x 5 window.
TEST(RankEqualiser, EdgesRepeatInTheWindow) {
    ImagePtr source8 = MakeGray(6, 6, PixelType::PixelTypeGray8, 100);
    Set(source8.get(), 0, 0, 200);
    ImagePtr destination8 = MakeGray(6, 6, PixelType::PixelTypeGray8, 77);
    Equalise(source8.get(), destination8.get(), 2);
    // The window of (0, 0) holds 9 copies of 200 and 16 of 100, giving 255 - 2295 / 25 = 164. At
    // (1, 1) the corner repeats 4 times but is brighter than the centre 100, so below is 0.
    EXPECT_EQ(Get(destination8.get(), 0, 0), 255 - 255 * 9 / 25);
    EXPECT_EQ(Get(destination8.get(), 1, 1), 0);

    ImagePtr source16 = MakeGray(6, 6, PixelType::PixelTypeGray16, 100);
    Set(source16.get(), 0, 0, 200);
    ImagePtr destination16 = MakeGray(6, 6, PixelType::PixelTypeGray16, 77);
    Equalise(source16.get(), destination16.get(), 2);
    // The destination is reused below; the second pass rewrites every pixel of it.
    EXPECT_EQ(Get(destination16.get(), 0, 0), 20970);  // 16 x 32767 / 25
    // At the bottom-right corner a lone dark pixel has nothing below it; it is 2 x 2 times
    // in the window of its diagonal neighbour.
    Set(source16.get(), 0, 0, 100);
    Set(source16.get(), 5, 5, 50);
    Equalise(source16.get(), destination16.get(), 2);
    EXPECT_EQ(Get(destination16.get(), 5, 5), 0);
    // The window of (4, 4) covers columns and rows 2 to 6, with 6 clamped to 5, so 50 is counted 4
    // times below 100: 4 x 32767 / 25 = 5242.72, truncated to 5242.
    EXPECT_EQ(Get(destination16.get(), 4, 4), static_cast<int32_t>(4.0f * 32767.0f / 25.0f));
}

// The bound belongs to the rows: each path applies it itself, since the serial whole-level
// form calls the paths directly.
TEST(RankEqualiser, RadiusIsClampedToTwoAndTwoHundred) {
    // The fixed seed gives the same random level on every run. The inequality checks at radius 3
    // and 150 rely on that level changing with the radius.
    std::mt19937 random(7);
    for (PixelType type : {PixelType::PixelTypeGray8, PixelType::PixelTypeGray16}) {
        ImagePtr source = MakeGray(8, 8, type);
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 8; ++x)
                Set(source.get(), x, y, static_cast<int32_t>(random() % (type == PixelType::PixelTypeGray8 ? 256 : 32769)));
        const RowEntry path = type == PixelType::PixelTypeGray8 ? &RankEqualiseRow8 : &RankEqualiseRow16;
        // Both the dispatcher and the matching path are run directly, so each must clamp on its
        // own.
        for (RowEntry entry : {static_cast<RowEntry>(&RankEqualiseRow), path}) {
            SCOPED_TRACE(testing::Message() << type << (entry == path ? ", its path" : ", RankEqualiseRow"));
            auto run = [&](int32_t radius) {
                ImagePtr destination = MakeGray(8, 8, type, 77);
                Equalise(source.get(), destination.get(), radius, entry);
                return Level(destination.get());
            };
            const std::vector<int32_t> two = run(2);
            // Radii 0, 1 and -5 must give the same level as 2, while 3 must differ, which pins the
            // lower bound at exactly 2.
            EXPECT_EQ(run(0), two);
            EXPECT_EQ(run(1), two);
            EXPECT_EQ(run(-5), two);
            EXPECT_NE(run(3), two);
            const std::vector<int32_t> most = run(200);
            EXPECT_EQ(run(500), most);
            // On an 8 x 8 level the clamped edges still weigh differently at radius 150 and 200,
            // so the level differs, while 500 matches 200.
            EXPECT_NE(run(150), most);
        }
    }
}

TEST(RankEqualiser, EveryPixelEqualsARecountOfItsWindow) {
    std::mt19937 random(20261214);
    for (PixelType type : {PixelType::PixelTypeGray8, PixelType::PixelTypeGray16, PixelType::PixelTypeGray16Raw}) {
        ImagePtr source = MakeGray(20, 15, type);
        for (int32_t y = 0; y < 15; ++y) {
            for (int32_t x = 0; x < 20; ++x) {
                // Few distinct values, so that ties are common.
                int32_t v = static_cast<int32_t>(random() % 9) * (type == PixelType::PixelTypeGray8 ? 31 : 4096);
                // About one raw pixel in five goes above 32768, where Recount treats it as 32768.
                if (type == PixelType::PixelTypeGray16Raw && random() % 5 == 0) v = 32768 + static_cast<int32_t>(random() % 32768);
                Set(source.get(), x, y, v);
            }
        }
        for (int32_t radius : {2, 7, 30}) {
            SCOPED_TRACE(testing::Message() << "type " << type << " radius " << radius);
            // A raw source is written into a plain Gray16 destination.
            ImagePtr destination = MakeGray(20, 15, type == PixelType::PixelTypeGray16Raw ? PixelType::PixelTypeGray16 : type, 77);
            // Radius 30 exceeds both sides of the 20 x 15 level, so most of each window is
            // repeated edge.
            Equalise(source.get(), destination.get(), radius);
            for (int32_t y = 0; y < 15; ++y)
                for (int32_t x = 0; x < 20; ++x)
                    ASSERT_EQ(Get(destination.get(), x, y), Recount(source.get(), x, y, radius)) << x << ", " << y;
        }
    }
}

// Part of a row: only [x0, x1) inside the level is written, each pixel ranked in the window
// centred on it.
TEST(RankEqualiser, SegmentsAndRowsOutsideTheLevel) {
    ImagePtr source = MakeGray(12, 6, PixelType::PixelTypeGray8);
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 12; ++x) Set(source.get(), x, y, (x * 53 + y * 29) % 256);
    ImagePtr destination = MakeGray(12, 6, PixelType::PixelTypeGray8, 77);
    RankState state{};
    ClearRankState(&state);
    const std::vector<int32_t> untouched = Level(destination.get());
    // The arguments are source, destination, level, row, radius, x0 and x1. These six calls give
    // an empty segment, an inverted one, rows -1 and 6 outside the level, and segments wholly
    // right and wholly left of it, so nothing may change.
    RankEqualiseRow(source.get(), destination.get(), 0, 3, 2, 5, 5, &state);
    RankEqualiseRow(source.get(), destination.get(), 0, 3, 2, 9, 4, &state);
    RankEqualiseRow(source.get(), destination.get(), 0, -1, 2, 0, 12, &state);
    RankEqualiseRow(source.get(), destination.get(), 0, 6, 2, 0, 12, &state);
    RankEqualiseRow(source.get(), destination.get(), 0, 3, 2, 12, 40, &state);
    RankEqualiseRow(source.get(), destination.get(), 0, 3, 2, -40, 0, &state);
    EXPECT_EQ(Level(destination.get()), untouched);

    // This call uses radius 3 after radius 2 on the same state, and row 2 after row 3. It writes x
    // from 4 up to 8.
    RankEqualiseRow(source.get(), destination.get(), 0, 2, 3, 4, 9, &state);
    // This segment is cut to the whole of row 4.
    RankEqualiseRow(source.get(), destination.get(), 0, 4, 3, -100, 100, &state);
    for (int32_t y = 0; y < 6; ++y) {
        for (int32_t x = 0; x < 12; ++x) {
            // Only these pixels may differ from 77, and each must equal its own centred window at
            // radius 3, not a window tied to the segment ends.
            const bool written = (y == 2 && x >= 4 && x < 9) || y == 4;
            EXPECT_EQ(Get(destination.get(), x, y), written ? Recount(source.get(), x, y, 3) : 77) << x << ", " << y;
        }
    }
}

// Images the equaliser must leave alone: other types on either side, a source that is its
// own destination, levels that do not exist, images without storage.
TEST(RankEqualiser, LeavesOtherImagesAlone) {
    ImagePtr gray8 = MakeGray(7, 7, PixelType::PixelTypeGray8, 9);
    Set(gray8.get(), 3, 3, 200);
    ImagePtr gray16 = MakeGray(7, 7, PixelType::PixelTypeGray16, 9);
    Set(gray16.get(), 3, 3, 200);
    for (PixelType type : {PixelType::PixelTypeRgba8, PixelType::PixelTypeRgba16, PixelType::PixelTypeGrayFloat, PixelType::PixelTypeRgbaFloat,
                           PixelType::PixelTypeRgb16Signed}) {
        SCOPED_TRACE(type);
        ImagePtr other(CreateImagePyramid(7, 7, type, TapEdgeMode::TapEdgeClamp, false));
        ASSERT_NE(other, nullptr);
        for (int32_t y = 0; y < 7; ++y)
            for (int32_t x = 0; x < 7; ++x) SetTexelU8(x, y, other.get(), 0, 0xEE);  // a byte of some pixels
        const std::vector<int32_t> otherBefore = Level(other.get());
        ImagePtr destination8 = MakeGray(7, 7, PixelType::PixelTypeGray8, 77);
        ImagePtr destination16 = MakeGray(7, 7, PixelType::PixelTypeGray16, 77);
        // Each type is tried as the source into both gray destinations and as the destination of
        // both gray sources; every one of these calls must write nothing.
        Equalise(other.get(), destination8.get(), 2);
        Equalise(other.get(), destination16.get(), 2);
        Equalise(gray8.get(), other.get(), 2);
        Equalise(gray16.get(), other.get(), 2);
        for (int32_t v : Level(destination8.get())) EXPECT_EQ(v, 77);
        for (int32_t v : Level(destination16.get())) EXPECT_EQ(v, 77);
        EXPECT_EQ(Level(other.get()), otherBefore);
    }
    // Gray 8-bit and 16-bit do not mix.
    ImagePtr destination16 = MakeGray(7, 7, PixelType::PixelTypeGray16, 77);
    // An 8-bit gray source with a 16-bit destination is refused.
    Equalise(gray8.get(), destination16.get(), 2);
    for (int32_t v : Level(destination16.get())) EXPECT_EQ(v, 77);

    // Each path takes only its own types, whoever picks it: the serial whole-level form sends
    // RGBA 8-bit images to the 8-bit path, and a 16-bit read of an 8-bit level would run past
    // its tiles.
    ImagePtr rgba8(CreateImagePyramid(7, 7, PixelType::PixelTypeRgba8, TapEdgeMode::TapEdgeClamp, false));
    ASSERT_NE(rgba8, nullptr);
    ImagePtr gray16Raw = MakeGray(7, 7, PixelType::PixelTypeGray16Raw, 9);
    Set(gray16Raw.get(), 3, 3, 200);
    struct PathCase {
        const char* what;
        RowEntry path;
        ImagePyramid* source;
        ImagePyramid* destination;
    };
    ImagePtr into8 = MakeGray(7, 7, PixelType::PixelTypeGray8, 77);
    ImagePtr into16 = MakeGray(7, 7, PixelType::PixelTypeGray16, 77);
    // Each case hands a path images of a type it does not handle, so the destination must keep its
    // earlier contents.
    const PathCase paths[] = {
        {"8-bit path, gray 16-bit images", &RankEqualiseRow8, gray16.get(), into16.get()},
        {"8-bit path, raw gray 16-bit images", &RankEqualiseRow8, gray16Raw.get(), into16.get()},
        {"8-bit path, an RGBA 8-bit source", &RankEqualiseRow8, rgba8.get(), into8.get()},
        {"8-bit path, an RGBA 8-bit destination", &RankEqualiseRow8, gray8.get(), rgba8.get()},
        {"16-bit path, gray 8-bit images", &RankEqualiseRow16, gray8.get(), into8.get()},
        {"16-bit path, a gray 8-bit source", &RankEqualiseRow16, gray8.get(), into16.get()},
    };
    for (const PathCase& c : paths) {
        SCOPED_TRACE(c.what);
        const std::vector<int32_t> before = Level(c.destination);
        Equalise(c.source, c.destination, 2, c.path);
        EXPECT_EQ(Level(c.destination), before);
    }

    // In place.
    const std::vector<int32_t> before = Level(gray8.get());
    // gray8 has a bright centre among 9s, so any run would change it; the level staying equal
    // shows an in-place call is refused.
    Equalise(gray8.get(), gray8.get(), 2);
    EXPECT_EQ(Level(gray8.get()), before);

    // Levels missing from either image, null images, an image without storage.
    ImagePtr small = MakeGray(2, 2, PixelType::PixelTypeGray8, 5);
    ImagePtr destination = MakeGray(7, 7, PixelType::PixelTypeGray8, 77);
    RankState state{};
    ClearRankState(&state);
    // Levels past lastLevel and below 0 are refused. In the fourth call the level index is taken
    // from gray8, not from small.
    RankEqualiseRow(gray8.get(), destination.get(), gray8->lastLevel + 1, 0, 2, 0, 7, &state);
    RankEqualiseRow(gray8.get(), destination.get(), -1, 0, 2, 0, 7, &state);
    RankEqualiseRow(gray8.get(), small.get(), small->lastLevel + 1, 0, 2, 0, 7, &state);
    RankEqualiseRow(small.get(), destination.get(), gray8->lastLevel, 0, 2, 0, 7, &state);
    RankEqualiseRow(nullptr, destination.get(), 0, 0, 2, 0, 7, &state);
    RankEqualiseRow(gray8.get(), nullptr, 0, 0, 2, 0, 7, &state);
    ImagePyramid bare{};
    ConstructImagePyramid(&bare);
    bare.pixelType = PixelType::PixelTypeGray8;
    // bare has the right pixel type but no storage, so only the missing storage can make these
    // calls write nothing.
    RankEqualiseRow(&bare, destination.get(), 0, 0, 2, 0, 7, &state);
    RankEqualiseRow(gray8.get(), &bare, 0, 0, 2, 0, 7, &state);
    for (int32_t v : Level(destination.get())) EXPECT_EQ(v, 77);
    EXPECT_EQ(Get(small.get(), 0, 0), 5);
}

// The job's working memory: sizes as stated, a later free harmless after a clear, failures
// left as null blocks.
TEST(RankEqualiser, StateBlocks) {
    RankState state;
    // Filling the state with 0x5C shows that ClearRankState must set every pointer, so that
    // FreeRankState afterwards leaves histogram null.
    std::memset(&state, 0x5C, sizeof(state));
    ClearRankState(&state);
    FreeRankState(&state);
    EXPECT_EQ(state.histogram, nullptr);
    // The arguments are width 640, radius 7 and 2 bytes per pixel; windowSize is 2 x 7 + 1 = 15.
    AllocRankState(&state, 640, 7, 2);
    EXPECT_NE(state.histogram, nullptr);
    EXPECT_EQ(state.windowSize, 15);
    EXPECT_EQ(state.width, 640);
    EXPECT_EQ(state.bytesPerPixel, 2);
    EXPECT_NE(state.windowBuffers[0], nullptr);
    EXPECT_NE(state.windowBuffers[1], nullptr);
    FreeRankState(&state);
    EXPECT_EQ(state.histogram, nullptr);
    EXPECT_EQ(state.windowBuffers[0], nullptr);
    // A second Free after a Free that nulled the blocks must do no harm.
    FreeRankState(&state);
    AllocRankState(&state, 10, 0, 1);
    EXPECT_EQ(state.windowSize, 3);
    FreeRankState(&state);
    // Radius 999 gives 401, which is 2 x 200 + 1, the same upper bound that the rows apply.
    AllocRankState(&state, 10, 999, 1);
    EXPECT_EQ(state.windowSize, 401);
    FreeRankState(&state);
}

}  // namespace
