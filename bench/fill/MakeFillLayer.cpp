// Draws the layer of the whole-run benchmark (scripts/bench-fill.sh) and writes it as an 8-bit
// RGBA PNG: a photo-like landscape (sky with a sun and clouds, hills, a ploughed field, trees,
// fine texture and grain) with irregular holes punched through it, thin scratches across it,
// and its right-hand part cut away around an object, a vase, that stays.
//
// usage: make_fill_layer OUT.png [SIDE]   (SIDE defaults to 4096; the picture is square)
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/HostDocument.h"
#include "host/ImageFiles.h"

namespace {

// π, used for the vase's profile.
constexpr double Pi = 3.14159265358979323846;

double Clamp(double v, double lo = 0.0, double hi = 1.0) { return std::min(hi, std::max(lo, v)); }

struct Rgb {
    double r, g, b;
};

// Linear blend: t = 0 gives a, t = 1 gives b; t is not limited here, and every caller passes a
// value in [0, 1].
Rgb Mix(const Rgb& a, const Rgb& b, double t) {
    return Rgb{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Scrambles a position and a seed into 32 bits; the same inputs always give the same bits, so
// every run draws the same picture.
uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed) {
    uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h;
}

// The low 24 bits of the hash scaled to [0, 1]: a fixed value per integer lattice point and seed.
double Lattice(int64_t x, int64_t y, uint32_t seed) {
    return (Hash(static_cast<uint32_t>(x), static_cast<uint32_t>(y), seed) & 0xffffff) / double(0xffffff);
}

// Smooth value noise in [0, 1] with a cell of one unit.
double ValueNoise(double x, double y, uint32_t seed) {
    // Floor rather than truncation, so negative coordinates fall into the right cell.
    const double fx = std::floor(x), fy = std::floor(y);
    const int64_t ix = static_cast<int64_t>(fx), iy = static_cast<int64_t>(fy);
    double tx = x - fx, ty = y - fy;
    // Smoothstep fade 3t² − 2t³ gives the blend zero slope at cell edges, so the noise shows no
    // creases; for example, t = 0.25 becomes 0.15625.
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    const double a = Lattice(ix, iy, seed), b = Lattice(ix + 1, iy, seed);
    const double c = Lattice(ix, iy + 1, seed), d = Lattice(ix + 1, iy + 1, seed);
    // Bilinear blend of the four corner values with the faded weights; at whole-number coordinates
    // it returns the corner value exactly.
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

// Four octaves, the finest about a hundredth of the unit apart.
double Texture(double x, double y, uint32_t seed) {
    double sum = 0, weight = 0, scale = 1;
    for (int octave = 0; octave < 4; ++octave) {
        // Each octave has its own seed and is 2.7 times finer than the last, weighted by 1/scale:
        // weights 1, 0.37, 0.137 and 0.051, so the coarse layer dominates.
        sum += ValueNoise(x * scale, y * scale, seed + octave) / scale;
        weight += 1 / scale;
        scale *= 2.7;
    }
    // Dividing by the summed weights keeps the result in [0, 1].
    return sum / weight;
}

// The landscape at (u, v), both 0..1 across the picture; px is one pixel in those units.
Rgb Landscape(double u, double v, double px) {
    // The horizon wavers by at most 0.08 around 0.44; everything above it is sky.
    const double horizon = 0.44 + 0.05 * std::sin(u * 6.5) + 0.03 * std::sin(u * 17.0 + 1.0);
    if (v < horizon) {
        // The sky runs from deep blue at the top to pale at the horizon.
        Rgb c = Mix(Rgb{0.25, 0.45, 0.85}, Rgb{0.85, 0.9, 0.95}, v / horizon);
        const double d = std::hypot(u - 0.75, v - 0.14);
        // Sun at (0.75, 0.14): full within 0.018 of its centre, fading to nothing at 0.108.
        c = Mix(c, Rgb{1.0, 0.95, 0.7}, Clamp(1.2 - d / 0.09));
        // Clouds form where the texture passes 0.55 and are full at 0.75; they thin out over the
        // last 0.08 above the horizon.
        const double cloud = Clamp((Texture(u * 9, v * 22, 3) - 0.55) * 5) * Clamp((horizon - v) / 0.08);
        return Mix(c, Rgb{1, 1, 1}, cloud * 0.8);
    }
    // depth runs from 0 at the horizon to 1 at the bottom edge.
    const double depth = (v - horizon) / (1 - horizon);
    const Rgb grass = Mix(Rgb{0.35, 0.55, 0.25}, Rgb{0.2, 0.42, 0.12}, depth);
    // Furrow stripes whose spacing widens with depth, fanning out from u = 0.5.
    const double rows = 0.5 + 0.5 * std::sin((u - 0.5) / (1 + 6 * depth) * 90 + v * 200);
    // Furrows appear only below depth 0.25 and reach full strength at depth 0.875.
    Rgb c = Mix(grass, Rgb{0.55, 0.5, 0.22}, rows * Clamp(depth * 1.6 - 0.4));
    const double shade =
        0.8 + 0.4 * (Texture(u * 40, v * 40, 1) - 0.5) + 0.2 * (Texture(u / px / 6, v / px / 6, 9) - 0.5);
    c = Rgb{Clamp(c.r * shade), Clamp(c.g * shade), Clamp(c.b * shade)};
    // Each tree is centre u, base v and crown radius; later trees overwrite earlier ones where
    // they overlap.
    static const double Trees[][3] = {{0.17, 0.52, 0.05}, {0.4, 0.5, 0.035}, {0.62, 0.53, 0.06}, {0.3, 0.6, 0.045}};
    for (const auto& t : Trees) {
        // The crown is an ellipse centred one radius above the base, 1.25 times as tall as it is
        // wide.
        if (std::hypot(u - t[0], (v - (t[1] - t[2])) * 0.8) < t[2]) {
            const double leaf = 0.6 + 0.4 * Texture(u / px / 3, v / px / 3, 5);
            c = Rgb{0.12 * leaf, 0.32 * leaf, 0.1 * leaf};
        } else if (std::fabs(u - t[0]) < 0.006 && v > t[1] - t[2] * 0.5 && v < t[1] + 0.025) {
            c = Rgb{0.3, 0.2, 0.1};
        }
    }
    return c;
}

// The vase that stays in the cut-away part: its colour and coverage at (u, v).
double VaseCover(double u, double v, double px, Rgb& colour) {
    const double cx = 0.86, top = 0.3, bottom = 0.92;
    const double t = (v - top) / (bottom - top);
    // t is 0 at the top and 1 at the bottom; more than 0.01 past either end the vase has no
    // coverage.
    if (t < -0.01 || t > 1.01) return 0.0;
    // Half-width bulges from 0.035 at the ends to 0.11 at t = 0.5; above t = 0.06 the rim is a
    // fixed 0.05.
    double half = 0.035 + 0.075 * std::pow(std::sin(Pi * Clamp(t)), 1.5);
    if (t < 0.06) half = 0.05;
    // Each factor is a one-pixel soft edge: 1 more than half a pixel inside, 0 more than half a
    // pixel outside, 0.5 on the edge. Their product covers the sides, top and bottom.
    const double cover = Clamp((half - std::fabs(u - cx)) / px + 0.5) * Clamp((v - top) / px + 0.5) *
                         Clamp((bottom - v) / px + 0.5);
    if (cover <= 0) return 0.0;
    const double w = (u - cx) / half;
    // w is −1 at the left edge and 1 at the right; the light shades a cylinder, brighter on the
    // left. At w = 0 it is 0.35 + 0.75 × 0.825 ≈ 0.97.
    const double light = 0.35 + 0.75 * std::sqrt(std::max(0.0, 1 - w * w)) * (1 - 0.35 * (w + 1) / 2);
    static const Rgb Bands[] = {{0.75, 0.3, 0.2}, {0.9, 0.8, 0.55}, {0.25, 0.35, 0.6}};
    // Nine bands cycle through the three glaze colours; clamping t keeps the index within 0 to 9,
    // and t = 1 wraps to the first colour.
    const Rgb band = Bands[static_cast<int>(Clamp(t) * 9) % 3];
    const double glaze = 0.9 + 0.2 * Texture(u * 60, v * 60, 7);
    // colour is written only when the vase covers the point; on a 0 return the caller's colour is
    // untouched.
    colour = Rgb{Clamp(band.r * light * glaze), Clamp(band.g * light * glaze), Clamp(band.b * light * glaze)};
    return cover;
}

struct Hole {
    // p1 and p2 are the phases of the outline's wobble.
    double cx, cy, radius, p1, p2;
};

struct Scratch {
    // A scratch runs from u0 to u1 along a sloped sine about v0, halfWidth to each side.
    double u0, u1, v0, slope, amplitude, frequency, phase, halfWidth;
};

double Random(uint32_t& state) {
    // A linear congruential step; the top 24 of the 32 bits give a value in [0, 1).
    state = state * 1664525u + 1013904223u;
    return (state >> 8) / double(1u << 24);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: make_fill_layer OUT.png [SIDE]\n");
        return 2;
    }
    // atoi gives 0 for text that is not a number, which the range check rejects.
    const int32_t side = argc == 3 ? std::atoi(argv[2]) : 4096;
    if (side < 16 || side > 32768) {
        std::fprintf(stderr, "make_fill_layer: SIDE must be 16 to 32768\n");
        return 2;
    }
    const double px = 1.0 / side;

    // A fixed seed gives the same holes and scratches in picture units at every SIDE.
    uint32_t state = 2026;
    std::vector<Hole> holes;
    for (int i = 0; i < 26; ++i) {
        // Hole centres stay within u 0.05 to 0.73, left of the cut, and radii within 0.012 to
        // 0.042.
        const double u = 0.05 + 0.68 * Random(state), v = 0.05 + 0.9 * Random(state);
        holes.push_back(Hole{u, v, 0.012 + 0.03 * Random(state), 6.28 * Random(state), 6.28 * Random(state)});
    }
    std::vector<Scratch> scratches;
    for (int i = 0; i < 14; ++i) {
        const double u0 = 0.7 * Random(state);
        // Scratches start at u 0 to 0.7 and run 0.1 to 0.4 further, with slopes within ±0.3. Their
        // half-width is 1 to 4 pixels at any SIDE.
        scratches.push_back(Scratch{u0, u0 + 0.1 + 0.3 * Random(state), 0.05 + 0.9 * Random(state),
                                    0.6 * (Random(state) - 0.5), 0.004 + 0.015 * Random(state),
                                    20 + 40 * Random(state), 6.28 * Random(state),
                                    (1.0 + 3.0 * Random(state)) * px});
    }

    HostDocument layer = MakeHostDocument(side, side, true, 8);
    int64_t transparentPixels = 0;
    for (int32_t y = 0; y < side; ++y) {
        // Rows are addressed through RowBytes, 4 bytes per pixel in R, G, B, A order.
        uint8_t* row = layer.pixels.data() + static_cast<size_t>(y) * layer.RowBytes();
        const double v = (y + 0.5) * px;
        for (int32_t x = 0; x < side; ++x) {
            const double u = (x + 0.5) * px;
            Rgb c = Landscape(u, v, px);
            double alpha = 1.0;
            // The part right of the cut, where only the vase stays.
            const double cut = 0.78 + 0.02 * std::sin(v * 9);
            if (u > cut) {
                Rgb vase{};
                const double cover = VaseCover(u, v, px, vase);
                // Alpha is the larger of the cut's soft edge (1 left of the cut, 0 a pixel right
                // of it) and the vase's coverage.
                alpha = std::max(Clamp((cut - u) / px + 0.5), cover);
                if (cover > 0) c = vase;
            }
            for (const Hole& h : holes) {
                const double du = u - h.cx, dv = v - h.cy;
                // The outline reaches at most 1.43 radii (1 + 0.28 + 0.15), so a 1.45-radius box
                // skips only pixels no hole edge can touch.
                const double reach = h.radius * 1.45;
                if (std::fabs(du) > reach || std::fabs(dv) > reach) continue;
                const double angle = std::atan2(dv, du);
                const double edge =
                    h.radius * (1 + 0.28 * std::sin(3 * angle + h.p1) + 0.15 * std::sin(5 * angle + h.p2));
                // Alpha is 0 inside the outline and 1 more than half a pixel outside it; min keeps
                // any transparency already set.
                alpha = std::min(alpha, Clamp((std::hypot(du, dv) - edge) / px + 0.5));
            }
            for (const Scratch& s : scratches) {
                if (u < s.u0 || u > s.u1) continue;
                const double centre = s.v0 + s.slope * (u - s.u0) + s.amplitude * std::sin(s.frequency * u + s.phase);
                const double d = std::fabs(v - centre) - s.halfWidth;
                // From two pixels out the edge factor is already 1, so those pixels are skipped.
                if (d < 2 * px) alpha = std::min(alpha, Clamp(d / px + 0.5));
            }
            // Sensor grain, as a photograph has.
            const double grain = ((Hash(static_cast<uint32_t>(x), static_cast<uint32_t>(y), 77) & 7) - 3.5) / 255.0;
            uint8_t* p = row + static_cast<size_t>(x) * 4;
            p[0] = static_cast<uint8_t>(std::lround(Clamp(c.r + grain) * 255));
            p[1] = static_cast<uint8_t>(std::lround(Clamp(c.g + grain) * 255));
            p[2] = static_cast<uint8_t>(std::lround(Clamp(c.b + grain) * 255));
            p[3] = static_cast<uint8_t>(std::lround(alpha * 255));
            // Counts pixels whose alpha rounds to 0; the summary reports only these.
            if (p[3] == 0) ++transparentPixels;
        }
    }

    std::FILE* file = std::fopen(argv[1], "wb");
    if (!file) {
        std::perror(argv[1]);
        return 1;
    }
    std::string error;
    const bool written = WriteLayerImage(file, ImageFormat::Png, layer, error);
    // The file is closed whether or not the write succeeded, and either failure gives status 1.
    if (std::fclose(file) != 0 || !written) {
        std::fprintf(stderr, "make_fill_layer: cannot write %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    std::printf("%s: %d x %d, %.1f %% transparent\n", argv[1], side, side,
                100.0 * static_cast<double>(transparentPixels) / (static_cast<double>(side) * side));
    return 0;
}
