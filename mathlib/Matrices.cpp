#include "mathlib/Matrices.h"

#include <cmath>

namespace {

// The nine entries of the 3x3 part, row by row.
constexpr int Part3[9] = {0, 1, 2, 4, 5, 6, 8, 9, 10};

// Element (r, c).
double At(const Matrix4* M, int r, int c) {
    return M->m[4 * r + c];
}

// The 3x3 determinant of columns k0 < k1 < k2 over row e and rows ra < rb, expanded along
// row e with the 2x2 minors of ra and rb. Row e is either the first or the last of the three
// rows in order, and the expansion signs are +, -, + for both.
double Minor3(const Matrix4* M, int e, int ra, int rb, int k0, int k1, int k2) {
    const auto minor2 = [&](int p, int q) { return At(M, ra, p) * At(M, rb, q) - At(M, ra, q) * At(M, rb, p); };
    return At(M, e, k0) * minor2(k1, k2) - At(M, e, k1) * minor2(k0, k2) + At(M, e, k2) * minor2(k0, k1);
}

// The cofactor of element (i, j): rows 0 and 1 are expanded with the minors of rows 2 and 3,
// rows 2 and 3 with the minors of rows 0 and 1.
double Cofactor4(const Matrix4* M, int i, int j) {
    int k[3];
    for (int c = 0, n = 0; c < 4; ++c)
        if (c != j) k[n++] = c;
    const double d = i < 2 ? Minor3(M, 1 - i, 2, 3, k[0], k[1], k[2]) : Minor3(M, 5 - i, 0, 1, k[0], k[1], k[2]);
    return (i + j) % 2 == 0 ? d : -d;
}

// First-row expansion: the cofactors of row 0 come from the minors of rows 2 and 3.
double Det4FirstRow(const Matrix4* M) {
    return At(M, 0, 0) * Cofactor4(M, 0, 0) + At(M, 0, 1) * Cofactor4(M, 0, 1) + At(M, 0, 2) * Cofactor4(M, 0, 2) +
           At(M, 0, 3) * Cofactor4(M, 0, 3);
}

double RowLength(const Matrix4* M, int r, int columns) {
    double s = 0.0;
    for (int c = 0; c < columns; ++c) s += At(M, r, c) * At(M, r, c);
    return std::sqrt(s);
}

// Expanded along the first column.
double Det3Part(const double* m) {
    return (m[5] * m[10] - m[6] * m[9]) * m[0] - (m[1] * m[10] - m[2] * m[9]) * m[4] + (m[1] * m[6] - m[2] * m[5]) * m[8];
}

// The cofactors of the 3x3 part, transposed: the inverse times the determinant, in the
// order of Part3.
template <typename T>
void TransposedCofactors3(const T* m, T out[9]) {
    const T a = m[0], b = m[1], c = m[2];
    const T d = m[4], e = m[5], f = m[6];
    const T g = m[8], h = m[9], i = m[10];
    out[0] = e * i - f * h;
    out[1] = c * h - b * i;
    out[2] = b * f - c * e;
    out[3] = f * g - d * i;
    out[4] = a * i - c * g;
    out[5] = c * d - a * f;
    out[6] = d * h - e * g;
    out[7] = b * g - a * h;
    out[8] = a * e - b * d;
}

// A 3x3 part counts as singular when |det| is below 1e-320 or NaN; either sign inverts.
bool Singular3(double det) {
    return !(std::fabs(det) >= 1e-320);
}

}  // namespace

void SetIdentity4(Matrix4* m) {
    for (int k = 0; k < 16; ++k) m->m[k] = k % 5 == 0 ? 1.0 : 0.0;
}

void CopyMatrix4(Matrix4* dst, const Matrix4* src) {
    *dst = *src;
}

void MakeScale4(double sx, double sy, double sz, Matrix4* m) {
    SetIdentity4(m);
    m->m[0] = sx;
    m->m[5] = sy;
    m->m[10] = sz;
}

