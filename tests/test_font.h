// A font for tests. The program's fonts never close their faces; the tests'
// fonts do, so that the leak check at exit stays quiet.
#pragma once

#include <SDL_ttf.h>

#include "graphics/font.h"

struct TestFont : Font {
    using Font::Font;
    TestFont(const TestFont&) = delete;
    TestFont& operator=(const TestFont&) = delete;
    ~TestFont() {
        if (getTtfFont()) TTF_CloseFont(getTtfFont());
    }
};
