// Font: one TrueType face at one point size, drawing single lines of text
// into an image it does not own.
//
// SDL2_ttf renders the glyphs; only their coverage is used, and the caller's
// colour is blended in with the same rule as the figures, so text takes any
// colour and opacity. A font never closes its face: SDL2_ttf's shutdown at
// process exit, registered by the first font, ends the library.
#pragma once

#include <cstdint>

#include "graphics/image.h"

// SDL2_ttf's handle as its header declares it; includers need not see SDL.
typedef struct _TTF_Font TTF_Font;

// One choice per axis, combined with |; no flag on an axis centres the text.
namespace TextAlign {
constexpr uint32_t center = 0;
constexpr uint32_t left = 1;    // x is the left edge; wins over right
constexpr uint32_t right = 2;   // x is the right edge
constexpr uint32_t top = 4;     // y is the top edge; wins over bottom
constexpr uint32_t bottom = 8;  // y is the bottom edge
}  // namespace TextAlign

class Font {
public:
    // On failure prints "TTF_OpenFont(<file>): <error>" and draws nothing later.
    Font(Image* target, const char* fileName, int32_t pointSize);

    // Renders anew on every call; the part outside the image is cut off, the
    // text is never moved to fit.
    void drawText(const char* text, Color color, int32_t x, int32_t y, uint32_t align);

    TTF_Font* getTtfFont() const { return ttfFont; }
    Image* getTarget() const { return target; }

private:
    TTF_Font* ttfFont;
    Image* target;
};