void MakeTranslation4(double tx, double ty, double tz, Matrix4* m) {
    SetIdentity4(m);
    m->m[3] = tx;
    m->m[7] = ty;
    m->m[11] = tz;
}

void MakeFrame4(Vec3 t, Vec3 X, Vec3 Y, Vec3 Z, Matrix4* m) {
    *m = Matrix4{{X.x, Y.x, Z.x, t.x, X.y, Y.y, Z.y, t.y, X.z, Y.z, Z.z, t.z, 0.0, 0.0, 0.0, 1.0}};
}

Vec3 GetTranslation4(const Matrix4* m) {
    return Vec3{m->m[3], m->m[7], m->m[11]};
}

void InitTransformRecord(TransformRecord* rec) {
    const double values[7] = {0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0};
    for (int k = 0; k < 7; ++k) rec->values[k] = values[k];
    SetIdentity4(&rec->matrix);
}

void OrientedMatrixFromVector(double a, double b, double c, Matrix4* m) {
    *m = Matrix4{{a, b, a, 0.0, b, -a, c, 0.0, c, c, -b, 0.0, 0.0, 0.0, 0.0, 0.0}};
    double d;
    Det3Of4(m, &d);
    if (d < 0.0) {
        m->m[2] = -m->m[2];
        m->m[6] = -m->m[6];
        m->m[10] = -m->m[10];
    }
}

void MultiplyMatrix4(const Matrix4* A, const Matrix4* B, Matrix4* out) {
    Matrix4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[4 * i + j] = At(A, i, 0) * At(B, 0, j) + At(A, i, 1) * At(B, 1, j) + At(A, i, 2) * At(B, 2, j) +
                             At(A, i, 3) * At(B, 3, j);
    *out = r;
}

