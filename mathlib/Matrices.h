// 4x4 matrices of the 32-bit module's maths library, and float variants of the 3x3 routines.
// Row-major (element (r, c) is entry 4r + c), acting on column vectors; the translation of an
// affine matrix is entries 3, 7 and 11. "The 3x3 part" is entries 0-2, 4-6 and 8-10: routines
// that work on it, and every float routine, leave the other seven entries as they were.
// Outputs may be the same records as inputs.
#pragma once

#include "mathlib/VectorRecords.h"

struct Matrix4 {
    double m[16];
};

struct Matrix4F {
    float m[16];
};

// Seven values, initialised to (0, 0, 0, 1, 0, 0, 0), and a matrix, initialised to identity.
struct TransformRecord {
    double values[7];
    Matrix4 matrix;
};

// Construction.
void SetIdentity4(Matrix4* m);
void CopyMatrix4(Matrix4* dst, const Matrix4* src);
void MakeScale4(double sx, double sy, double sz, Matrix4* m);
void MakeTranslation4(double tx, double ty, double tz, Matrix4* m);
// The axes X, Y, Z as columns 0-2 and t as column 3, row 3 = (0, 0, 0, 1).
void MakeFrame4(Vec3 t, Vec3 X, Vec3 Y, Vec3 Z, Matrix4* m);
Vec3 GetTranslation4(const Matrix4* m);
void InitTransformRecord(TransformRecord* rec);
// Rows (a, b, a), (b, -a, c), (c, c, -b), every other entry 0 (entry 15 too); the third
// column is negated when that makes the determinant positive.
void OrientedMatrixFromVector(double a, double b, double c, Matrix4* m);

// Products and application.
void MultiplyMatrix4(const Matrix4* A, const Matrix4* B, Matrix4* out);      // out = A B
void MultiplyMatrix3(const Matrix4* A, const Matrix4* B, Matrix4* out);      // 3x3 parts
void MultiplyMatrix3F(const Matrix4F* A, const Matrix4F* B, Matrix4F* out);  // 3x3 parts, float
void TransformVector3(const Matrix4* M, const Vec3* v, Vec3* out);           // 3x3(M) v
Vec3 TransformVector3XYZ(const Matrix4* M, double x, double y, double z);
Vec3 TransformPoint3(const Matrix4* M, double x, double y, double z);    // rows 0-2 on (x, y, z, 1)
Vec3 TransformPointXYZ(double x, double y, double z, const Matrix4* M);  // the same, point first
void TransformPoint4(const Matrix4* M, const Vec3* v, double out[4]);    // all rows on (v, 1)
void TransposeTransform3(const Vec3* v, const Matrix4* M, Vec3* out);    // 3x3(M)^T v
Vec3 TransposeTransformXYZ(double x, double y, double z, const Matrix4* M);
void TransposeTransformF(const Vec3F* v, const Matrix4F* M, Vec3F* out);

// Inverses and determinants.
void Adjugate4(const Matrix4* M, Matrix4* out);
// out = M^-1 and true, or out = the adjugate of M and false when M is singular (|det| not
// above 1e-8 times the product of its row lengths).
bool InvertMatrix4(const Matrix4* M, Matrix4* out);
// The inverse of the 3x3 part into out's 3x3 part; false, and nothing written, when singular.
bool InvertMatrix3(const Matrix4* M, Matrix4* out);
bool InvertMatrix3F(const Matrix4F* M, Matrix4F* out);
// 3x3(M)^-1 (x, y, z). A singular M gets entry 15 set to -1.0, and the zero vector results.
Vec3 SolveMatrix3(double x, double y, double z, Matrix4* M);
double Det2(double a, double b, double c, double d);
double Det3Values(double a, double b, double c, double d, double e, double f, double g, double h, double i);
double Det3Of4(const Matrix4* M, double* out);  // written to out and returned
float Det3F(const Matrix4F* M);
double Det4(const Matrix4* M);
