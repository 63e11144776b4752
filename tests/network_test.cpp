#include "network/network.h"

#include <gtest/gtest.h>

namespace {

// The model never draws, so the canvas and fonts are only names here.
struct NetworkFixture : ::testing::Test {
    Canvas& canvas = *reinterpret_cast<Canvas*>(&storage);
    Font& font = *reinterpret_cast<Font*>(&storage);
    alignas(8) unsigned char storage[64] = {};
};

TEST_F(NetworkFixture, StartsWithFourUnjoinedNodes) {
    Network network(canvas, font, font);
    EXPECT_EQ(network.nodeCount, 4);
    EXPECT_EQ(network.nextNeighbour(0, -1), -1);
}

}  // namespace
