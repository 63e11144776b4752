// Window: the SDL window, its renderer and one streaming texture that show
// one image, pixel for pixel, at the window's top-left corner.
//
// The image is not owned. The texture is made on the first present and
// remade only when the image's pixels, pitch, width or height change; every
// present uploads the whole image straight from its memory. The first window
// of the process initialises SDL and registers its shutdown at exit. With no
// display to show it on, no window is made: getSdlWindow() is null and SDL's
// error says why. Under X11, losing the display later ends the process at
// once with status 1 and the line "lost the display: " and the display's name
// on standard output; the exit handlers are not run.
#pragma once

#include <cstdint>

#include "graphics/image.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Window;

class Window {
public:
    // A width or height of -1 takes the image's; 0 or less becomes 1.
    Window(Image* source, const char* title, int32_t x, int32_t y, int32_t width, int32_t height);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    void getSize(int32_t* width, int32_t* height);
    void setSize(int32_t width, int32_t height);
    void getPosition(int32_t* x, int32_t* y);
    void setPosition(int32_t x, int32_t y);
    const char* getTitle();
    void setTitle(const char* title);

    // Uploads the image and shows it; shows nothing when there is no image.
    void present();
    // As present, but copies only the rectangle [x1, x2) x [y1, y2), clamped
    // to the image.
    void presentRegion(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    // Brings the texture in line with the image and uploads it; false when
    // there is no image to show (the texture is then gone).
    bool syncTexture();
    // Returns the image shown before.
    Image* setSource(Image* image);

    SDL_Window* getSdlWindow() const { return sdlWindow; }
    SDL_Renderer* getRenderer() const { return renderer; }
    SDL_Texture* getTexture() const { return texture; }
    Image* getSource() const { return source; }
    uint32_t* getCachedPixels() const { return cachedPixels; }
    int32_t getCachedPitch() const { return cachedPitch; }
    int32_t getCachedWidth() const { return cachedWidth; }
    int32_t getCachedHeight() const { return cachedHeight; }

private:
    void dropTexture();

    SDL_Window* sdlWindow;
    SDL_Texture* texture;
    SDL_Renderer* renderer;
    Image* source;
    uint32_t* cachedPixels;
    int32_t cachedPitch;
    int32_t cachedWidth;
    int32_t cachedHeight;
};
