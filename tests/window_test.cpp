#include "graphics/window.h"

#include <SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>

#include <string>

namespace {

int pinLibrary(dl_phdr_info* info, size_t, void*) {
    if (info->dlpi_name && *info->dlpi_name) dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    return 0;
}

// The offscreen driver's OpenGL renderer loads Mesa, which keeps a few blocks
// only in its own globals until the process ends. SDL unloads it with the
// last window that used it, and the leak check at exit would then count those
// blocks as lost. So a first window loads the renderer's libraries (a present
// included) and they are pinned while it still stands.
struct PinRendererLibraries : ::testing::Environment {
    void SetUp() override {
        Image image(4, 4);
        Canvas(&image).fill(0);
        Window window(&image, "pin", 0, 0, -1, -1);
        window.present();
        dl_iterate_phdr(pinLibrary, nullptr);
    }
};
const auto* pinning = ::testing::AddGlobalTestEnvironment(new PinRendererLibraries);

struct SizeCase {
    const char* name;
    bool withImage;
    int32_t width;
    int32_t height;
    int32_t expectedWidth;
    int32_t expectedHeight;
};

TEST(WindowOpening, TakesItsSizeFromTheImageOrFallsBackToOnePixel) {
    const SizeCase cases[] = {
        {"-1 over an image", true, -1, -1, 1024, 768},
        {"-1 without an image", false, -1, -1, 1, 1},
        {"0 over an image", true, 0, 0, 1, 1},
        {"negative without an image", false, -7, 0, 1, 1},
        {"given width, image height", true, 300, -1, 300, 768},
    };
    Image image(1024, 768);
    for (const SizeCase& c : cases) {
        Window window(c.withImage ? &image : nullptr, "brivoke app", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                      c.width, c.height);
        int32_t width = 0, height = 0;
        window.getSize(&width, &height);
        EXPECT_EQ(width, c.expectedWidth) << c.name;
        EXPECT_EQ(height, c.expectedHeight) << c.name;
        EXPECT_NE(window.getRenderer(), nullptr) << c.name;
        EXPECT_EQ(window.getTexture(), nullptr) << c.name;
        EXPECT_EQ(window.getCachedWidth(), 0) << c.name;
    }
}

// SDL counts the initialisations of each subsystem; one shutdown of the
// timer ends it only if the windows initialised it once between them.
TEST(WindowOpening, InitialisesSdlOnce) {
    Window first(nullptr, "first", 0, 0, 10, 10);
    Window second(nullptr, "second", 0, 0, 10, 10);
    const Uint32 subsystems = SDL_INIT_TIMER | SDL_INIT_AUDIO | SDL_INIT_VIDEO;
    EXPECT_EQ(SDL_WasInit(subsystems), subsystems);
    SDL_QuitSubSystem(SDL_INIT_TIMER);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_TIMER), 0u);
    SDL_InitSubSystem(SDL_INIT_TIMER);
}

TEST(WindowOpening, TitleAndSizeRoundTrip) {
    Window window(nullptr, "brivoke app", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 200, 100);
    EXPECT_EQ(std::string(window.getTitle()), "brivoke app");
    window.setTitle("renamed");
    EXPECT_EQ(std::string(window.getTitle()), "renamed");
    window.setSize(320, 240);
    int32_t width = 0, height = 0;
    window.getSize(&width, &height);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 240);
}

// Marks a texture, so that a later look tells whether it is still the same
// object; an address alone can be reused by a new texture.
int textureMark = 0;
void mark(SDL_Texture* texture) { SDL_SetTextureUserData(texture, &textureMark); }
bool isMarked(SDL_Texture* texture) { return SDL_GetTextureUserData(texture) == &textureMark; }

struct TextureState {
    int32_t width = 0;
    int32_t height = 0;
    Uint32 format = 0;
    int access = -1;
};

TextureState query(SDL_Texture* texture) {
    TextureState state;
    SDL_QueryTexture(texture, &state.format, &state.access, &state.width, &state.height);
    return state;
}

struct WindowTexture : ::testing::Test {
    Image image{1024, 768};
    Window window{&image, "brivoke app", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, -1, -1};

    void SetUp() override { Canvas(&image).fill(0x00C0C0C0); }

