#include "graphics/font.h"

#include <SDL_ttf.h>

#include <cstdlib>
#include <iostream>

#include "graphics/blend.h"

namespace {

// SDL2_ttf is initialised by the first font of the process, and only once.
bool ttfInitialized = false;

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

    // Placement in 64 bits: a position near the ends of the 32-bit range must
    // not overflow, it only leaves the text outside the image.
    int64_t left;
    if (align & TextAlign::left)
        left = x;
    else if (align & TextAlign::right)
        left = int64_t{x} - w;
    else
        left = int64_t{x} - w / 2;
    int64_t top;
    if (align & TextAlign::top)
        top = y;
    else if (align & TextAlign::bottom)
        top = int64_t{y} - h;
    else
        top = int64_t{y} - h / 2;

    const int64_t imageWidth = target->getWidth();
    const int64_t imageHeight = target->getHeight();
    // Rows lie surface->pitch bytes apart: SDL2_ttf may pad them beyond 4 * w.
    const uint8_t* rows = static_cast<const uint8_t*>(surface->pixels);
    for (int32_t i = 0; i < h; ++i) {
        const int64_t imageY = top + i;
        if (imageY < 0 || imageY >= imageHeight) continue;
        const uint32_t* row = reinterpret_cast<const uint32_t*>(rows + static_cast<ptrdiff_t>(i) * surface->pitch);
        for (int32_t k = 0; k < w; ++k) {
            const int64_t imageX = left + k;
            if (imageX < 0 || imageX >= imageWidth) continue;
            const uint32_t coverage = row[k] >> 24;
            blendPixel(*target->pixelAt(static_cast<int32_t>(imageX), static_cast<int32_t>(imageY)), color,
                       coverage + 1);
        }
    }
    SDL_UnlockSurface(surface);
    SDL_FreeSurface(surface);
}
