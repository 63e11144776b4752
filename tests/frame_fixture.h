// The start-up network over a full-size image with both fonts, for the tests
// of the panel and the view, which draw what they show into that image.
#pragma once

#include <gtest/gtest.h>

#include "graphics/image.h"
#include "network/network.h"
#include "tests/pixel_probe.h"

// The colours in which the panel's rings and the view's arrows must both show
// a node's pointer and target, for a node that moved in the last step and for
// one that did not.
struct NodeColours {
    bool moved;
    Color pointer, target;
};
inline constexpr NodeColours nodeColours[] = {{true, 0xC0008000, 0xC0808000}, {false, 0x60000080, 0xC0800000}};

struct FrameFixture : ::testing::Test {
    Image image{1024, 768};
    Canvas canvas{&image};
    probe::TestFont bigFont{&image, BRIVOKE_TEST_FONT, 24};
    probe::TestFont smallFont{&image, BRIVOKE_TEST_FONT, 20};
    Network network{canvas, bigFont, smallFont};

    // A frame starts from the cleared image.
    void clear() { canvas.fill(probe::background); }
};
