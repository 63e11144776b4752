// Probe pixels of a drawn frame, shared by the panel and view tests.
//
// A probe names a pixel, the colour it must hold and what it belongs to; a
// mismatch reports all three with the actual colour. Texts are checked
// against the same text drawn alone on a fresh frame, pixel for pixel.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "graphics/blend.h"
#include "graphics/font.h"
#include "graphics/image.h"
#include "tests/test_font.h"

namespace probe {

constexpr uint32_t background = 0x00C0C0C0;

using ::TestFont;

struct Probe {
    int32_t x, y;
    uint32_t expected;
    std::string what;
};

inline std::string hex(uint32_t colour) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", colour);
    return text;
}

// The pixel after blending `color` over `pixel` at `weight`.
inline uint32_t over(uint32_t pixel, Color color, uint32_t weight = 256) {
    blendPixel(pixel, color, weight);
    return pixel;
}

inline void expectPixels(const Image& image, const std::vector<Probe>& probes) {
    for (const Probe& p : probes) {
        const uint32_t actual = *image.pixelAt(p.x, p.y);
        EXPECT_EQ(actual, p.expected) << "pixel (" << p.x << ", " << p.y << ") " << p.what << ": expected "
                                      << hex(p.expected) << ", actual " << hex(actual);
    }
}

struct Box {
    int32_t left, top, right, bottom;  // right and bottom excluded
};

// The box of `frame` must equal the same text drawn alone on the cleared
// background, and must hold some ink (a font that failed to open draws none).
inline void expectText(const Image& frame, const char* fontFile, int32_t pointSize, const char* text, Color color,
                       int32_t x, int32_t y, uint32_t align, Box box) {
    Image reference(frame.getWidth(), frame.getHeight());
    Canvas canvas(&reference);
    canvas.fill(background);
    TestFont font(&reference, fontFile, pointSize);
    font.drawText(text, color, x, y, align);
    int32_t inked = 0;
    int32_t mismatches = 0;
    for (int32_t row = box.top; row < box.bottom; ++row) {
        for (int32_t column = box.left; column < box.right; ++column) {
            const uint32_t expected = *reference.pixelAt(column, row);
            const uint32_t actual = *frame.pixelAt(column, row);
            if (expected != background) ++inked;
            if (expected != actual && mismatches++ < 5) {
                ADD_FAILURE() << "text \"" << text << "\" at (" << x << ", " << y << "), pixel (" << column << ", "
                              << row << "): expected " << hex(expected) << ", actual " << hex(actual);
            }
        }
    }
    EXPECT_EQ(mismatches, 0) << "pixels differing from \"" << text << "\" drawn alone";
    EXPECT_GT(inked, 0) << "\"" << text << "\" left no ink; is the font " << fontFile << " there?";
}

}  // namespace probe
