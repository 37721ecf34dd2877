/*
 * Complex arithmetic and elementary functions on a plain {re, im} record, built over a few private
 * kernels: a three-multiplication product, Smith's division, a plain reciprocal, the principal
 * square root, log and exp. The public trigonometric, hyperbolic and inverse functions are the
 * exponential and logarithmic formulas over those kernels, and the kernel each one calls sets how
 * it rounds and what zeros, infinities and NaN give: ComplexTan divides by Smith's method while
 * ComplexCot takes the plain reciprocal. Several helpers keep 0-weighted terms so NaN and signed
 * zeros pass through as in a full product.
 */
#include "mathlib/Complex.h"

#include <cmath>

namespace {

constexpr double Pi = 3.141592653589793;

// (a + ib)(c + id) with three multiplications: the imaginary part is (a + b)(c + d) less
// the two products of the real part.
Complex Product(Complex x, Complex y) {
    // Example (1 + 2i)(3 + 4i): ac = 3, bd = 8, re = -5, im = 3 * 7 - 11 = 10. The imaginary part
    // is a difference, so it can lose digits to cancellation.
    const double ac = x.re * y.re;
    const double bd = x.im * y.im;
    return Complex{ac - bd, (x.re + x.im) * (y.re + y.im) - (ac + bd)};
}

// Smith's division n / m: the ratio of the smaller to the larger part of m keeps the
// intermediate products in range.
Complex SmithDivide(Complex n, Complex m) {
    // Example 1 / 2i takes the second branch: r = 0, k = 0.5, giving -0.5i. A zero divisor takes
    // the first branch with r = 0 / 0, so every part is NaN.
    if (std::fabs(m.re) >= std::fabs(m.im)) {
        const double r = m.im / m.re;
        const double k = 1.0 / (m.re + m.im * r);
        return Complex{(n.re + n.im * r) * k, (n.im - n.re * r) * k};
    }
    const double r = m.re / m.im;
    const double k = 1.0 / (m.re * r + m.im);
    return Complex{(n.re * r + n.im) * k, (n.im * r - n.re) * k};
}

// 1 / m by Smith's division of 1 + 0i, its 0 r terms included: they carry NaN and signed
// zeros through as the division does.
Complex SmithReciprocal(Complex m) {
    return SmithDivide(Complex{1.0, 0.0}, m);
}

// conj(m) / |m|^2.
Complex PlainReciprocal(Complex m) {
    // No scaling: parts near 1e200 square to infinity and give 0; a zero m gives NaN parts from 0
    // times infinity.
    const double k = 1.0 / (m.re * m.re + m.im * m.im);
    return Complex{m.re * k, -(m.im * k)};
}

Complex PrincipalSqrt(Complex w) {
    // t = sqrt((|re| + |w|) / 2) is the root's larger part: 3 + 4i gives t = 2 and 2 + i. With re
    // < 0 the parts swap and t takes im's sign; -4 - 0i gives 2i, as -0 is not below 0.
    if (w.re == 0.0 && w.im == 0.0) return Complex{0.0, 0.0};
    double t = std::sqrt((std::fabs(w.re) + std::sqrt(w.re * w.re + w.im * w.im)) * 0.5);
    if (w.re >= 0.0) return Complex{t, w.im / (2.0 * t)};
    if (w.im < 0.0) t = -t;
    return Complex{w.im / (2.0 * t), t};
}

Complex Log(Complex w) {
    // Half the log of |w|^2: 0 gives -infinity, and parts above about 1e154 overflow the square.
    return Complex{0.5 * std::log(w.re * w.re + w.im * w.im), std::atan2(w.im, w.re)};
}

Complex Exp(Complex w) {
    const double e = std::exp(w.re);
    return Complex{e * std::cos(w.im), e * std::sin(w.im)};
}

Complex Add(Complex a, Complex b) {
    return Complex{a.re + b.re, a.im + b.im};
}

Complex Subtract(Complex a, Complex b) {
    return Complex{a.re - b.re, a.im - b.im};
}

Complex Half(Complex a) {
    return Complex{a.re * 0.5, a.im * 0.5};
}

// -i L, with the 0 terms of a full product.
Complex TimesMinusIOfLog(Complex L) {
    return Complex{L.re * 0.0 + L.im, L.im * 0.0 - L.re};
}

// 1 - z^2, the square in ComplexSquare's form.
Complex OneMinusSquare(Complex z) {
    const Complex sq = ComplexSquare(z);
    return Complex{1.0 - sq.re, 0.0 - sq.im};
}

Complex OneMinus(Complex z) {
    return Complex{1.0 - z.re, 0.0 - z.im};
}

Complex OnePlus(Complex z) {
    return Complex{z.re + 1.0, z.im + 0.0};
}

// e^(iz) and e^(-iz), from iz in the product form.
void ExpOfITimes(Complex z, Complex* e1, Complex* e2) {
    // Product's imaginary part is (re + im) - im here, so 1e-20 + 1i loses its real part and iz is
    // -1 + 0i.
    const Complex iz = ComplexTimesI(z);
    *e1 = Exp(iz);
    *e2 = Exp(ComplexNegate(iz));
}

}  // namespace