    void expectCacheOf(const Image& shown) {
        EXPECT_EQ(window.getCachedPixels(), shown.getPixels());
        EXPECT_EQ(window.getCachedPitch(), shown.getPitch());
        EXPECT_EQ(window.getCachedWidth(), static_cast<int32_t>(shown.getWidth()));
        EXPECT_EQ(window.getCachedHeight(), static_cast<int32_t>(shown.getHeight()));
    }
    void expectNoTexture() {
        EXPECT_EQ(window.getTexture(), nullptr);
        EXPECT_EQ(window.getCachedPixels(), nullptr);
        EXPECT_EQ(window.getCachedPitch(), 0);
        EXPECT_EQ(window.getCachedWidth(), 0);
        EXPECT_EQ(window.getCachedHeight(), 0);
    }
};

TEST_F(WindowTexture, IsMadeOnTheFirstPresentAndKeptWhileTheImageStays) {
    EXPECT_EQ(window.getTexture(), nullptr);
    window.present();
    ASSERT_NE(window.getTexture(), nullptr);
    const TextureState state = query(window.getTexture());
    EXPECT_EQ(state.width, 1024);
    EXPECT_EQ(state.height, 768);
    EXPECT_EQ(state.format, static_cast<Uint32>(SDL_PIXELFORMAT_ARGB8888));
    EXPECT_EQ(state.access, SDL_TEXTUREACCESS_STREAMING);
    expectCacheOf(image);

    mark(window.getTexture());
    window.present();
    window.present();
    EXPECT_TRUE(isMarked(window.getTexture())) << "an unchanged image got a new texture";
}

// A narrower image in the same pitch band keeps its memory and its pitch;
// only the width tells the window that the texture no longer fits.
TEST_F(WindowTexture, IsRemadeWhenTheImageNarrows) {
    window.present();
    mark(window.getTexture());
    uint32_t* pixels = image.getPixels();
    image.resize(1000, 768);
    ASSERT_EQ(image.getPixels(), pixels);
    ASSERT_EQ(image.getPitch(), 4096);

    window.present();
    ASSERT_NE(window.getTexture(), nullptr);
    EXPECT_FALSE(isMarked(window.getTexture()));
    const TextureState state = query(window.getTexture());
    EXPECT_EQ(state.width, 1000);
    EXPECT_EQ(state.height, 768);
    expectCacheOf(image);
}

TEST_F(WindowTexture, IsRemadeWhenTheImageGrowsOrIsReplaced) {
    window.present();
    mark(window.getTexture());
    image.resize(1024, 800);
    window.present();
    EXPECT_FALSE(isMarked(window.getTexture())) << "after a new height";
    EXPECT_EQ(query(window.getTexture()).height, 800);
    expectCacheOf(image);

    Image other(640, 480);
    Canvas(&other).fill(0);
    mark(window.getTexture());
    EXPECT_EQ(window.setSource(&other), &image);
    EXPECT_EQ(window.getSource(), &other);
    EXPECT_FALSE(isMarked(window.getTexture())) << "after a new image";
    EXPECT_EQ(query(window.getTexture()).width, 640);
    expectCacheOf(other);
    EXPECT_EQ(window.setSource(&image), &other);
}

TEST_F(WindowTexture, IsDroppedWhenThereIsNothingToShow) {
    window.present();
    ASSERT_NE(window.getTexture(), nullptr);
    image.release();
    window.present();
    expectNoTexture();
    EXPECT_FALSE(window.syncTexture());

    Image shown(8, 8);
    Canvas(&shown).fill(0);
    window.setSource(&shown);
    EXPECT_TRUE(window.syncTexture());
    EXPECT_EQ(window.setSource(nullptr), &shown);
    expectNoTexture();
    window.present();
    window.presentRegion(0, 0, 8, 8);
    expectNoTexture();
}

// An image resized to nothing keeps its memory, so the window asks for a
// texture of no size, which SDL refuses; that must not be fatal, and is not
// asked again until the geometry changes.
TEST_F(WindowTexture, SurvivesAnImageOfNoSize) {
    window.present();
    uint32_t* pixels = image.getPixels();
    image.resize(0, 768);
    window.present();
    window.presentRegion(0, 0, 10, 10);
    EXPECT_EQ(window.getTexture(), nullptr);
    EXPECT_EQ(window.getCachedPixels(), pixels);
    EXPECT_EQ(window.getCachedWidth(), 0);

    image.resize(800, 600);
    Canvas(&image).fill(0x00C0C0C0);
    window.present();
    ASSERT_NE(window.getTexture(), nullptr);
    EXPECT_EQ(query(window.getTexture()).width, 800);
    expectCacheOf(image);
}

}  // namespace