void MultiplyMatrix3(const Matrix4* A, const Matrix4* B, Matrix4* out) {
    double r[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[3 * i + j] = At(A, i, 0) * At(B, 0, j) + At(A, i, 1) * At(B, 1, j) + At(A, i, 2) * At(B, 2, j);
    for (int k = 0; k < 9; ++k) out->m[Part3[k]] = r[k];
}

void MultiplyMatrix3F(const Matrix4F* A, const Matrix4F* B, Matrix4F* out) {
    float r[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[3 * i + j] = A->m[4 * i] * B->m[j] + A->m[4 * i + 1] * B->m[4 + j] + A->m[4 * i + 2] * B->m[8 + j];
    for (int k = 0; k < 9; ++k) out->m[Part3[k]] = r[k];
}

void TransformVector3(const Matrix4* M, const Vec3* v, Vec3* out) {
    *out = TransformVector3XYZ(M, v->x, v->y, v->z);
}

Vec3 TransformVector3XYZ(const Matrix4* M, double x, double y, double z) {
    const double* m = M->m;
    return Vec3{m[0] * x + m[1] * y + m[2] * z, m[4] * x + m[5] * y + m[6] * z, m[8] * x + m[9] * y + m[10] * z};
}

Vec3 TransformPoint3(const Matrix4* M, double x, double y, double z) {
    const double* m = M->m;
    return Vec3{m[0] * x + m[1] * y + m[2] * z + m[3], m[4] * x + m[5] * y + m[6] * z + m[7],
                m[8] * x + m[9] * y + m[10] * z + m[11]};
}

Vec3 TransformPointXYZ(double x, double y, double z, const Matrix4* M) {
    return TransformPoint3(M, x, y, z);
}

void TransformPoint4(const Matrix4* M, const Vec3* v, double out[4]) {
    const double* m = M->m;
    const double x = v->x, y = v->y, z = v->z;
    double r[4];
    for (int row = 0; row < 4; ++row)
        r[row] = m[4 * row] * x + m[4 * row + 1] * y + m[4 * row + 2] * z + m[4 * row + 3];
    for (int k = 0; k < 4; ++k) out[k] = r[k];
}

void TransposeTransform3(const Vec3* v, const Matrix4* M, Vec3* out) {
    *out = TransposeTransformXYZ(v->x, v->y, v->z, M);
}

Vec3 TransposeTransformXYZ(double x, double y, double z, const Matrix4* M) {
    const double* m = M->m;
    return Vec3{x * m[0] + y * m[4] + z * m[8], x * m[1] + y * m[5] + z * m[9], x * m[2] + y * m[6] + z * m[10]};
}

void TransposeTransformF(const Vec3F* v, const Matrix4F* M, Vec3F* out) {
    const float* m = M->m;
    const float x = v->x, y = v->y, z = v->z;
    *out = Vec3F{x * m[0] + y * m[4] + z * m[8], x * m[1] + y * m[5] + z * m[9], x * m[2] + y * m[6] + z * m[10]};
}

void Adjugate4(const Matrix4* M, Matrix4* out) {
    Matrix4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.m[4 * j + i] = Cofactor4(M, i, j);
    *out = r;
}

bool InvertMatrix4(const Matrix4* M, Matrix4* out) {
    Matrix4 adjugate;
    Adjugate4(M, &adjugate);
    const double det = Det4FirstRow(M);
    // Relative to the scale of the rows, so that a small but well-shaped matrix inverts.
    const double scale = RowLength(M, 0, 4) * RowLength(M, 1, 4) * RowLength(M, 2, 4) * RowLength(M, 3, 4);
    const bool invertible = std::fabs(det) > 1e-8 * scale;
    if (invertible)
        for (double& v : adjugate.m) v = v / det;
    *out = adjugate;
    return invertible;
}

bool InvertMatrix3(const Matrix4* M, Matrix4* out) {
    const double det = Det3Part(M->m);
    if (Singular3(det)) return false;
    const double inverse = 1.0 / det;
    double cofactors[9];
    TransposedCofactors3(M->m, cofactors);
    for (int k = 0; k < 9; ++k) out->m[Part3[k]] = cofactors[k] * inverse;
    return true;
}

bool InvertMatrix3F(const Matrix4F* M, Matrix4F* out) {
    const float det = Det3F(M);
    double scale = 1.0;
    for (int r = 0; r < 3; ++r) {
        double s = 0.0;
        for (int c = 0; c < 3; ++c) s += static_cast<double>(M->m[4 * r + c]) * M->m[4 * r + c];
        scale *= std::sqrt(s);
    }
    // Relative to the scale of the rows: a unit-scale matrix needs |det| above 5e-5.
    if (!(std::fabs(static_cast<double>(det)) > 5e-5 * scale)) return false;
    float cofactors[9];
    TransposedCofactors3(M->m, cofactors);
    for (int k = 0; k < 9; ++k) out->m[Part3[k]] = cofactors[k] / det;
    return true;
}

Vec3 SolveMatrix3(double x, double y, double z, Matrix4* M) {
    const double det = Det3Part(M->m);
    if (Singular3(det)) {
        M->m[15] = -1.0;
        return Vec3{0.0, 0.0, 0.0};
    }
    const double inverse = 1.0 / det;
    double inv[9];
    TransposedCofactors3(M->m, inv);
    for (double& v : inv) v = v * inverse;
    return Vec3{inv[0] * x + inv[1] * y + inv[2] * z, inv[3] * x + inv[4] * y + inv[5] * z,
                inv[6] * x + inv[7] * y + inv[8] * z};
}

double Det2(double a, double b, double c, double d) {
    return a * d - b * c;
}

double Det3Values(double a, double b, double c, double d, double e, double f, double g, double h, double i) {
    return (e * i - f * h) * a - (b * i - c * h) * d + (b * f - c * e) * g;
}

double Det3Of4(const Matrix4* M, double* out) {
    *out = Det3Part(M->m);
    return *out;
}

float Det3F(const Matrix4F* M) {
    const float* m = M->m;
    return (m[5] * m[10] - m[6] * m[9]) * m[0] - (m[1] * m[10] - m[2] * m[9]) * m[4] + (m[1] * m[6] - m[2] * m[5]) * m[8];
}

double Det4(const Matrix4* M) {
    return Det4FirstRow(M);
}