Complex ComplexMultiply(Complex a, Complex b) {
    return Product(a, b);
}

Complex ComplexMultiply3(Complex a, Complex b, Complex c) {
    return Product(Product(a, b), c);
}

Complex ComplexDivide(Complex a, Complex b) {
    return SmithDivide(a, b);
}

Complex ComplexReciprocal(Complex z) {
    return PlainReciprocal(z);
}

Complex ComplexOne() {
    return Complex{1.0, 0.0};
}

Complex ComplexConjugate(Complex z) {
    return Complex{z.re, -z.im};
}

Complex ComplexNegate(Complex z) {
    return Complex{-z.re, -z.im};
}

Complex ComplexTimesI(Complex z) {
    return Product(z, Complex{0.0, 1.0});
}

Complex ComplexTimesMinusI(Complex z) {
    return Complex{z.im, -z.re};
}

Complex ComplexSquare(Complex z) {
    // (re + im)^2 - (re^2 + im^2) is 2 re im: 3 + 4i gives -7 + 24i.
    const double s = z.im + z.re;
    return Complex{z.re * z.re - z.im * z.im, s * s - (z.im * z.im + z.re * z.re)};
}

Complex ComplexCube(Complex z) {
    return Product(ComplexSquare(z), z);
}

Complex ComplexSqrt(Complex z) {
    return PrincipalSqrt(z);
}

Complex ComplexExp(Complex z) {
    return Exp(z);
}

Complex ComplexLog(Complex z) {
    return Log(z);
}

Complex ComplexPowReal(Complex z, double p) {
    // 0 gives 0 for every p. Example i with p = 2: theta = pi / 2, r = 1, giving cos pi + i sin
    // pi, about -1.
    if (z.re == 0.0 && z.im == 0.0) return Complex{0.0, 0.0};
    const double theta = std::atan2(z.im, z.re);
    const double r = std::exp(0.5 * std::log(z.re * z.re + z.im * z.im) * p);
    return Complex{r * std::cos(p * theta), r * std::sin(p * theta)};
}

Complex ComplexPow(Complex z, Complex w) {
    if (z.re == 0.0 && z.im == 0.0) return Complex{0.0, 0.0};
    return Exp(Product(w, Log(z)));
}

Complex ComplexFromAngle(double a) {
    return Complex{std::cos(a), std::sin(a)};
}

void ComplexRoots(Complex z, int32_t n, Complex* out) {
    // out needs room for n roots; n <= 0 writes nothing. Example -8, n = 3: r = 2, theta = pi,
    // roots at pi / 3, pi and 5 pi / 3, the middle one -2.
    if (n <= 0) return;
    const double inverse = 1.0 / n;
    double r;
    double theta;
    // On the axes the argument is exact.
    if (z.im == 0.0) {
        r = std::pow(std::fabs(z.re), inverse);
        theta = z.re < 0.0 ? Pi : 0.0;
    } else if (z.re == 0.0) {
        r = std::pow(std::fabs(z.im), inverse);
        theta = z.im < 0.0 ? -Pi / 2.0 : Pi / 2.0;
    } else {
        r = std::pow(z.re * z.re + z.im * z.im, 0.5 * inverse);
        theta = std::atan2(z.im, z.re);
    }
    double phi = theta * inverse;
    const double step = inverse * (2.0 * Pi);
    for (int32_t k = 0; k < n; ++k) {
        out[k] = Complex{r * std::cos(phi), r * std::sin(phi)};
        phi = phi + step;
    }
}

Complex ComplexCos(Complex z) {
    Complex e1, e2;
    ExpOfITimes(z, &e1, &e2);
    return Half(Add(e1, e2));
}

