#include "mathlib/Angles.h"

#include <cmath>

#include "engine/colour/ColourMaths.h"

namespace {
constexpr double Pi = 3.141592653589793;
constexpr double TwoPi = 6.283185307179586;
constexpr double InvTwoPi = 0.15915494309189535;
constexpr double InvPi = 0.3183098861837907;

// The sine and cosine of a float angle taken in double and rounded to float.
float RoundedSin(float a) { return static_cast<float>(std::sin(static_cast<double>(a))); }
float RoundedCos(float a) { return static_cast<float>(std::cos(static_cast<double>(a))); }
}  // namespace

double Atan2XY(double x, double y) { return std::atan2(y, x); }

void SinCos(double a, double* s, double* c) {
    *s = std::sin(a);
    *c = std::cos(a);
}

double PositiveAngleDouble(double x, double y) {
    // q counts x >= 0 as 1 and y >= 0 as 2. Example (1, -1): q = 1 and a = -pi / 4, giving 7 pi /
    // 4. The q = 0 form (a - pi) + pi can round differently from a.
    if (y == 0.0) return x > 0.0 ? 4.71238898038469 : Pi / 2.0;
    const double a = std::atan(x / y);
    const int q = (x >= 0.0 ? 1 : 0) + (y >= 0.0 ? 2 : 0);
    if (q == 1) return (a + Pi) + Pi;
    if (q == 0) return (a - Pi) + Pi;
    return a + Pi;
}

double SignedAngleAt(double x0, double y0, double xc, double yc, double x1, double y1) {
    double d = PositiveAngleDouble(x0 - xc, y0 - yc) - PositiveAngleDouble(x1 - xc, y1 - yc);
    // Both angles lie in (0, 2 pi], so d lies in (-2 pi, 2 pi): 7 pi / 4 less pi / 4 is 3 pi / 2,
    // wrapped to -pi / 2.
    for (int i = 0; i < 2 && d > Pi; ++i) d -= TwoPi;
    for (int i = 0; i < 2 && d < -Pi; ++i) d += TwoPi;
    return d;
}

float PseudoAngle(float x, float y) {
    constexpr float Q = 0.7853982f;
    if (x == 0.0f && y == 0.0f) return 0.0f;
    const float X = std::fabs(x), Y = std::fabs(y);
    if (x > 0.0f) {
        if (y > 0.0f) return Y > X ? ((1.0f - X / Y) + 1.0f) * Q : (Y / X + 0.0f) * Q;
        return Y > X ? (X / Y + 6.0f) * Q : ((1.0f - Y / X) + 7.0f) * Q;
    }
    if (y > 0.0f) return Y > X ? (X / Y + 2.0f) * Q : ((1.0f - Y / X) + 3.0f) * Q;
    return Y > X ? ((1.0f - X / Y) + 5.0f) * Q : (Y / X + 4.0f) * Q;
}

double FastAtanCore(double r) { return (0.97239411 - r * 0.19194795 * r) * r; }

double FastAtan2(double y, double x) {
    const double A = std::fabs(y), B = std::fabs(x);
    // atan2(0, 0) is 0: the ratio 0 / 0 would make it NaN.
    const double r = (A == 0.0 && B == 0.0) ? 0.0 : (A > B ? B / A : A / B);
    // r is the smaller part over the larger. At r = 1 the core gives 0.78044616 against pi / 4 =
    // 0.78539816, and the reflections and copysign carry it to other octants: (0, -1) gives pi and
    // (-0, -1) gives -pi.
    double p = FastAtanCore(r);
    if (A > B) p = Pi / 2.0 - p;
    if (x < 0.0) p = Pi - p;
    return std::copysign(p, y);
}

double InitialBearing(double lon1, double lat1, double lon2, double lat2) {
    const double d = lon2 - lon1;
    const double theta = std::atan2(std::cos(lat2) * std::sin(d),
                                    std::cos(lat1) * std::sin(lat2) - std::sin(lat1) * std::cos(lat2) * std::cos(d));
    // theta lies in [-pi, pi]; removing whole turns gives [0, 2 pi), e.g. -pi / 2 has floor(-0.25)
    // = -1 and becomes 3 pi / 2.
    return theta - TwoPi * std::floor(theta * InvTwoPi);
}

Vec3 SphereDirFromUV(double u, double v) {
    // v = 0 gives y = 1 and v = 1 gives y = -1; u = 0.5 gives phi = 0, the +z direction, and u =
    // 0.75 gives +x.
    const double y = std::sin((v - 0.5) * -Pi);
    const double r = std::sqrt(1.0 - y * y);
    const float phi = static_cast<float>((u - 0.5) * TwoPi);
    // Not the float functions: they can land one unit in the last place away.
    const double s = RoundedSin(phi), c = RoundedCos(phi);
    return Vec3{s * r, y, c * r};
}

void SphereDirFromUVOut(double u, double v, Vec3* out) { *out = SphereDirFromUV(u, v); }

void SphereDirFromUVF(float u, float v, Vec3F* out) {
    const float y = RoundedSin((v - 0.5f) * -static_cast<float>(Pi));
    const float r = std::sqrt(1.0f - y * y);
    const float phi = (u - 0.5f) * static_cast<float>(TwoPi);
    *out = Vec3F{RoundedSin(phi) * r, y, RoundedCos(phi) * r};
}

Vec3 SphereDirFromLonLat(double lon, double lat) {
    return SphereDirFromUV(lon * InvTwoPi, (lat + Pi / 2.0) * InvPi);
}

void SphereUVFromDir(Vec3* dir, double* u, double* v) {
    const double y = dir->y;
    // acos of a y past +-1 is NaN, so it is clamped in the caller's vector; the zero-weighted x
    // and z terms still carry an infinite or NaN part into v.
    if (y > 0.8) {
        if (y > 1.0) dir->y = 1.0;
        *v = std::acos(dir->x * 0.0 + dir->y + dir->z * 0.0) * InvPi;
    } else if (y < -0.8) {
        if (y < -1.0) dir->y = -1.0;
        *v = 1.0 - std::acos(dir->x * 0.0 - dir->y + dir->z * 0.0) * InvPi;
    } else {
        *v = std::acos(y) * InvPi;
    }
    double uu = (std::atan2(dir->x, dir->z) + Pi) * InvTwoPi;
    if (uu > 1.0) uu -= 1.0;
    *u = uu;
}

Vec2 SphereLonLatFromDir(double x, double y, double z) {
    Vec3 copy{x, y, z};
    double u, v;
    SphereUVFromDir(&copy, &u, &v);
    return Vec2{u * TwoPi, (v - 0.5) * Pi};
}

void PolarFromXY(float x, float y, float* angle, float* length) {
    *angle = PositiveAngle(x, y);
    const float s = x * x + y * y;
    *length = static_cast<float>(std::sqrt(static_cast<double>(s)));
}
