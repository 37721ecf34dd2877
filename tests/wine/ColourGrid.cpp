// Prints the colour conversions and the blend compositor's results (every code from -1 to 70)
// over fixed grids, every float as its bit pattern, so that the native build and the Windows
// build under Wine can be compared line for line (scripts/wine-checks.sh): the same source, the
// same reproducible floating point, two C runtimes.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/colour/BlendCompositor.h"
#include "engine/colour/ColourMaths.h"

namespace {

uint32_t Bits(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

void PrintFloats(const char* name, const float* in, int32_t inCount, const float* out, int32_t outCount) {
    std::printf("%s", name);
    for (int32_t i = 0; i < inCount; ++i) {
        std::printf(" %08x", static_cast<unsigned>(Bits(in[i])));
    }
    std::printf(" ->");
    for (int32_t i = 0; i < outCount; ++i) {
        std::printf(" %08x", static_cast<unsigned>(Bits(out[i])));
    }
    std::printf("\n");
}

void PrintHslGrid() {
    for (int32_t ri = 0; ri <= 8; ++ri) {
        for (int32_t gi = 0; gi <= 8; ++gi) {
            for (int32_t bi = 0; bi <= 8; ++bi) {
                const float rgb[3] = {ri / 8.0f, gi / 8.0f, bi / 8.0f};
                const ColourHsl hsl = RgbToHsl(rgb[0], rgb[1], rgb[2]);
                const float hslOut[3] = {hsl.h, hsl.s, hsl.l};
                PrintFloats("RgbToHsl", rgb, 3, hslOut, 3);
                const ColourRgb back = HslToRgb(hsl.h, hsl.s, hsl.l);
                const float backOut[3] = {back.r, back.g, back.b};
                PrintFloats("HslToRgb", hslOut, 3, backOut, 3);
                const ColourHsy hsy = LumaPreservingHsl(rgb[0], rgb[1], rgb[2]);
                const float hsyOut[3] = {hsy.h, hsy.s, hsy.y};
                PrintFloats("LumaPreservingHsl", rgb, 3, hsyOut, 3);
                const ColourRgb luma = HslToRgbAtLuma(hsy.h, hsy.s, hsy.y);
                const float lumaOut[3] = {luma.r, luma.g, luma.b};
                PrintFloats("HslToRgbAtLuma", hsyOut, 3, lumaOut, 3);
            }
        }
    }
    // Hues around and beyond the turn, saturations and lightnesses beyond [0, 1].
    for (int32_t hi = -14; hi <= 14; ++hi) {
        for (int32_t si = -1; si <= 5; si += 2) {
            for (int32_t li = -1; li <= 5; li += 2) {
                const float in[3] = {hi / 12.0f, si / 4.0f, li / 4.0f};
                const ColourRgb c = HslToRgb(in[0], in[1], in[2]);
                const float out[3] = {c.r, c.g, c.b};
                PrintFloats("HslToRgb", in, 3, out, 3);
            }
        }
    }
    for (int32_t pi = -1; pi <= 9; ++pi) {
        for (int32_t yi = -1; yi <= 9; ++yi) {
            const float in[2] = {pi / 8.0f, yi / 8.0f};
            const float map = MapPivotToHalf(in[0], in[1]);
            PrintFloats("MapPivotToHalf", in, 2, &map, 1);
            const float ratio = HalfRatio(in[0], in[1]);
            PrintFloats("HalfRatio", in, 2, &ratio, 1);
        }
    }
}

void PrintLabGrid() {
    const struct {
        const char* name;
        LabScale scale;
        int32_t full;
    } scales[] = {{"8", LabScale::LabScale8, 255}, {"15", LabScale::LabScale15, 32768}};
    for (const auto& s : scales) {
        for (int32_t i0 = 0; i0 <= 12; ++i0) {
            for (int32_t i1 = 0; i1 <= 12; ++i1) {
                for (int32_t i2 = 0; i2 <= 12; ++i2) {
                    // Steps of full / 12 land on nodes, between them, and on the top of the scale.
                    const int32_t in[3] = {s.full * i0 / 12, s.full * i1 / 12, s.full * i2 / 12};
                    const LutTriple lab = RgbToLab(in[0], in[1], in[2], s.scale);
                    const LutTriple rgb = LabToRgb(in[0], in[1], in[2], s.scale);
                    std::printf("Lab%s %d %d %d -> %d %d %d, %d %d %d\n", s.name, in[0], in[1], in[2], lab.v[0],
                                lab.v[1], lab.v[2], rgb.v[0], rgb.v[1], rgb.v[2]);
                }
            }
        }
    }
}

void PrintAngleGrid() {
    for (int32_t xi = -16; xi <= 16; ++xi) {
        for (int32_t yi = -16; yi <= 16; ++yi) {
            const float in[2] = {xi / 4.0f, yi / 4.0f};
            const float positive = PositiveAngle(in[0], in[1]);
            PrintFloats("PositiveAngle", in, 2, &positive, 1);
            const PolarVector p = CartesianToPolar(in[0], in[1]);
            const float polar[2] = {p.angle, p.length};
            PrintFloats("CartesianToPolar", in, 2, polar, 2);
        }
    }
    for (int32_t k = 0; k < 360; ++k) {
        const float in[2] = {6.2831855f * k / 360, 0.25f + k / 256.0f};
        const CartesianVector v = PolarToCartesian(in[0], in[1]);
        const float out[2] = {v.x, v.y};
        PrintFloats("PolarToCartesian", in, 2, out, 2);
    }
}

// Every code from -1 to 70 (the modes, copy and codes without a mode of their own) over pixels
// of greys, colours and channels outside 0..1, then over pseudo-random pairs. Each line shows
// the colour, the base, the result and the colour afterwards (the glow modes change it).
void PrintBlendGrid() {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<std::array<float, 4>> pixels = {
        {0.0f, 0.0f, 0.0f, 1.0f},    {0.5f, 0.5f, 0.5f, 0.5f},       {1.0f, 1.0f, 1.0f, 1.0f},
        {0.75f, 0.5f, 0.25f, 0.9f},  {0.3f, 0.6f, 0.8f, 1.0f},        {0.1f, 0.9f, 0.45f, 0.2f},
        {1.5f, -0.25f, 0.6f, 1.0f},  {0.2f, 0.2f, 0.95f, 0.7f},       {nan, 3.0f, 1e30f, 0.4f},
        {1.0f, 0.0f, 0.0f, 1.0f},    {0.0f, 16821.0f / 32768, 0.0f, 1.0f},
    };
    std::vector<std::array<float, 4>> colours, bases;
    for (const auto& c : pixels) {
        for (const auto& b : pixels) {
            colours.push_back(c);
            bases.push_back(b);
        }
    }
    uint32_t seed = 12345;
    const auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return static_cast<float>((seed >> 8) & 0xffff) / 65535.0f;
    };
    for (int32_t i = 0; i < 200; ++i) {
        colours.push_back({next(), next(), next(), next()});
        bases.push_back({next(), next(), next(), next()});
    }
    for (int32_t mode = -1; mode <= 70; ++mode) {
        for (size_t i = 0; i < colours.size(); ++i) {
            float colour[4], base[4], out[4];
            std::memcpy(colour, colours[i].data(), sizeof colour);
            std::memcpy(base, bases[i].data(), sizeof base);
            BlendPixel(colour, base, out, ToBlendMode(mode));
            std::printf("BlendPixel %d", mode);
            for (float v : colours[i]) std::printf(" %08x", static_cast<unsigned>(Bits(v)));
            for (float v : bases[i]) std::printf(" %08x", static_cast<unsigned>(Bits(v)));
            std::printf(" ->");
            for (float v : out) std::printf(" %08x", static_cast<unsigned>(Bits(v)));
            std::printf(",");
            for (float v : colour) std::printf(" %08x", static_cast<unsigned>(Bits(v)));
            std::printf("\n");
        }
    }
}

}  // namespace

int main() {
    PrintHslGrid();
    PrintLabGrid();
    PrintAngleGrid();
    PrintBlendGrid();
    return 0;
}
