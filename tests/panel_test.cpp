// The editor panel: the hit tests and drags of its input, the automatic run,
// and probe pixels of real frames.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

#include "network/network.h"

namespace {

// Input never draws, so the canvas and fonts are only names here.
struct PanelInput : ::testing::Test {
    Canvas& canvas = *reinterpret_cast<Canvas*>(&storage);
    Font& font = *reinterpret_cast<Font*>(&storage);
    alignas(8) unsigned char storage[64] = {};
    Network network{canvas, font, font};

    // A drag acts in the next frame's mouseMove, with that frame's position.
    void dragTo(int32_t x, int32_t y) { network.mouseMove(x, y); }
};

// ---------------------------------------------------------------------------
// Left press on the start-up network: grid corner (176, 208), columns 208,
// 288 and 368.
// ---------------------------------------------------------------------------

enum class Grabs { nothing, grip, speed, slider, cell };

struct PressCase {
    int32_t x, y;
    bool result;
    Grabs grabs;
    int32_t row, column;  // slider row and column, or the toggled cell's b and a
};

void PrintTo(const PressCase& c, std::ostream* out) { *out << "press at (" << c.x << ", " << c.y << ")"; }

class LeftPress : public PanelInput, public ::testing::WithParamInterface<PressCase> {};

TEST_P(LeftPress, HitsTheRegionUnderIt) {
    const PressCase& c = GetParam();
    const auto before = network.adjacency;
    EXPECT_EQ(network.mouseDown(c.x, c.y), c.result) << "press at (" << c.x << ", " << c.y << ")";
    EXPECT_EQ(network.resizeDrag, c.grabs == Grabs::grip);
    EXPECT_EQ(network.speedDrag, c.grabs == Grabs::speed);
    EXPECT_EQ(network.sliderDrag, c.grabs == Grabs::slider);
    if (c.grabs == Grabs::slider) {
        EXPECT_EQ(network.sliderRow, c.row);
        EXPECT_EQ(network.sliderColumn, c.column);
    }
    auto expected = before;
    if (c.grabs == Grabs::cell) {
        expected[c.row][c.column] = 1;
        expected[c.column][c.row] = 1;
    }
    EXPECT_EQ(network.adjacency, expected);
    EXPECT_EQ(network.nodeCount, 4);
}

INSTANTIATE_TEST_SUITE_P(
    StartUpNetwork, LeftPress,
    ::testing::Values(
        PressCase{182, 213, true, Grabs::grip, 0, 0},       // 36 + 25 = 61 < 64
        PressCase{183, 213, false, Grabs::nothing, 0, 0},   // 49 + 25 = 74, and beyond the grid
        PressCase{171, 203, true, Grabs::grip, 0, 0},       // the grip before the cell under it
        PressCase{100, 100, true, Grabs::cell, 0, 1},       // toggles the edge 0-1
        PressCase{79, 100, false, Grabs::nothing, 0, 0},    // diagonal cell of node 0
        PressCase{80, 100, true, Grabs::cell, 0, 1},        // first column of cell (0, 1)
        PressCase{48, 80, false, Grabs::nothing, 0, 0},     // cell (0, 0), the diagonal
        PressCase{47, 100, false, Grabs::nothing, 0, 0},    // the row headers
        PressCase{100, 79, false, Grabs::nothing, 0, 0},    // the column headers
        PressCase{175, 207, true, Grabs::grip, 0, 0},       // 1 + 1 = 2
        PressCase{16, 208, false, Grabs::speed, 0, 0},      // speed band, reported as false
        PressCase{144, 243, false, Grabs::speed, 0, 0},     // its far corner
        PressCase{145, 220, false, Grabs::nothing, 0, 0},   // right of the band, below the grid
        PressCase{16, 244, false, Grabs::nothing, 0, 0},    // below the band
        PressCase{208, 60, true, Grabs::slider, -1, 0},     // alpha row for all nodes
        PressCase{272, 111, true, Grabs::slider, 0, 0},     // node 0's alpha, right end included
        PressCase{273, 111, false, Grabs::nothing, 0, 0},   // between the columns
        PressCase{288, 150, true, Grabs::slider, 2, 1},     // node 2's beta
        PressCase{432, 207, true, Grabs::slider, 3, 2},     // node 3's gamma, last row
        PressCase{300, 48, true, Grabs::slider, -1, 1},     // first row that grabs
        PressCase{300, 207, true, Grabs::slider, 3, 1},     // last row that grabs
        PressCase{300, 47, false, Grabs::nothing, 0, 0},    // above the first row
        PressCase{300, 208, false, Grabs::nothing, 0, 0},   // below the last row
        PressCase{-5000, -5000, false, Grabs::nothing, 0, 0},
        PressCase{2147483647, 2147483647, false, Grabs::nothing, 0, 0},
        PressCase{-2147483647 - 1, -2147483647 - 1, false, Grabs::nothing, 0, 0}));

TEST_F(PanelInput, CellPressTogglesAndTogglesBack) {
    EXPECT_TRUE(network.mouseDown(100, 100));
    EXPECT_EQ(network.adjacency[0][1], 1u);
    EXPECT_EQ(network.adjacency[1][0], 1u);
    EXPECT_TRUE(network.mouseDown(100, 100));
    EXPECT_EQ(network.adjacency[0][1], 0u);
    EXPECT_EQ(network.adjacency[1][0], 0u);
}

TEST_F(PanelInput, DragActsOnlyInMouseMove) {
    network.mouseDown(208, 60);
    EXPECT_EQ(network.parameters[0], std::vector<double>(4, 1.0));
    dragTo(240, 60);
    EXPECT_EQ(network.parameters[0], std::vector<double>(4, 0.5));
    EXPECT_EQ(network.parameters[1], std::vector<double>(4, 1.0));
}

TEST_F(PanelInput, ReleaseEndsEveryDrag) {
    network.mouseDown(208, 60);
    network.mouseUp(0, 0);
    dragTo(240, 60);
    EXPECT_EQ(network.parameters[0], std::vector<double>(4, 1.0));
    EXPECT_FALSE(network.sliderDrag);

    network.mouseUp(0, 0);  // with nothing held
    EXPECT_FALSE(network.resizeDrag || network.sliderDrag || network.speedDrag);
}

// ---------------------------------------------------------------------------
// Slider and speed drags, with their clamps
// ---------------------------------------------------------------------------

struct SliderCase {
    int32_t pressX, pressY;
    int32_t mouseX;
    int32_t column, node;  // node -1: every node
    double value;
};

void PrintTo(const SliderCase& c, std::ostream* out) {
    *out << "press at (" << c.pressX << ", " << c.pressY << "), mouse x " << c.mouseX;
}

class SliderDrag : public PanelInput, public ::testing::WithParamInterface<SliderCase> {};

TEST_P(SliderDrag, SetsTheClampedValue) {
    const SliderCase& c = GetParam();
    ASSERT_TRUE(network.mouseDown(c.pressX, c.pressY));
    dragTo(c.mouseX, 0);  // y plays no part once the slider is held
    for (int32_t column = 0; column < 3; ++column) {
        for (int32_t node = 0; node < 4; ++node) {
            const bool dragged = column == c.column && (c.node == -1 || c.node == node);
            EXPECT_EQ(network.parameters[column][node], dragged ? c.value : 1.0)
                << "column " << column << " node " << node;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(StartUpNetwork, SliderDrag,
                         ::testing::Values(SliderCase{208, 60, 240, 0, -1, 0.5},
                                           SliderCase{208, 60, 224, 0, -1, 0.25},
                                           SliderCase{300, 100, 304, 1, 0, 0.25},
                                           SliderCase{300, 100, 288 - 10, 1, 0, 0.0},
                                           SliderCase{300, 100, 288 + 100, 1, 0, 1.0},
                                           SliderCase{400, 190, 368 + 48, 2, 3, 0.75},
                                           SliderCase{400, 190, -2147483647 - 1, 2, 3, 0.0},
                                           SliderCase{400, 190, 2147483647, 2, 3, 1.0}));

TEST_F(PanelInput, SpeedDragIsClampedToZeroAndEight) {
    EXPECT_FALSE(network.mouseDown(16, 208));
    EXPECT_EQ(network.speed, 0.0);  // not before the next frame
    const struct {
        int32_t x;
        double speed;
    } cases[] = {{80, 4.0}, {200, 8.0}, {10, 0.0}, {24, 0.5}, {144, 8.0}, {-100000, 0.0}};
    for (const auto& c : cases) {
        dragTo(c.x, 500);
        EXPECT_EQ(network.speed, c.speed) << "mouse x " << c.x;
    }
    network.mouseUp(0, 0);
    dragTo(80, 500);
    EXPECT_EQ(network.speed, 0.0) << "the speed keeps its value after the release";
}

TEST_F(PanelInput, SliderRowRemovedWhileHeldWritesNothing) {
    ASSERT_TRUE(network.mouseDown(300, 207));  // node 3's beta
    std::vector<NodeSpec> graph(2);
    for (auto& spec : graph) spec.links = {0, 1};
    network.setGraph(2, graph);  // a smaller graph loaded while the slider is held
    dragTo(0, 0);
    EXPECT_EQ(network.parameters[1], std::vector<double>(2, 1.0));
    EXPECT_TRUE(network.sliderDrag);

    // The row for all nodes still reaches every node that exists.
    network.mouseUp(0, 0);
    ASSERT_TRUE(network.mouseDown(32 * 2 + 80 + 80, 60));
    network.setGraph(2, graph);
    dragTo(0, 0);
    EXPECT_EQ(network.parameters[1], std::vector<double>(2, 0.0));
}

// ---------------------------------------------------------------------------
// Right press
// ---------------------------------------------------------------------------

TEST_F(PanelInput, RightPressSetsPointerAndTargetWithoutAnEdge) {
    network.moved[0] = true;
    EXPECT_TRUE(network.mouseDownRight(100, 100));
    EXPECT_EQ(network.pointer[0], 1);
    EXPECT_EQ(network.target[0], 1);
    EXPECT_FALSE(network.moved[0]);
    EXPECT_EQ(network.adjacency[0][1], 0u);
}

TEST_F(PanelInput, RightPressOffTheCellsChangesNothing) {
    for (const auto& [x, y] : {std::pair{70, 100}, std::pair{120, 150}, std::pair{183, 213}, std::pair{208, 60},
                              std::pair{30, 100}, std::pair{-1, -1}}) {
        EXPECT_FALSE(network.mouseDownRight(x, y)) << "right press at (" << x << ", " << y << ")";
    }
    EXPECT_EQ(network.pointer, std::vector<int32_t>(4, -1));
    EXPECT_EQ(network.target, std::vector<int32_t>(4, -1));
    EXPECT_FALSE(network.sliderDrag);
}

// ---------------------------------------------------------------------------
// Grid resize
// ---------------------------------------------------------------------------

TEST_F(PanelInput, GridResizeGrowsShrinksAndStopsAtTwo) {
    network.adjacency[1][0] = network.adjacency[0][1] = 1;
    network.adjacency[3][1] = network.adjacency[1][3] = 1;
    network.parameters[0][3] = 0.25;
    network.parameters[1][3] = 0.5;
    network.parameters[2][3] = 0.75;
    network.pointer = {1, 3, -1, 1};
    network.target = {3, 0, -1, 1};
    network.moved = {true, false, false, true};
    network.moveCount = {5, 6, 7, 8};
    network.stepCount = 9;

    ASSERT_TRUE(network.mouseDown(182, 213));
    dragTo(400, 300);  // 11 whole cells across, 6 down
    ASSERT_EQ(network.nodeCount, 6);
    ASSERT_EQ(network.adjacency.size(), 6u);
    for (const auto& row : network.adjacency) EXPECT_EQ(row.size(), 6u);
    EXPECT_EQ(network.adjacency[1][0], 1u);
    EXPECT_EQ(network.adjacency[1][3], 1u);
    for (int32_t i = 0; i < 6; ++i) {
        for (int32_t node : {4, 5}) {
            EXPECT_EQ(network.adjacency[node][i], 0u);
            EXPECT_EQ(network.adjacency[i][node], 0u);
        }
    }
    EXPECT_EQ(network.pointer, (std::vector<int32_t>{1, 3, -1, 1, -1, -1}));
    EXPECT_EQ(network.target, (std::vector<int32_t>{3, 0, -1, 1, -1, -1}));
    EXPECT_EQ(network.moved, (std::vector<bool>{true, false, false, true, false, false}));
    EXPECT_EQ(network.moveCount, (std::vector<uint32_t>{5, 6, 7, 8, 0, 0}));
    EXPECT_EQ(network.parameters[0], (std::vector<double>{1, 1, 1, 0.25, 0.25, 0.25}));
    EXPECT_EQ(network.parameters[1], (std::vector<double>{1, 1, 1, 0.5, 0.5, 0.5}));
    EXPECT_EQ(network.parameters[2], (std::vector<double>{1, 1, 1, 0.75, 0.75, 0.75}));

    dragTo(150, 150);  // 3 across, 2 down
    ASSERT_EQ(network.nodeCount, 2);
    EXPECT_EQ(network.adjacency, (std::vector<std::vector<uint32_t>>{{0, 1}, {1, 0}}));
    EXPECT_EQ(network.pointer, (std::vector<int32_t>{1, -1}));  // node 1 pointed at 3
    EXPECT_EQ(network.target, (std::vector<int32_t>{-1, 0}));   // node 0 targeted 3
    EXPECT_EQ(network.moved, (std::vector<bool>{true, false}));
    EXPECT_EQ(network.moveCount, (std::vector<uint32_t>{5, 6}));
    EXPECT_EQ(network.parameters[0], (std::vector<double>{1, 1}));
    EXPECT_EQ(network.stepCount, 9u);

    for (const auto& [x, y] : {std::pair{100, 100}, std::pair{111, 400}, std::pair{400, 143}, std::pair{-400, -400},
                              std::pair{-2147483647 - 1, 0}}) {
        dragTo(x, y);
        EXPECT_EQ(network.nodeCount, 2) << "mouse at (" << x << ", " << y << ")";
    }
    dragTo(112, 144);  // exactly on the corner of a two-node grid
    EXPECT_EQ(network.nodeCount, 2);
    dragTo(144, 176);
    EXPECT_EQ(network.nodeCount, 3);
    EXPECT_EQ(network.parameters[0], (std::vector<double>{1, 1, 1}));
    EXPECT_EQ(network.mouseX, 144.0);
    EXPECT_EQ(network.mouseY, 176.0);
}

}  // namespace
