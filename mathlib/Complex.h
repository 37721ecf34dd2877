// Double-precision complex numbers of the 32-bit module's maths library. Arguments and
// results by value. The forms of the products, divisions and square roots are fixed (see
// Complex.cpp): they decide last bits, signed zeros and how infinities and NaN spread, which
// is why std::complex is not used. No routine tests for zero unless it says so.
#pragma once

#include <cstdint>

struct Complex {
    double re;
    double im;
};

// Arithmetic.
Complex ComplexMultiply(Complex a, Complex b);             // three-multiplication product
Complex ComplexMultiply3(Complex a, Complex b, Complex c);  // (a b) c
Complex ComplexDivide(Complex a, Complex b);               // Smith's division
Complex ComplexReciprocal(Complex z);                      // conj(z) / |z|^2, no zero test
Complex ComplexOne();
Complex ComplexConjugate(Complex z);
Complex ComplexNegate(Complex z);
Complex ComplexTimesI(Complex z);       // through the product: an infinite part gives NaN
Complex ComplexTimesMinusI(Complex z);  // exactly (im, -re)
Complex ComplexSquare(Complex z);
Complex ComplexCube(Complex z);

// Powers, roots, exponential and logarithm.
Complex ComplexSqrt(Complex z);  // principal root; -4 - 0i gives (-0, 2)
Complex ComplexExp(Complex z);
Complex ComplexLog(Complex z);
Complex ComplexPowReal(Complex z, double p);  // (0, 0) for z = 0, whatever p
Complex ComplexPow(Complex z, Complex w);     // e^(w log z); (0, 0) for z = 0
Complex ComplexFromAngle(double a);           // (cos a, sin a)
// The n n-th roots of z into out[0..n-1], by increasing angle from the principal one.
// Nothing is written for n <= 0.
void ComplexRoots(Complex z, int32_t n, Complex* out);

// Circular and hyperbolic functions and their reciprocals.
Complex ComplexCos(Complex z);
Complex ComplexSin(Complex z);
Complex ComplexTan(Complex z);
Complex ComplexSec(Complex z);
Complex ComplexCsc(Complex z);
Complex ComplexCot(Complex z);
Complex ComplexCosh(Complex z);
Complex ComplexSinh(Complex z);
Complex ComplexTanh(Complex z);
Complex ComplexSech(Complex z);
Complex ComplexCsch(Complex z);

// Inverse functions.
Complex ComplexAtanh(Complex z);
Complex ComplexAcos(Complex z);
Complex ComplexAsin(Complex z);
Complex ComplexAcsch(Complex z);
Complex ComplexLogZRootProduct(Complex z);  // log(z + sqrt(1 + z) sqrt(1 - z))
Complex ComplexLogOnePlusRoot(Complex z);   // log(1 + sqrt(z^2 + 1))

// Moebius maps of the unit disk and the upper half plane.
Complex ComplexDiskSubtract(Complex a, Complex b);  // (a - b) / (1 - a conj(b))
Complex ComplexDiskAdd(Complex a, Complex b);       // (a + b) / (1 + a conj(b))
Complex ComplexCayley(Complex z);                   // (z - i) / (z + i)
Complex ComplexInverseCayley(Complex z);            // i (1 + z) / (1 - z)
Complex ComplexInverseCayleyOfNegative(Complex z);  // i (1 - z) / (1 + z)
