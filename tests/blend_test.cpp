#include "graphics/blend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

std::string hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

struct BlendCase {
    uint32_t pixel;
    Color color;
    uint32_t weight;
    uint32_t expected;
};

void expectBlend(const BlendCase& c) {
    uint32_t pixel = c.pixel;
    blendPixel(pixel, c.color, c.weight);
    EXPECT_EQ(hex(pixel), hex(c.expected)) << hex(c.pixel) << " under " << hex(c.color) << " at weight " << c.weight;
}

TEST(BlendPixel, KnownResults) {
    const BlendCase cases[] = {
        {0x00C0C0C0, 0xFF202020, 256, 0x00202020},  // opaque, full weight: the colour
        {0x00C0C0C0, 0xFF202020, 128, 0x00717171},  // a = 127
        {0x00C0C0C0, 0xC0000000, 256, 0x00303030},  // a = 192
        {0x00C0C0C0, 0x80FF0000, 256, 0x00E06060},  // a = 128, red only
        {0x00000000, 0xFF0000FF, 45, 0x0000002C},   // black under opaque blue: blue = weight - 1
        {0x00FFFFFF, 0xFFFFFFFF, 256, 0x00FFFFFF},  // white on white stays white
        {0xAB123456, 0xFF000000, 1, 0x00123456},    // the stored top byte is always 0
    };
    for (const BlendCase& c : cases) expectBlend(c);
}

// Weight and opacity below full together: their product's rounding, the +1 on
// the opacity and the -1 after the product, decides the blend amount a.
TEST(BlendPixel, PartialWeightAndPartialOpacityRoundTogether) {
    const BlendCase cases[] = {
        {0x00C0C0C0, 0x80000000, 129, 0x008F8F8F},  // a = 65, not 64
        {0x00C0C0C0, 0xC0008000, 255, 0x00309130},  // a = 192, not 191
        {0x00000000, 0xA0808080, 129, 0x00292929},  // a = 81, not 80
        {0x00C0C0C0, 0x7F0000FF, 128, 0x009191D0},  // 128 x 128 - 1: a = 63, not 64
        {0x00FFFFFF, 0xBF204060, 192, 0x008294A6},  // 192 x 192 - 1: a = 143, not 144
        {0x00C0C0C0, 0x80000000, 64, 0x00A8A8A8},   // a = 32, not 31
        {0x00123456, 0x40FFFFFF, 100, 0x002A4867},  // a = 25, not 24
    };
    for (const BlendCase& c : cases) expectBlend(c);
}

TEST(BlendPixel, NoWeightOrNoOpacityLeavesTheChannels) {
    const uint32_t pixels[] = {0x00000000, 0x00C0C0C0, 0x00FFFFFF, 0x00123456, 0x00FEDCBA};
    const Color colors[] = {0x00000000, 0xFFFFFFFF, 0x80FF0000, 0x01020304, 0xFF202020};
    for (uint32_t original : pixels)
        for (Color color : colors) {
            uint32_t pixel = original;
            blendPixel(pixel, color, 1);
            EXPECT_EQ(hex(pixel), hex(original)) << hex(color) << " at weight 1";
            for (uint32_t weight : {2u, 100u, 255u, 256u}) {
                pixel = original;
                blendPixel(pixel, color & 0x00FFFFFF, weight);
                EXPECT_EQ(hex(pixel), hex(original)) << hex(color & 0x00FFFFFF) << " at weight " << weight;
            }
        }
}

TEST(BlendPixel, FullWeightOpaqueColourReplacesEveryChannelValue) {
    for (uint32_t d = 0; d < 256; d += 5)
        for (uint32_t s = 0; s < 256; ++s) {
            uint32_t pixel = d * 0x010101;
            blendPixel(pixel, 0xFF000000 | (s * 0x010101), 256);
            ASSERT_EQ(hex(pixel), hex(s * 0x010101)) << "destination " << d;
        }
}

TEST(BlendPixel, ChannelsStayWithinRangeAndMoveTowardTheColour) {
    for (uint32_t weight = 1; weight <= 256; weight += 17)
        for (uint32_t opacity = 0; opacity < 256; opacity += 51)
            for (uint32_t d = 0; d < 256; d += 15)
                for (uint32_t s = 0; s < 256; s += 15) {
                    uint32_t pixel = d;
                    blendPixel(pixel, (opacity << 24) | s, weight);
                    ASSERT_LE(pixel, 255u);
                    const uint32_t low = std::min(d, s), high = std::max(d, s);
                    // One unit of rounding either way from the two end values.
                    ASSERT_GE(pixel + 1, low) << d << " " << s << " " << weight << " " << opacity;
                    ASSERT_LE(pixel, high + 1) << d << " " << s << " " << weight << " " << opacity;
                }
}

}  // namespace
