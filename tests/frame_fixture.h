// The start-up network over a full-size image with both fonts, for the tests
// of the panel and the view, which draw what they show into that image.
#pragma once

#include <gtest/gtest.h>

#include "graphics/image.h"
#include "network/network.h"
#include "tests/pixel_probe.h"

struct FrameFixture : ::testing::Test {
    Image image{1024, 768};
    Canvas canvas{&image};
    probe::TestFont bigFont{&image, BRIVOKE_TEST_FONT, 24};
    probe::TestFont smallFont{&image, BRIVOKE_TEST_FONT, 20};
    Network network{canvas, bigFont, smallFont};

    // A frame starts from the cleared image.
    void clear() { canvas.fill(probe::background); }
};
