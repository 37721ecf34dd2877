/*
 * Reads and writes single samples of a HostDocument at its depth, builds zero-filled documents,
 * and converts a document to another depth. Sample and SetSample both find their bytes through
 * SampleAt and switch on depth: 8 is one byte, 16 a native-order uint16, and any other depth a
 * float. ConvertHostDocumentDepth creates its result with MakeHostDocument, copies the mask, and
 * moves every plane of every pixel through Sample and SetSample, scaled by the ratio of the two
 * full scales.
 */
#include "host/HostDocument.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

double HostDocument::Sample(int32_t x, int32_t y, int32_t plane) const {
    const uint8_t* p = SampleAt(x, y, plane);
    switch (depth) {
        case 8:
            return *p;
        case 16: {
            uint16_t v;
            // memcpy reads the two bytes whatever the address's alignment; a pixel's offset need
            // not be a multiple of the sample size.
            std::memcpy(&v, p, sizeof v);
            return v;
        }
        default: {
            float v;
            std::memcpy(&v, p, sizeof v);
            return v;
        }
    }
}

void HostDocument::SetSample(int32_t x, int32_t y, int32_t plane, double value) {
    uint8_t* p = SampleAt(x, y, plane);
    switch (depth) {
        case 8:
            *p = static_cast<uint8_t>(std::lround(std::fmin(std::fmax(value, 0.0), 255.0)));
            break;
        case 16: {
            // The clamp goes to 65535, not to the 32768 full scale, so values above full scale
            // survive here.
            uint16_t v = static_cast<uint16_t>(std::lround(std::fmin(std::fmax(value, 0.0), 65535.0)));
            std::memcpy(p, &v, sizeof v);
            break;
        }
        default: {
            // Floats are stored unclamped; out-of-range values and NaN are kept as given.
            float v = static_cast<float>(value);
            std::memcpy(p, &v, sizeof v);
            break;
        }
    }
}

HostDocument MakeHostDocument(int32_t width, int32_t height, bool rgb, int32_t depth) {
    // A width or height of 0 is accepted and gives an empty pixel vector.
    if (width < 0 || height < 0) throw std::invalid_argument("negative document size");
    if (depth != 8 && depth != 16 && depth != 32) throw std::invalid_argument("depth must be 8, 16 or 32");
    HostDocument doc;
    doc.width = width;
    doc.height = height;
    doc.rgb = rgb;
    doc.depth = depth;
    // RowBytes depends on width, rgb and depth, so those fields must be set before this line;
    // every sample starts at 0 and the mask stays empty.
    doc.pixels.assign(doc.RowBytes() * static_cast<size_t>(height), 0);
    return doc;
}

HostDocument ConvertHostDocumentDepth(const HostDocument& document, int32_t depth) {
    HostDocument out = MakeHostDocument(document.width, document.height, document.rgb, depth);
    out.mask = document.mask;
    // Example: 8 to 16 bits gives 32768/255, so 255 becomes 32768; 16 to 8 gives 255/32768; 32 to
    // 8 gives 255, so 1.0 becomes 255.
    const double scale = out.FullScale() / document.FullScale();
    for (int32_t y = 0; y < document.height; ++y)
        for (int32_t x = 0; x < document.width; ++x)
            for (int32_t p = 0; p < document.Planes(); ++p) {
                double v = document.Sample(x, y, p) * scale;
                // Integer targets hold the full scale at most; floats keep what they get.
                if (depth != 32) v = std::fmin(v, out.FullScale());
                out.SetSample(x, y, p, v);
            }
    return out;
}
