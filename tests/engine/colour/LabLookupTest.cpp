// The two Lab tables and the tetrahedral lookups through them.
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/colour/ColourMaths.h"
#include "tests/common/CodePrinting.h"

namespace {

struct Node {
    int32_t i0, i1, i2;
};

struct Bytes3 {
    int32_t v0, v1, v2;
};

// Finds a node's three bytes at offset 3*i0 + 48*i1 + 768*i2: three bytes per node, 16 nodes per
// i1 step (48 = 16*3) and 256 per i2 step (768 = 16*48). For example, node (1, 2, 3) starts at 3 +
// 96 + 2304 = 2403. The bytes are widened to int32_t so they compare directly with the int
// expectations.
Bytes3 NodeBytes(const uint8_t* table, Node n) {
    const uint8_t* p = table + 3 * n.i0 + 48 * n.i1 + 768 * n.i2;
    return {p[0], p[1], p[2]};
}

// Checks each channel with its own EXPECT_EQ, so a failure reports which of the three channels
// differs.
void ExpectTriple(const LutTriple& got, int32_t v0, int32_t v1, int32_t v2) {
    EXPECT_EQ(got.v[0], v0);
    EXPECT_EQ(got.v[1], v1);
    EXPECT_EQ(got.v[2], v2);
}

// ---- The tables' held rows.

TEST(LabTables, StoredWithTheirPadding) {
    // Each table must be exactly 16^3 nodes of three bytes (12288) plus 819 padding bytes. The
    // loop then requires every byte from LabTableBytes up to LabTableStoredBytes to be zero in
    // both tables.
    EXPECT_EQ(sizeof(RgbToLabTable), 16u * 16 * 16 * 3 + 819);
    EXPECT_EQ(sizeof(LabToRgbTable), 16u * 16 * 16 * 3 + 819);
    for (int32_t i = LabTableBytes; i < LabTableStoredBytes; ++i) {
        EXPECT_EQ(RgbToLabTable[i], 0) << i;
        EXPECT_EQ(LabToRgbTable[i], 0) << i;
    }
}

TEST(LabTables, RgbToLabGreyAxis) {
    // The first byte expected at each grey node (i, i, i), which is the 8-bit input 17*i. The
    // other two bytes must be 128 at every grey node.
    const int32_t levels[16] = {0, 17, 48, 72, 93, 112, 130, 147, 163, 177, 191, 204, 218, 230, 243, 255};
    for (int32_t i = 0; i < 16; ++i) {
        const Bytes3 lab = NodeBytes(RgbToLabTable, {i, i, i});
        EXPECT_EQ(lab.v0, levels[i]) << i;
        EXPECT_EQ(lab.v1, 128) << i;
        EXPECT_EQ(lab.v2, 128) << i;
    }
}

// A node given by its three 0..15 indices and the three bytes expected there.
struct NodeRow {
    Node node;  // indices (value / 17)
    Bytes3 bytes;
};

// All eight corners of the RgbToLab cube, with each index at 0 or 15.
TEST(LabTables, RgbToLabCorners) {
    const NodeRow rows[] = {
        {{0, 0, 0}, {0, 128, 128}},       {{15, 15, 15}, {255, 128, 128}}, {{15, 0, 0}, {144, 208, 208}},
        {{0, 15, 0}, {214, 51, 207}},     {{0, 0, 15}, {104, 158, 33}},    {{15, 15, 0}, {243, 119, 222}},
        {{0, 15, 15}, {228, 75, 111}},    {{15, 0, 15}, {170, 204, 77}},
    };
    for (const NodeRow& row : rows) {
        const Bytes3 lab = NodeBytes(RgbToLabTable, row.node);
        SCOPED_TRACE(testing::Message() << row.node.i0 << ", " << row.node.i1 << ", " << row.node.i2);
        EXPECT_EQ(lab.v0, row.bytes.v0);
        EXPECT_EQ(lab.v1, row.bytes.v1);
        EXPECT_EQ(lab.v2, row.bytes.v2);
    }
}

// The LabToRgb table is indexed by the three input bytes, so these corners and mid-cube nodes read
// stored output bytes. Many of them sit at 0 or 255.
TEST(LabTables, LabToRgbHeldNodes) {
    const NodeRow rows[] = {
        {{0, 0, 0}, {0, 0, 181}},        {{15, 15, 15}, {255, 7, 7}},     {{15, 0, 0}, {0, 255, 255}},
        {{0, 15, 0}, {28, 0, 182}},      {{0, 0, 15}, {0, 0, 0}},         {{15, 15, 0}, {255, 0, 255}},
        {{0, 15, 15}, {96, 0, 14}},      {{15, 0, 15}, {0, 255, 0}},      {{8, 8, 8}, {125, 104, 95}},
        {{8, 7, 7}, {86, 113, 123}},     {{15, 8, 8}, {255, 249, 237}},   {{15, 7, 7}, {225, 255, 255}},
    };
    for (const NodeRow& row : rows) {
        const Bytes3 rgb = NodeBytes(LabToRgbTable, row.node);
        SCOPED_TRACE(testing::Message() << row.node.i0 << ", " << row.node.i1 << ", " << row.node.i2);
        EXPECT_EQ(rgb.v0, row.bytes.v0);
        EXPECT_EQ(rgb.v1, row.bytes.v1);
        EXPECT_EQ(rgb.v2, row.bytes.v2);
    }
}

// ---- The lookups.

// On a node the 8-bit lookup returns the node's bytes exactly, in both tables.
TEST(LabLookup, NodesComeBackExactlyAtThe8BitScale) {
    // i0 varies fastest, matching the table's byte order. ASSERT_TRUE stops at the first
    // mismatching node instead of reporting up to 4096 failures.
    for (int32_t i2 = 0; i2 < 16; ++i2) {
        for (int32_t i1 = 0; i1 < 16; ++i1) {
            for (int32_t i0 = 0; i0 < 16; ++i0) {
                const Bytes3 lab = NodeBytes(RgbToLabTable, {i0, i1, i2});
                const Bytes3 rgb = NodeBytes(LabToRgbTable, {i0, i1, i2});
                // 17*i lands exactly on node i, with a zero fraction on every axis.
                const LutTriple toLab = RgbToLab(17 * i0, 17 * i1, 17 * i2, LabScale::LabScale8);
                const LutTriple toRgb = LabToRgb(17 * i0, 17 * i1, 17 * i2, LabScale::LabScale8);
                ASSERT_TRUE(toLab.v[0] == lab.v0 && toLab.v[1] == lab.v1 && toLab.v[2] == lab.v2)
                    << i0 << ", " << i1 << ", " << i2;
                ASSERT_TRUE(toRgb.v[0] == rgb.v0 && toRgb.v[1] == rgb.v1 && toRgb.v[2] == rgb.v2)
                    << i0 << ", " << i1 << ", " << i2;
            }
        }
    }
}

// Between nodes, for every order of the three fractions (and ties): the tetrahedron walks from
// the cell's first corner along the axis of the largest fraction first. Expected values come
// from a separate implementation of the lookup over the committed tables.
TEST(LabLookup, InterpolatesInsideTheCell) {
    struct Row {
        int32_t in[3];
        LabScale scale;
        Bytes3 lab, rgb;  // RgbToLab(in), LabToRgb(in)
    };
    // The commented fractions are each input's remainder modulo 17. For example, 18 = 17 + 1, 90 =
    // 5*17 + 5 and 160 = 9*17 + 7, so the first row has fractions 1, 5 and 7. The six permutations
    // cover every ordering of three distinct fractions.
    const Row rows[] = {
        {{18, 90, 160}, LabScale::LabScale8, {109, 117, 84}, {0, 27, 0}},        // fractions 1, 5, 7
        {{160, 90, 18}, LabScale::LabScale8, {138, 153, 180}, {0, 159, 255}},    // 7, 5, 1
        {{90, 18, 160}, LabScale::LabScale8, {84, 177, 69}, {0, 94, 12}},        // 5, 1, 7
        {{90, 160, 18}, LabScale::LabScale8, {162, 88, 183}, {2, 48, 255}},      // 5, 7, 1
        {{18, 160, 90}, LabScale::LabScale8, {156, 71, 147}, {25, 1, 58}},       // 1, 7, 5
        {{160, 18, 90}, LabScale::LabScale8, {111, 187, 126}, {0, 183, 210}},    // 7, 1, 5
        {{100, 100, 60}, LabScale::LabScale8, {125, 123, 150}, {0, 88, 197}},    // 15, 15, 9
        {{255, 128, 0}, LabScale::LabScale8, {188, 167, 201}, {14, 254, 255}},   // top of the red axis
        {{1000, 20000, 32000}, LabScale::LabScale15, {21173, 13401, 9897}, {6074, 0, 0}},
        {{32000, 16384, 5000}, LabScale::LabScale15, {23982, 21421, 24528}, {15817, 31988, 32760}},
        {{32768, 0, 16384}, LabScale::LabScale15, {19977, 26914, 16893}, {0, 32760, 31025}},
        {{12345, 23456, 30000}, LabScale::LabScale15, {24171, 13689, 12548}, {18715, 877, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.in[0] << ", " << row.in[1] << ", " << row.in[2]);
        ExpectTriple(RgbToLab(row.in[0], row.in[1], row.in[2], row.scale), row.lab.v0, row.lab.v1, row.lab.v2);
        ExpectTriple(LabToRgb(row.in[0], row.in[1], row.in[2], row.scale), row.rgb.v0, row.rgb.v1, row.rgb.v2);
    }
}

TEST(LabLookup, FifteenBitScale) {
    // 32768 falls into cell 14 with fraction 2184: node 15 with the whole weight, times 2184 / 17.
    ExpectTriple(RgbToLab(32768, 32768, 32768, LabScale::LabScale15), 32760, 16444, 16444);
    // Black's Lab bytes (0, 128, 128) scale to 128 * 2184 / 17 = 279552 / 17, which truncates to
    // 16444.
    ExpectTriple(RgbToLab(0, 0, 0, LabScale::LabScale15), 0, 16444, 16444);
    // Every corner of the cube: the corner node's bytes times 2184 / 17.
    for (int32_t corner = 0; corner < 8; ++corner) {
        // Bit 0 of corner picks i0, bit 1 picks i1 and bit 2 picks i2. Each index is 0 or 15.
        const Node n = {corner & 1 ? 15 : 0, corner & 2 ? 15 : 0, corner & 4 ? 15 : 0};
        const Bytes3 lab = NodeBytes(RgbToLabTable, n);
        const Bytes3 rgb = NodeBytes(LabToRgbTable, n);
        // A node index of 15 maps to 32768, the top of the 15-bit scale.
        const int32_t in[3] = {n.i0 ? 32768 : 0, n.i1 ? 32768 : 0, n.i2 ? 32768 : 0};
        SCOPED_TRACE(corner);
        // Integer division truncates, so the expected values round down the same way the lookup's
        // result must.
        ExpectTriple(RgbToLab(in[0], in[1], in[2], LabScale::LabScale15), lab.v0 * 2184 / 17, lab.v1 * 2184 / 17,
                     lab.v2 * 2184 / 17);
        ExpectTriple(LabToRgb(in[0], in[1], in[2], LabScale::LabScale15), rgb.v0 * 2184 / 17, rgb.v1 * 2184 / 17,
                     rgb.v2 * 2184 / 17);
    }
    // The step is the float nearest 32768 * 17 / 255, just above it.
    EXPECT_GT(static_cast<double>(LabStep15), 32768.0 * 17 / 255);
    // 32768 * 17 / 255 is 2184.533..., and the stored float step may exceed it by less than
    // 0.0003.
    EXPECT_LT(static_cast<double>(LabStep15) - 32768.0 * 17 / 255, 0.0003);
}

TEST(LabLookup, GreyFromTheGreyAxisAlone) {
    // 128 = 7 * 17 + 9: (8 * 147 + 9 * 163) / 17.
    ExpectTriple(RgbToLab(128, 128, 128, LabScale::LabScale8), 155, 128, 128);
    // 200 = 11*17 + 13 lies between grey nodes 11 (204) and 12 (218). (4*204 + 13*218) / 17 = 3650
    // / 17 = 214.7, which truncates to 214.
    ExpectTriple(RgbToLab(200, 200, 200, LabScale::LabScale8), 214, 128, 128);
}

// Going through both tables does not return the input grey. These rows pin the drift, for example
// black comes back as (7, 0, 7).
TEST(LabLookup, GreyRoundTripsAtThe8BitScale) {
    struct Row {
        int32_t grey;
        Bytes3 back;
    };
    const Row rows[] = {
        {0, {7, 0, 7}}, {128, {127, 127, 128}}, {200, {197, 198, 198}}, {255, {240, 251, 245}},
    };
    for (const Row& row : rows) {
        const LutTriple lab = RgbToLab(row.grey, row.grey, row.grey, LabScale::LabScale8);
        ExpectTriple(LabToRgb(lab.v[0], lab.v[1], lab.v[2], LabScale::LabScale8), row.back.v0, row.back.v1, row.back.v2);
    }
}

// Inputs outside the scale give the clamped input's result and read nothing outside the table.
TEST(LabLookup, InputsClampedToTheScale) {
    struct Row {
        int32_t in;
        int32_t clamped;
        LabScale scale;
    };
    const Row rows[] = {
        {-1, 0, LabScale::LabScale8},          {256, 255, LabScale::LabScale8},
        {40000, 255, LabScale::LabScale8},     {INT32_MIN, 0, LabScale::LabScale8},
        {INT32_MAX, 255, LabScale::LabScale8}, {-1, 0, LabScale::LabScale15},
        {32769, 32768, LabScale::LabScale15},  {40000, 32768, LabScale::LabScale15},
        {INT32_MIN, 0, LabScale::LabScale15},  {INT32_MAX, 32768, LabScale::LabScale15},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.in << " at scale " << row.scale);
        // An in-range value for the two other axes, so only the axis under test is out of the
        // scale.
        const int32_t mid = row.scale == LabScale::LabScale15 ? 12345 : 100;
        for (int32_t axis = 0; axis < 3; ++axis) {
            int32_t in[3] = {mid, mid, mid};
            int32_t clamped[3] = {mid, mid, mid};
            in[axis] = row.in;
            clamped[axis] = row.clamped;
            // The expected result is computed from the clamped input rather than written out. This
            // ties the test to clamping alone, not to any particular table value.
            const LutTriple wantLab = RgbToLab(clamped[0], clamped[1], clamped[2], row.scale);
            const LutTriple wantRgb = LabToRgb(clamped[0], clamped[1], clamped[2], row.scale);
            ExpectTriple(RgbToLab(in[0], in[1], in[2], row.scale), wantLab.v[0], wantLab.v[1], wantLab.v[2]);
            ExpectTriple(LabToRgb(in[0], in[1], in[2], row.scale), wantRgb.v[0], wantRgb.v[1], wantRgb.v[2]);
        }
        // All three axes are out of range at once, including INT32_MIN and INT32_MAX, and the
        // result must still equal the clamped input's.
        const LutTriple all = RgbToLab(row.in, row.in, row.in, row.scale);
        const LutTriple want = RgbToLab(row.clamped, row.clamped, row.clamped, row.scale);
        ExpectTriple(all, want.v[0], want.v[1], want.v[2]);
    }
}

}  // namespace
