// Matrices: construction and layout, products with shared outputs, the entries the 3x3 and
// float routines must leave alone, and the inverses: what they accept, what a refusal
// leaves behind, and identities that catch a wrong cofactor without restating the formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "mathlib/Matrices.h"
#include "tests/mathlib/FloatBits.h"

namespace {

// Fills outputs before a call so entries a routine must leave alone can be checked bit for bit;
// -777.25 is exact in both double and float, so the two sentinels have the same value.
constexpr double Sentinel = -777.25;
constexpr float SentinelF = -777.25f;
// Matrices are row-major, entry 4r + c: 3, 7 and 11 are the fourth column of rows 0 to 2, and 12
// to 15 the fourth row, the 16 - 9 = 7 entries outside the 3x3 part.
constexpr int Outside3[7] = {3, 7, 11, 12, 13, 14, 15};  // entries outside the 3x3 part

// Entries go in row-major order; m{} starts at zero, so a list shorter than 16 leaves the rest 0.
Matrix4 Rows(std::initializer_list<double> values) {
    Matrix4 m{};
    int k = 0;
    for (double v : values) m.m[k++] = v;
    return m;
}

// Every entry is written, so the uninitialized start never shows.
Matrix4 Filled(double v) {
    Matrix4 m;
    for (double& e : m.m) e = v;
    return m;
}

Matrix4F FilledF(float v) {
    Matrix4F m;
    for (float& e : m.m) e = v;
    return m;
}

Matrix4 Identity() {
    Matrix4 m;
    SetIdentity4(&m);
    return m;
}

// A tolerance of 0.0 makes this exact equality per entry (with 0.0 and -0.0 equal), which most
// constructions and products here use.
void ExpectMatrixNear(const Matrix4& actual, const Matrix4& expected, double tolerance) {
    for (int k = 0; k < 16; ++k) EXPECT_NEAR(actual.m[k], expected.m[k], tolerance) << "entry " << k;
}

// Checks that the seven entries outside the 3x3 part still hold the sentinel.
void ExpectOutsideUntouched(const Matrix4& m) {
    for (int k : Outside3) EXPECT_TRUE(SameBits(m.m[k], Sentinel)) << "entry " << k;
}

void ExpectOutsideUntouched(const Matrix4F& m) {
    for (int k : Outside3) EXPECT_TRUE(SameBits(m.m[k], SentinelF)) << "entry " << k;
}

// A rotation by 0.7 about the axis (1, 2, 2)/3, built from Rodrigues' formula.
Matrix4 Rotation() {
    // The axis (1, 2, 2)/3 has length 1 (1 + 4 + 4 = 9, over 9), so the result is a proper
    // rotation: determinant 1 and its transpose its inverse, both used below.
    const double x = 1.0 / 3.0, y = 2.0 / 3.0, z = 2.0 / 3.0, c = std::cos(0.7), s = std::sin(0.7), t = 1.0 - c;
    return Rows({t * x * x + c, t * x * y - s * z, t * x * z + s * y, 0.0,   //
                 t * x * y + s * z, t * y * y + c, t * y * z - s * x, 0.0,   //
                 t * x * z - s * y, t * y * z + s * x, t * z * z + c, 0.0,   //
                 0.0, 0.0, 0.0, 1.0});
}

// Its top-left 3x3 part, rows 2 -1 0 / 1 4 2 / 0 3 5, has determinant 2(20 - 6) + 1(5 - 0) = 33,
// the Det3Of4 value below.
const Matrix4 General = Rows({2, -1, 0, 3, 1, 4, 2, -2, 0, 3, 5, 1, -1, 2, 1, 6});  // det 276

TEST(Matrices, Construction) {
    Matrix4 m = Filled(Sentinel);
    // Scale writes all 16 entries over the sentinel fill, zeros and m[15] = 1 included.
    MakeScale4(2.0, 3.0, 4.0, &m);
    ExpectMatrixNear(m, Rows({2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1}), 0.0);
    // The translation sits in the fourth column, entries 3, 7 and 11, which GetTranslation4 reads
    // back.
    MakeTranslation4(5.0, -6.0, 7.0, &m);
    ExpectMatrixNear(m, Rows({1, 0, 0, 5, 0, 1, 0, -6, 0, 0, 1, 7, 0, 0, 0, 1}), 0.0);
    const Vec3 t = GetTranslation4(&m);
    EXPECT_EQ(t.x, 5.0);
    EXPECT_EQ(t.y, -6.0);
    EXPECT_EQ(t.z, 7.0);
    // The axes become columns, the origin column 3.
    MakeFrame4(Vec3{10, 11, 12}, Vec3{1, 2, 3}, Vec3{4, 5, 6}, Vec3{7, 8, 9}, &m);
    ExpectMatrixNear(m, Rows({1, 4, 7, 10, 2, 5, 8, 11, 3, 6, 9, 12, 0, 0, 0, 1}), 0.0);
    Matrix4 copy = Filled(Sentinel);
    CopyMatrix4(&copy, &m);
    ExpectMatrixNear(copy, m, 0.0);
    TransformRecord rec;
    for (double& v : rec.values) v = Sentinel;
    rec.matrix = Filled(Sentinel);
    // The sentinel fill of both fields shows that InitTransformRecord writes all seven values and
    // the whole matrix.
    InitTransformRecord(&rec);
    const double values[7] = {0, 0, 0, 1, 0, 0, 0};
    for (int k = 0; k < 7; ++k) EXPECT_EQ(rec.values[k], values[k]);
    ExpectMatrixNear(rec.matrix, Identity(), 0.0);
}

TEST(Matrices, OrientedMatrixFromVectorFlipsTheThirdColumnForANegativeDeterminant) {
    struct Case {
        double a, b, c, det;
        Matrix4 expected;
    };
    // With (a, b, c) = (1, 2, 3) the expected columns are (a, b, c), (b, -a, c) and (a, c, -b),
    // determinant 28; with (1, -2, 0.5) that third column (1, 0.5, 2) would give -11.25, so it is
    // negated to (-1, -0.5, -2) and the determinant is 11.25.
    const Case cases[] = {
        {1, 2, 3, 28, Rows({1, 2, 1, 0, 2, -1, 3, 0, 3, 3, -2, 0, 0, 0, 0, 0})},
        {1, -2, 0.5, 11.25, Rows({1, -2, -1, 0, -2, -1, -0.5, 0, 0.5, 0.5, -2, 0, 0, 0, 0, 0})},
    };
    for (const Case& c : cases) {
        Matrix4 m = Filled(Sentinel);
        OrientedMatrixFromVector(c.a, c.b, c.c, &m);
        ExpectMatrixNear(m, c.expected, 0.0);  // entry 15 is 0
        double det = 0.0;
        // Det3Of4 returns the determinant and also writes it through the pointer.
        EXPECT_EQ(Det3Of4(&m, &det), c.det);
        EXPECT_EQ(det, c.det);
    }
}

TEST(Matrices, ProductsAndSharedOutputs) {
    const Matrix4 A = General, B = Rotation();
    const Matrix4 I = Identity();
    Matrix4 product;
    MultiplyMatrix4(&A, &I, &product);
    ExpectMatrixNear(product, A, 0.0);
    MultiplyMatrix4(&A, &B, &product);
    Matrix4 shared = B;
    // The output may be the second operand itself; the result must match the separate product
    // exactly.
    MultiplyMatrix4(&A, &shared, &shared);
    ExpectMatrixNear(shared, product, 0.0);
    // Row by column, not column by row: A (translation) applies the translation to A's origin.
    Matrix4 T;
    MakeTranslation4(1.0, 2.0, 3.0, &T);
    MultiplyMatrix4(&A, &T, &product);
    // Row 0 of A dotted with column 3 of T, (1, 2, 3, 1): 2 - 2 + 0 + 3 = 3.
    EXPECT_EQ(product.m[3], A.m[0] * 1 + A.m[1] * 2 + A.m[2] * 3 + A.m[3]);

    Matrix4 out3 = Filled(Sentinel);
    // The 3x3 product writes only the nine entries 0 to 2, 4 to 6 and 8 to 10.
    MultiplyMatrix3(&A, &B, &out3);
    ExpectOutsideUntouched(out3);
    Matrix4 aliased = A;
    // With the output as the first operand, the nine entries match the separate product and the
    // other seven keep A's values.
    MultiplyMatrix3(&aliased, &B, &aliased);
    for (int k : {0, 1, 2, 4, 5, 6, 8, 9, 10}) EXPECT_EQ(aliased.m[k], out3.m[k]) << k;
    for (int k : Outside3) EXPECT_EQ(aliased.m[k], A.m[k]) << k;
    // The rotation's 3x3 part times its transpose is the identity.
    Matrix4 Bt = B;
    // Bt is B with its 3x3 part transposed.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) Bt.m[4 * r + c] = B.m[4 * c + r];
    MultiplyMatrix3(&B, &Bt, &out3);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(out3.m[4 * r + c], r == c ? 1.0 : 0.0, 1e-15);

    Matrix4F Af = FilledF(SentinelF), Bf = FilledF(SentinelF), outF = FilledF(SentinelF);
    for (int k : {0, 1, 2, 4, 5, 6, 8, 9, 10}) {
        Af.m[k] = static_cast<float>(A.m[k]);
        // Entry k of Bf holds k, so its columns are easy to read: column 0 is (0, 4, 8), column 2
        // is (2, 6, 10).
        Bf.m[k] = static_cast<float>(k);
    }
    MultiplyMatrix3F(&Af, &Bf, &outF);
    ExpectOutsideUntouched(outF);
    // Row 0 of Af, (2, -1, 0), dotted with (0, 4, 8) gives -4; the next line dots row 1, (1, 4,
    // 2), with (2, 6, 10) for 46.
    EXPECT_EQ(outF.m[0], 2.0f * 0 - 1.0f * 4 + 0.0f * 8);
    EXPECT_EQ(outF.m[6], 1.0f * 2 + 4.0f * 6 + 2.0f * 10);
    // In place over the first operand, the float form must give the same bits in all 16 entries,
    // the sentinels outside included.
    MultiplyMatrix3F(&Af, &Bf, &Af);
    for (int k = 0; k < 16; ++k) EXPECT_TRUE(SameBits(Af.m[k], outF.m[k])) << k;
}

TEST(Matrices, PointsAndVectors) {
    const Matrix4 M = General;
    const Vec3 p{0.5, -2.0, 3.0};
    // Row by row with w = 1: x = 1 + 2 + 0 + 3 = 6, y = 0.5 - 8 + 6 - 2 = -3.5, z = 0 - 6 + 15 + 1
    // = 10.
    const Vec3 point = TransformPoint3(&M, p.x, p.y, p.z);
    EXPECT_EQ(point.x, 2 * 0.5 + 2.0 + 0.0 + 3.0);
    EXPECT_EQ(point.y, 0.5 - 8.0 + 6.0 - 2.0);
    EXPECT_EQ(point.z, -6.0 + 15.0 + 1.0);
    // The same result with the point first and the matrix last.
    const Vec3 pointXYZ = TransformPointXYZ(p.x, p.y, p.z, &M);
    EXPECT_EQ(pointXYZ.x, point.x);
    EXPECT_EQ(pointXYZ.z, point.z);
    double four[4];
    TransformPoint4(&M, &p, four);
    EXPECT_EQ(four[0], point.x);
    EXPECT_EQ(four[2], point.z);
    // The fourth row gives w = -0.5 - 4 + 3 + 6 = 4.5, and the x, y and z above are not divided by
    // it.
    EXPECT_EQ(four[3], -0.5 - 4.0 + 3.0 + 6.0);
    const Vec3 vector = TransformVector3XYZ(&M, p.x, p.y, p.z);
    // A vector skips the fourth column, so x is 6 - 3 = 3.
    EXPECT_EQ(vector.x, point.x - 3.0);  // no translation
    Vec3 out;
    TransformVector3(&M, &p, &out);
    EXPECT_EQ(out.y, vector.y);
    // The transpose of a rotation undoes it, also with the output in place of the input.
    const Matrix4 R = Rotation();
    Vec3 v{0.3, -1.2, 2.5};
    TransformVector3(&R, &v, &v);
    // Makes sure the rotation moved the vector, so getting it back below shows something.
    EXPECT_GT(std::fabs(v.x - 0.3), 0.1);
    // Input and output are the same vector here too.
    TransposeTransform3(&v, &R, &v);
    EXPECT_NEAR(v.x, 0.3, 1e-15);
    EXPECT_NEAR(v.y, -1.2, 1e-15);
    EXPECT_NEAR(v.z, 2.5, 1e-15);
    const Vec3 turned = TransformVector3XYZ(&R, 1.0, 0.0, 0.0);
    const Vec3 back = TransposeTransformXYZ(turned.x, turned.y, turned.z, &R);
    EXPECT_NEAR(back.x, 1.0, 1e-15);
    EXPECT_NEAR(back.y, 0.0, 1e-15);
    Matrix4F Rf;
    for (int k = 0; k < 16; ++k) Rf.m[k] = static_cast<float>(R.m[k]);
    const Vec3F tf{static_cast<float>(turned.x), static_cast<float>(turned.y), static_cast<float>(turned.z)};
    Vec3F backF;
    // The float form, from float copies of R and the turned vector, gets back (1, 0, 0) to float
    // precision.
    TransposeTransformF(&tf, &Rf, &backF);
    EXPECT_NEAR(backF.x, 1.0f, 1e-6f);
    EXPECT_NEAR(backF.z, 0.0f, 1e-6f);
}

TEST(Matrices, Determinants) {
    // ad - bc = 3 * 5 - 2 * 4 = 7.
    EXPECT_EQ(Det2(3, 2, 4, 5), 7.0);
    // 2(6 - 2) - 0 + 1(1 - 3) = 6.
    EXPECT_EQ(Det3Values(2, 0, 1, 1, 3, 2, 1, 1, 2), 6.0);  // rows 2 0 1 / 1 3 2 / 1 1 2
    EXPECT_EQ(Det4(&General), 276.0);
    double det = 0.0;
    EXPECT_EQ(Det3Of4(&General, &det), 33.0);
    EXPECT_EQ(det, 33.0);
    Matrix4F f = FilledF(SentinelF);
    for (int k : {0, 1, 2, 4, 5, 6, 8, 9, 10}) f.m[k] = static_cast<float>(General.m[k]);
    // The float form reads only the nine entries, whatever the sentinels hold elsewhere.
    EXPECT_EQ(Det3F(&f), 33.0f);
    const Matrix4 R = Rotation();
    EXPECT_NEAR(Det4(&R), 1.0, 1e-15);
}

TEST(Matrices, AdjugateTimesTheMatrixIsTheDeterminant) {
    Matrix4 adjugate, product;
    Adjugate4(&General, &adjugate);
    // Every entry is an integer computed exactly, so exact comparison is used.
    ExpectMatrixNear(adjugate, Rows({98, 50, -14, -30, -17, 73, -37, 39, 6, -42, 78, -30, 21, -9, -3, 33}), 0.0);
    MultiplyMatrix4(&adjugate, &General, &product);
    Matrix4 expected = Filled(0.0);
    for (int k : {0, 5, 10, 15}) expected.m[k] = 276.0;
    // adj(M) M = det(M) I: 276 on the diagonal and 0 elsewhere, exactly, since all the arithmetic
    // stays in integers.
    ExpectMatrixNear(product, expected, 0.0);
    Matrix4 shared = General;
    // In place the adjugate must equal the separate result, so no cofactor may be computed from an
    // entry already overwritten.
    Adjugate4(&shared, &shared);
    ExpectMatrixNear(shared, adjugate, 0.0);
}

TEST(InvertMatrix4, InvertsAffineAndSmallScaleMatrices) {
    struct Case {
        Matrix4 M, inverse;
    };
    // The first case is scale (2, 3, 4) with translation (1, 2, 3): the inverse scales by (1/2,
    // 1/3, 1/4) and translates by -(1/2, 2/3, 3/4).
    const Case cases[] = {
        {Rows({2, 0, 0, 1, 0, 3, 0, 2, 0, 0, 4, 3, 0, 0, 0, 1}),
         Rows({0.5, 0, 0, -0.5, 0, 1.0 / 3.0, 0, -2.0 / 3.0, 0, 0, 0.25, -0.75, 0, 0, 0, 1})},
        // det 1e-9: refused by an absolute threshold of 1e-8, although it is perfectly shaped.
        {Rows({0.001, 0, 0, 0, 0, 0.001, 0, 0, 0, 0, 0.001, 0, 0, 0, 0, 1}),
         Rows({1000, 0, 0, 0, 0, 1000, 0, 0, 0, 0, 1000, 0, 0, 0, 0, 1})},
    };
    for (const Case& c : cases) {
        Matrix4 out = Filled(Sentinel);
        EXPECT_TRUE(InvertMatrix4(&c.M, &out));
        ExpectMatrixNear(out, c.inverse, 1e-12);
    }
    Matrix4 inverse, product;
    // ASSERT, as the following lines multiply by the inverse.
    ASSERT_TRUE(InvertMatrix4(&General, &inverse));
    MultiplyMatrix4(&inverse, &General, &product);
    ExpectMatrixNear(product, Identity(), 1e-15);
    Matrix4 shared = General;
    // Inverting in place must give the same bits as inverting into a separate matrix.
    ASSERT_TRUE(InvertMatrix4(&shared, &shared));
    ExpectMatrixNear(shared, inverse, 0.0);
}

TEST(InvertMatrix4, ASingularMatrixIsReportedAndLeavesItsAdjugate) {
    const Matrix4 singular = Rows({1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 0, 1, 5, 5, 5, 5});
    Matrix4 out = Filled(Sentinel);
    // Row 1 is twice row 0, so the determinant is 0; the call reports false and leaves the
    // adjugate in the output, not the sentinels.
    EXPECT_FALSE(InvertMatrix4(&singular, &out));
    ExpectMatrixNear(out, Rows({20, -10, 0, 0, -20, 10, 0, 0, -20, 10, 0, 0, 20, -10, 0, 0}), 0.0);
    // Unit rows, two of them almost parallel: nearly singular for its scale.
    const Matrix4 flat = Rows({1, 0, 0, 0, 1, 1e-9, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    // flat has determinant 1e-9, the same as the scaled matrix accepted above, yet it is refused:
    // the refusal does not rest on the determinant alone.
    EXPECT_FALSE(InvertMatrix4(&flat, &out));
    const Matrix4 zero = Filled(0.0);
    EXPECT_FALSE(InvertMatrix4(&zero, &out));
    Matrix4 nan = Identity();
    nan.m[5] = std::numeric_limits<double>::quiet_NaN();
    // A NaN entry is refused as well.
    EXPECT_FALSE(InvertMatrix4(&nan, &out));
}

// The 3x3 inverses accept determinants of either sign, and leave the entries outside the
// 3x3 part alone.
TEST(InvertMatrix3, InvertsEitherSignAndWritesOnlyTheNineEntries) {
    // The 3x3 part diag(2, -3, 4) has determinant -24; the 9s outside it are ignored and the
    // inverse is diag(1/2, -1/3, 1/4).
    const Matrix4 reflection = Rows({2, 0, 0, 9, 0, -3, 0, 9, 0, 0, 4, 9, 9, 9, 9, 9});
    Matrix4 out = Filled(Sentinel);
    EXPECT_TRUE(InvertMatrix3(&reflection, &out));
    const double expected[9] = {0.5, 0, 0, 0, -1.0 / 3.0, 0, 0, 0, 0.25};
    const int part[9] = {0, 1, 2, 4, 5, 6, 8, 9, 10};
    for (int k = 0; k < 9; ++k) EXPECT_DOUBLE_EQ(out.m[part[k]], expected[k]) << part[k];
    ExpectOutsideUntouched(out);

    Matrix4 general = General, product;
    ASSERT_TRUE(InvertMatrix3(&general, &out));
    MultiplyMatrix3(&out, &general, &product);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(product.m[4 * r + c], r == c ? 1.0 : 0.0, 1e-15);
    // In place, the nine entries match the separate inverse.
    ASSERT_TRUE(InvertMatrix3(&general, &general));
    for (int k : part) EXPECT_EQ(general.m[k], out.m[k]);

    Matrix4F f = FilledF(SentinelF), outF = FilledF(SentinelF);
    // Indices 0, 5 and 10 are the diagonal, so the 3x3 part is 0.03 times the identity, with
    // determinant 0.03^3.
    for (int k : part) f.m[k] = k % 5 == 0 ? 0.03f : 0.0f;  // det 2.7e-5: small, and perfectly shaped
    EXPECT_TRUE(InvertMatrix3F(&f, &outF));
    // The entry is the 2x2 cofactor 0.03 * 0.03 over the determinant, computed in float in that
    // order, bit for bit.
    EXPECT_TRUE(SameBits(outF.m[0], 0.03f * 0.03f / (0.03f * 0.03f * 0.03f)));
    EXPECT_NEAR(outF.m[5], 33.333332f, 1e-4f);
    EXPECT_EQ(outF.m[1], 0.0f);
    ExpectOutsideUntouched(outF);
    // A negative diagonal entry makes the determinant negative, which the float form accepts too.
    f.m[5] = -0.03f;
    EXPECT_TRUE(InvertMatrix3F(&f, &outF));
    EXPECT_NEAR(outF.m[5], -33.333332f, 1e-4f);
}

TEST(InvertMatrix3, SingularMatricesAreRefusedWithNothingWritten) {
    const Matrix4 singular = Rows({1, 2, 3, 0, 2, 4, 6, 0, 1, 0, 1, 0, 0, 0, 0, 1});
    // Unit rows, two of them almost parallel: det 1e-5, refused by the float form.
    const Matrix4 nearlyF = Rows({1, 0, 0, 0, 1, 1e-5, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    Matrix4 out = Filled(Sentinel);
    EXPECT_FALSE(InvertMatrix3(&singular, &out));
    const Matrix4 zero = Filled(0.0);
    EXPECT_FALSE(InvertMatrix3(&zero, &out));
    // Neither refusal wrote any of the 16 entries, unlike InvertMatrix4, which leaves the
    // adjugate.
    for (double v : out.m) EXPECT_TRUE(SameBits(v, Sentinel));
    // The double form accepts det 1e-5, so out is overwritten from here on.
    EXPECT_TRUE(InvertMatrix3(&nearlyF, &out));  // the double form inverts it
    for (const Matrix4* M : {&singular, &nearlyF}) {
        Matrix4F f, outF = FilledF(SentinelF);
        for (int k = 0; k < 16; ++k) f.m[k] = static_cast<float>(M->m[k]);
        // The float form refuses both matrices and writes nothing.
        EXPECT_FALSE(InvertMatrix3F(&f, &outF));
        for (float v : outF.m) EXPECT_TRUE(SameBits(v, SentinelF));
    }
}

TEST(SolveMatrix3, SolvesEitherSignAndMarksASingularMatrix) {
    struct Case {
        Matrix4 M;
        Vec3 expected;
        double entry15;
    };
    // Solving for (1, 1, 1) with diag(2, -3, 4) gives (1/2, -1/3, 1/4); the third matrix has row 1
    // twice row 0, so the solution comes back zero and entry 15 is set to -1.
    const Case cases[] = {
        {Rows({2, 0, 0, 0, 0, -3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 5}), {0.5, -1.0 / 3.0, 0.25}, 5.0},
        {Rows({2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 5}), {0.5, 1.0 / 3.0, 0.25}, 5.0},
        {Rows({1, 2, 3, 0, 2, 4, 6, 0, 1, 0, 1, 0, 0, 0, 0, 5}), {0.0, 0.0, 0.0}, -1.0},
    };
    for (const Case& c : cases) {
        Matrix4 M = c.M;
        const Vec3 x = SolveMatrix3(1.0, 1.0, 1.0, &M);
        EXPECT_DOUBLE_EQ(x.x, c.expected.x);
        EXPECT_DOUBLE_EQ(x.y, c.expected.y);
        EXPECT_DOUBLE_EQ(x.z, c.expected.z);
        // Entry 15 keeps its 5 on success and becomes -1 on a singular matrix; no other entry
        // changes.
        EXPECT_EQ(M.m[15], c.entry15);
        for (int k = 0; k < 15; ++k) EXPECT_EQ(M.m[k], c.M.m[k]);
    }
    Matrix4 M = General;
    const Vec3 x = SolveMatrix3(1.0, 2.0, 3.0, &M);
    // TransformVector3XYZ ignores General's fourth column, so this multiplies by the same 3x3 part
    // that was solved.
    const Vec3 back = TransformVector3XYZ(&General, x.x, x.y, x.z);
    EXPECT_NEAR(back.x, 1.0, 1e-14);
    EXPECT_NEAR(back.y, 2.0, 1e-14);
    EXPECT_NEAR(back.z, 3.0, 1e-14);
}

}  // namespace