Complex ComplexSin(Complex z) {
    Complex e1, e2;
    ExpOfITimes(z, &e1, &e2);
    const Complex d = Subtract(e1, e2);
    // d / 2i with the 0 terms of a full division.
    return Complex{(d.re * 0.0 + d.im) * 0.5, (d.im * 0.0 - d.re) * 0.5};
}

Complex ComplexTan(Complex z) {
    // Smith's division here, while Sec, Csc and Cot use the plain reciprocal: ComplexCot(0) takes
    // the reciprocal of 0 and gets NaN parts.
    return SmithDivide(ComplexSin(z), ComplexCos(z));
}

Complex ComplexSec(Complex z) {
    return PlainReciprocal(ComplexCos(z));
}

Complex ComplexCsc(Complex z) {
    return PlainReciprocal(ComplexSin(z));
}

Complex ComplexCot(Complex z) {
    return PlainReciprocal(ComplexTan(z));
}

Complex ComplexCosh(Complex z) {
    return Half(Add(Exp(z), Exp(ComplexNegate(z))));
}

Complex ComplexSinh(Complex z) {
    return Half(Subtract(Exp(z), Exp(ComplexNegate(z))));
}

Complex ComplexTanh(Complex z) {
    return SmithDivide(ComplexSinh(z), ComplexCosh(z));
}

Complex ComplexSech(Complex z) {
    return SmithReciprocal(ComplexCosh(z));
}

Complex ComplexCsch(Complex z) {
    return SmithReciprocal(ComplexSinh(z));
}

Complex ComplexAtanh(Complex z) {
    // The logs are taken apart: z = 1 has log 0 = -infinity in minus, so the real part is
    // +infinity.
    const Complex plus = Log(OnePlus(z));
    const Complex minus = Log(OneMinus(z));
    return Complex{(plus.re - minus.re) * 0.5, (plus.im - minus.im) * 0.5};
}

Complex ComplexAcos(Complex z) {
    // -i log(z + i sqrt(1 - z^2)): z = 1 makes the root 0 and the log 0, so the result is 0.
    const Complex s = PrincipalSqrt(OneMinusSquare(z));
    return TimesMinusIOfLog(Log(Add(z, ComplexTimesI(s))));
}

Complex ComplexAsin(Complex z) {
    const Complex s = PrincipalSqrt(OneMinusSquare(z));
    return TimesMinusIOfLog(Log(Add(ComplexTimesI(z), s)));
}

Complex ComplexAcsch(Complex z) {
    const Complex u = PlainReciprocal(z);
    const Complex u2 = ComplexSquare(u);
    const Complex v{u2.re + 1.0, u2.im};
    return Log(Add(u, PrincipalSqrt(v)));
}

Complex ComplexLogZRootProduct(Complex z) {
    const Complex s1 = PrincipalSqrt(OneMinus(z));
    const Complex s2 = PrincipalSqrt(OnePlus(z));
    return Log(Add(z, Product(s2, s1)));
}

Complex ComplexLogOnePlusRoot(Complex z) {
    const Complex sq = ComplexSquare(z);
    const Complex root = PrincipalSqrt(Complex{sq.re + 1.0, sq.im + 0.0});
    return Log(Complex{root.re + 1.0, root.im});
}

Complex ComplexDiskSubtract(Complex a, Complex b) {
    // (a - b) / (1 - a conj(b)) carries b to 0; ComplexDiskAdd below is the same map with b
    // negated.
    return SmithDivide(Subtract(a, b), OneMinus(Product(a, ComplexConjugate(b))));
}

Complex ComplexDiskAdd(Complex a, Complex b) {
    return SmithDivide(Add(a, b), OnePlus(Product(a, ComplexConjugate(b))));
}

Complex ComplexCayley(Complex z) {
    // (z - i) / (z + i): i maps to 0, and -i gives a zero divisor and NaN parts.
    return SmithDivide(Complex{z.re, z.im - 1.0}, Complex{z.re + 0.0, z.im + 1.0});
}

Complex ComplexInverseCayley(Complex z) {
    // i (1 + z) / (1 - z) undoes ComplexCayley: 0 maps to i.
    return SmithDivide(ComplexTimesI(OnePlus(z)), OneMinus(z));
}

Complex ComplexInverseCayleyOfNegative(Complex z) {
    return SmithDivide(ComplexTimesI(OneMinus(z)), OnePlus(z));
}
