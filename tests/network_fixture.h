// A network over a real canvas, for the tests of the model and its step.
// The model never draws, so the fonts are only names: they are bound to
// untouched storage and never used.
#pragma once

#include "graphics/image.h"
#include "network/network.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

struct NetworkFixture : ::testing::Test {
    // Loads n nodes from rows of links, every parameter 1.0.
    void load(const std::vector<std::vector<uint32_t>>& rows) {
        std::vector<NodeSpec> specs;
        for (const auto& row : rows) specs.push_back(NodeSpec{row, 1.0, 1.0, 1.0});
        network.setGraph(static_cast<int32_t>(rows.size()), specs);
    }

    Image image{8, 8};
    Canvas canvas{&image};
    alignas(std::max_align_t) unsigned char fontStorage[256] = {};
    Font& font = *reinterpret_cast<Font*>(fontStorage);
    Network network{canvas, font, font};
};
