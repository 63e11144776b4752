// The one blend rule of the system, shared by figures and text.
#pragma once

#include <cstdint>

#include "graphics/image.h"

// weight runs from 1 (no coverage: the pixel stays) to 256 (full coverage);
// the colour's top byte is its opacity. The stored pixel's top byte is 0.
inline void blendPixel(uint32_t& pixel, Color color, uint32_t weight) {
    const uint32_t opacity = color >> 24;
    const uint32_t a = (weight * (opacity + 1) - 1) >> 8;
    uint32_t result = 0;
    for (int channelShift = 0; channelShift <= 16; channelShift += 8) {
        const uint32_t source = (color >> channelShift) & 0xFF;
        const uint32_t destination = (pixel >> channelShift) & 0xFF;
        uint32_t v = (((destination + 1) * (256 - a) - 1) >> 8) + (((source + 1) * (a + 1) - 1) >> 8);
        if (v > 255) v = 255;
        result |= v << channelShift;
    }
    pixel = result;
}
