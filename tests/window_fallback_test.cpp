// The window on a machine that offers no accelerated renderer and no sound:
// SDL's dummy video driver has only the software renderer, and an audio
// driver that does not exist makes the first window's SDL_Init of timer,
// audio and video fail as a whole. This file is its own process, so both
// drivers can be chosen before the first window starts SDL.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "graphics/window.h"

namespace {

const bool dummyDriverChosen = setenv("SDL_VIDEODRIVER", "dummy", 1) == 0;
const bool missingAudioDriverChosen = setenv("SDL_AUDIODRIVER", "no-such-driver", 1) == 0;

constexpr uint32_t clearColour = 0x000000;  // the renderer's draw colour, never set

// What the window shows, read back from its software renderer, whose frame
// stays in the window surface after the present.
std::vector<uint32_t> shown(Window& window, int32_t width, int32_t height) {
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    EXPECT_EQ(SDL_RenderReadPixels(window.getRenderer(), nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), 4 * width),
              0)
        << SDL_GetError();
    for (uint32_t& pixel : pixels) pixel &= 0xFFFFFF;
    return pixels;
}

// Every pixel different, with its top byte 0 as drawing leaves it.
void paintPattern(Image& image) {
    for (int32_t y = 0; y < static_cast<int32_t>(image.getHeight()); ++y)
        for (int32_t x = 0; x < static_cast<int32_t>(image.getWidth()); ++x)
            *image.pixelAt(x, y) = static_cast<uint32_t>(x * 2) << 16 | static_cast<uint32_t>(y * 2) << 8 | 0x40;
}

struct SoftwareWindow : ::testing::Test {
    static constexpr int32_t size = 100;
    Image image{size, size};
    Window window{&image, "brivoke app", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, -1, -1};

    void SetUp() override {
        ASSERT_TRUE(dummyDriverChosen);
        ASSERT_TRUE(missingAudioDriverChosen);
        ASSERT_NE(window.getSdlWindow(), nullptr) << "no window: " << SDL_GetError();
        ASSERT_STREQ(SDL_GetCurrentVideoDriver(), "dummy");
        paintPattern(image);
    }

    // Pixels inside [x, x + w) x [y, y + h) show the image, all others the
    // clear colour.
    void expectShown(int32_t x, int32_t y, int32_t w, int32_t h, const char* what) {
        const std::vector<uint32_t> got = shown(window, size, size);
        int mismatches = 0;
        for (int32_t py = 0; py < size; ++py)
            for (int32_t px = 0; px < size; ++px) {
                const bool inside = px >= x && px < x + w && py >= y && py < y + h;
                const uint32_t want = inside ? *image.pixelAt(px, py) : clearColour;
                const uint32_t actual = got[static_cast<size_t>(py) * size + px];
                if (actual != want && ++mismatches <= 3)
                    ADD_FAILURE() << what << ": window pixel (" << px << ", " << py << ") is 0x" << std::hex
                                  << actual << ", expected 0x" << want << std::dec;
            }
        EXPECT_EQ(mismatches, 0) << what;
    }
};

TEST_F(SoftwareWindow, FallsBackToTheRendererSdlCanGive) {
    ASSERT_NE(window.getRenderer(), nullptr) << "the window would stay black";
    SDL_RendererInfo info;
    ASSERT_EQ(SDL_GetRendererInfo(window.getRenderer(), &info), 0);
    EXPECT_STREQ(info.name, "software");

    // The fallback is needed here: the accelerated request finds nothing.
    SDL_Window* bare = SDL_CreateWindow("bare", 0, 0, 10, 10, 0);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(SDL_CreateRenderer(bare, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC), nullptr);
    SDL_DestroyWindow(bare);
}

// Video alone is started again after the failed SDL_Init; audio stays off.
TEST_F(SoftwareWindow, OpensWhereAudioCannotStart) {
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "audio started, so SDL_Init did not fail";
    EXPECT_NE(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    EXPECT_NE(window.getRenderer(), nullptr);
}

TEST_F(SoftwareWindow, PresentShowsTheImagePixelForPixel) {
    window.present();
    expectShown(0, 0, size, size, "present");
}

struct RegionCase {
    int32_t x1, y1, x2, y2;
    int32_t x, y, w, h;  // the rectangle expected on screen
};

TEST_F(SoftwareWindow, PresentRegionClampsAndOrdersOnePair) {
    const RegionCase cases[] = {
        {-5, 10, 50, 2, 0, 2, 50, 8},
        {120, 0, 90, 100, 90, 0, 10, 100},
        {10, 20, 30, 40, 10, 20, 20, 20},
        {-50, -50, 500, 500, 0, 0, size, size},
        // Only the x pair is ordered; the y pair stays reversed, so the
        // rectangle has a negative height and nothing is copied.
        {50, 10, -5, 2, 0, 0, 0, 0},
    };
    for (const RegionCase& c : cases) {
        // A full frame first, so that the clearing of the region's frame shows.
        window.present();
        window.presentRegion(c.x1, c.y1, c.x2, c.y2);
        const std::string what = "presentRegion(" + std::to_string(c.x1) + ", " + std::to_string(c.y1) + ", " +
                                 std::to_string(c.x2) + ", " + std::to_string(c.y2) + ")";
        expectShown(c.x, c.y, c.w, c.h, what.c_str());
    }
}

TEST_F(SoftwareWindow, AnImageWithoutPixelsPresentsNothing) {
    window.present();
    image.release();
    window.present();
    window.presentRegion(0, 0, size, size);
    EXPECT_EQ(window.getTexture(), nullptr);
    // Still the last frame: nothing was cleared, copied or presented.
    Image reference(size, size);
    paintPattern(reference);
    const std::vector<uint32_t> got = shown(window, size, size);
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x)
            ASSERT_EQ(got[static_cast<size_t>(y) * size + x], *reference.pixelAt(x, y)) << x << ", " << y;
}

}  // namespace
