#include "graphics/font.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "graphics/blend.h"

namespace {

// SDL2_ttf is initialised by the first font of the process, and only once.
bool ttfInitialized = false;

// One edge of a text `size` pixels long on one axis: position is that edge
// under atEdge, the far edge under beforeEdge, and the middle otherwise.
// In 64 bits: a position near the ends of the 32-bit range must not overflow,
// it only leaves the text outside the image.
int64_t edgeOf(int32_t position, int32_t size, uint32_t align, uint32_t atEdge, uint32_t beforeEdge) {
    if (align & atEdge) return position;
    if (align & beforeEdge) return int64_t{position} - size;
    return int64_t{position} - size / 2;
}

}  // namespace

Font::Font(Image* target, const char* fileName, int32_t pointSize) : ttfFont(nullptr), target(target) {
    if (!ttfInitialized) {
        TTF_Init();
        std::atexit(TTF_Quit);
        ttfInitialized = true;
    }
    ttfFont = TTF_OpenFont(fileName, pointSize);
    if (!ttfFont) std::cout << "TTF_OpenFont(" << fileName << "): " << SDL_GetError() << std::endl;
}

void Font::drawText(const char* text, Color color, int32_t x, int32_t y, uint32_t align) {
    if (!ttfFont || !text || !target || !target->getPixels()) return;
    // Only the alpha byte is read. An opaque white keeps it the plain glyph
    // coverage in every SDL2_ttf version; some scale it by the requested alpha.
    const SDL_Color white = {255, 255, 255, 255};
    SDL_Surface* surface = TTF_RenderText_Blended(ttfFont, text, white);
    if (!surface) return;
    SDL_LockSurface(surface);
    const int32_t w = surface->w;
    const int32_t h = surface->h;
    const int64_t left = edgeOf(x, w, align, TextAlign::left, TextAlign::right);
    const int64_t top = edgeOf(y, h, align, TextAlign::top, TextAlign::bottom);

    // The surface's columns and rows that land inside the image, clipped once:
    // every row has the same columns. A text beside the image has no columns
    // there, and so no rows to walk either.
    const int64_t imageWidth = target->getWidth();
    const int64_t imageHeight = target->getHeight();
    const int32_t firstColumn = static_cast<int32_t>(std::clamp<int64_t>(-left, 0, w));
    const int32_t endColumn = static_cast<int32_t>(std::clamp<int64_t>(imageWidth - left, 0, w));
    const int32_t firstRow = static_cast<int32_t>(std::clamp<int64_t>(-top, 0, h));
    const int32_t endRow = firstColumn < endColumn ? static_cast<int32_t>(std::clamp<int64_t>(imageHeight - top, 0, h))
                                                   : firstRow;
    // Rows lie surface->pitch bytes apart: SDL2_ttf may pad them beyond 4 * w.
    const uint8_t* rows = static_cast<const uint8_t*>(surface->pixels);
    for (int32_t i = firstRow; i < endRow; ++i) {
        const uint32_t* glyph = reinterpret_cast<const uint32_t*>(rows + static_cast<ptrdiff_t>(i) * surface->pitch);
        const uint32_t* const rowEnd = glyph + endColumn;
        glyph += firstColumn;
        uint32_t* pixel = target->pixelAt(static_cast<int32_t>(left + firstColumn), static_cast<int32_t>(top + i));
        for (; glyph != rowEnd; ++glyph, ++pixel) {
            const uint32_t coverage = *glyph >> 24;
            // Most of a text's box has no coverage. Weight 1 would keep red,
            // green and blue and, like every blend, store a top byte of 0.
            if (coverage == 0) {
                *pixel &= 0x00FFFFFF;
                continue;
            }
            blendPixel(*pixel, color, coverage + 1);
        }
    }
    SDL_UnlockSurface(surface);
    SDL_FreeSurface(surface);
}
