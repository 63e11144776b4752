#include "graphics/window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <utility>

namespace {

// SDL is initialised by the first window of the process, and only once.
bool sdlInitialized = false;
// The end on a lost display is set up once, by the first window whose video starts.
bool lostDisplayHandled = false;

// Where no accelerated renderer with vertical synchronisation exists (a
// machine without one, SDL's dummy video driver), take what SDL can give
// rather than leave the window without a renderer and so forever black.
SDL_Renderer* createRenderer(SDL_Window* window) {
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_PRESENTVSYNC);
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, 0);
    return renderer;
}

// With no display to talk to, SDL would fall back to its offscreen driver,
// whose window nobody can see or close. A driver the user names is kept.
void avoidWindowlessVideoDrivers() {
    if (SDL_GetHint(SDL_HINT_VIDEODRIVER)) return;
    std::string drivers;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const std::string name = SDL_GetVideoDriver(i);
        if (name == "offscreen" || name == "dummy") continue;
        if (!drivers.empty()) drivers += ',';
        drivers += name;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
}

// Xlib, loaded by SDL's X11 driver at run time, is reached the same way, so
// the program needs no link to it. Its Display is opaque here.
using XIOErrorHandler = int (*)(void* display);
using XSetIOErrorHandlerFunction = XIOErrorHandler (*)(XIOErrorHandler handler);
using XDisplayStringFunction = char* (*)(void* display);

XDisplayStringFunction displayString = nullptr;

// Xlib's own handler calls exit(), whose handlers run SDL's shutdown on the
// dead connection, where it can wait for ever; so they are skipped. Xlib
// notices the loss only inside a call into it, never while output or a
// statistics file is being written, so the flushed output is whole.
int endOnLostDisplay(void* display) {
    std::cout << "lost the display: " << displayString(display) << std::endl;
    std::fflush(nullptr);
    std::_Exit(1);
}

void handleLostDisplay() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0) return;
    void* xlib = SDL_LoadObject("libX11.so.6");
    if (!xlib) return;
    auto setHandler =
        reinterpret_cast<XSetIOErrorHandlerFunction>(SDL_LoadFunction(xlib, "XSetIOErrorHandler"));
    displayString = reinterpret_cast<XDisplayStringFunction>(SDL_LoadFunction(xlib, "XDisplayString"));
    if (setHandler && displayString) setHandler(endOnLostDisplay);
}

}  // namespace

Window::Window(Image* source, const char* title, int32_t x, int32_t y, int32_t width, int32_t height)
    : sdlWindow(nullptr),
      texture(nullptr),
      renderer(nullptr),
      source(source),
      cachedPixels(nullptr),
      cachedPitch(0),
      cachedWidth(0),
      cachedHeight(0) {
    if (source) {
        if (width == -1) width = static_cast<int32_t>(source->getWidth());
        if (height == -1) height = static_cast<int32_t>(source->getHeight());
    }
    if (width <= 0) width = 1;
    if (height <= 0) height = 1;
    if (!sdlInitialized) {
        avoidWindowlessVideoDrivers();
        SDL_Init(SDL_INIT_TIMER | SDL_INIT_AUDIO | SDL_INIT_VIDEO);
        std::atexit(SDL_Quit);
        sdlInitialized = true;
    }
    // A failed SDL_Init takes video down with the subsystem that failed, so
    // video is started again alone. Where it cannot start, or no window opens,
    // SDL's error says why, and nothing more is asked of SDL that would
    // replace it.
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
    if (!lostDisplayHandled) {
        handleLostDisplay();
        lostDisplayHandled = true;
    }
    sdlWindow = SDL_CreateWindow(title, x, y, width, height, SDL_WINDOW_RESIZABLE);
    if (sdlWindow) renderer = createRenderer(sdlWindow);
}

Window::~Window() {
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(sdlWindow);
}

void Window::getSize(int32_t* width, int32_t* height) { SDL_GetWindowSize(sdlWindow, width, height); }

void Window::setSize(int32_t width, int32_t height) { SDL_SetWindowSize(sdlWindow, width, height); }

void Window::getPosition(int32_t* x, int32_t* y) { SDL_GetWindowPosition(sdlWindow, x, y); }

void Window::setPosition(int32_t x, int32_t y) { SDL_SetWindowPosition(sdlWindow, x, y); }

const char* Window::getTitle() { return SDL_GetWindowTitle(sdlWindow); }

void Window::setTitle(const char* title) { SDL_SetWindowTitle(sdlWindow, title); }

void Window::dropTexture() {
    if (texture) SDL_DestroyTexture(texture);
    texture = nullptr;
    cachedPixels = nullptr;
    cachedPitch = 0;
    cachedWidth = 0;
    cachedHeight = 0;
}

bool Window::syncTexture() {
    if (!source || !source->getPixels()) {
        dropTexture();
        return false;
    }
    const int32_t width = static_cast<int32_t>(source->getWidth());
    const int32_t height = static_cast<int32_t>(source->getHeight());
    if (source->getPixels() != cachedPixels || source->getPitch() != cachedPitch || width != cachedWidth ||
        height != cachedHeight) {
        if (texture) SDL_DestroyTexture(texture);
        // A failed creation leaves no texture but records the geometry, so it
        // is not retried every frame until the geometry changes again.
        texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
        cachedPixels = source->getPixels();
        cachedPitch = source->getPitch();
        cachedWidth = width;
        cachedHeight = height;
    }
    if (texture) SDL_UpdateTexture(texture, nullptr, source->getPixels(), source->getPitch());
    return true;
}

Image* Window::setSource(Image* image) {
    Image* previous = source;
    source = image;
    syncTexture();
    return previous;
}

void Window::present() {
    if (!syncTexture()) return;
    const SDL_Rect rect = {0, 0, cachedWidth, cachedHeight};
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, &rect, &rect);
    SDL_RenderPresent(renderer);
}

void Window::presentRegion(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    if (!syncTexture()) return;
    const int32_t width = static_cast<int32_t>(source->getWidth());
    const int32_t height = static_cast<int32_t>(source->getHeight());
    x1 = std::clamp(x1, 0, width);
    x2 = std::clamp(x2, 0, width);
    y1 = std::clamp(y1, 0, height);
    y2 = std::clamp(y2, 0, height);
    // Only one pair is put in order, as in Image::clipRect.
    if (x1 > x2)
        std::swap(x1, x2);
    else if (y1 > y2)
        std::swap(y1, y2);
    const SDL_Rect rect = {x1, y1, x2 - x1, y2 - y1};
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, &rect, &rect);
    SDL_RenderPresent(renderer);
}
