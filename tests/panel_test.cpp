// The editor panel: the hit tests and drags of its input, the automatic run,
// and probe pixels of real frames.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <vector>

#include "graphics/font.h"
#include "graphics/image.h"
#include "network/network.h"
#include "tests/frame_fixture.h"
#include "tests/pixel_probe.h"

namespace {

using probe::background;
using probe::Box;
using probe::over;
using probe::Probe;

// Drives the network's panel directly through its mouse handlers and draw, then checks its public
// members or the pixels of the drawn image. A press picks what is held, later moves change values
// through that hold, and a release ends it, so the tests call them in that order. The
// parameterised suites run one press or one drag per case from a table, while the other tests walk
// through longer sequences. The pixel tests extend the same fixture: they set members or press the
// mouse, draw one frame and compare chosen points and text boxes with colours blended in advance.
struct PanelInput : FrameFixture {
    // A drag acts in the next frame's mouseMove, with that frame's position.
    void dragTo(int32_t x, int32_t y) { network.mouseMove(x, y); }
};

// ---------------------------------------------------------------------------
// Left press on the start-up network: grid corner (176, 208), columns 208,
// 288 and 368.
// ---------------------------------------------------------------------------

enum class Grabs { nothing, grip, speed, slider, cell };

// One press and its expected outcome. Row and column are compared only for a slider or a cell, so
// the zeros in the other cases carry no meaning. A slider row of -1 is the row that serves all
// nodes.
struct PressCase {
    int32_t x, y;
    bool result;
    Grabs grabs;
    int32_t row, column;  // slider row and column, or the toggled cell's b and a
};

// GoogleTest finds this overload by argument lookup and uses it to show the parameter of a failing
// case, instead of dumping the bytes of the struct.
void PrintTo(const PressCase& c, std::ostream* out) { *out << "press at (" << c.x << ", " << c.y << ")"; }

// TEST_P needs both bases: the fixture supplies the network, the interface supplies GetParam.
// GoogleTest builds a new fixture object for every case.
class LeftPress : public PanelInput, public ::testing::WithParamInterface<PressCase> {};

TEST_P(LeftPress, HitsTheRegionUnderIt) {
    const PressCase& c = GetParam();
    // A copy, not a reference, because the press may change the matrix it is compared with.
    const auto before = network.adjacency;
    // The return value is checked apart from the drag flags, since the two can disagree: a press
    // on the speed band starts a drag and still returns false.
    EXPECT_EQ(network.mouseDown(c.x, c.y), c.result) << "press at (" << c.x << ", " << c.y << ")";
    EXPECT_EQ(network.resizeDrag, c.grabs == Grabs::grip);
    EXPECT_EQ(network.speedDrag, c.grabs == Grabs::speed);
    EXPECT_EQ(network.sliderDrag, c.grabs == Grabs::slider);
    if (c.grabs == Grabs::slider) {
        EXPECT_EQ(network.sliderRow, c.row);
        EXPECT_EQ(network.sliderColumn, c.column);
    }
    // Comparing the whole matrix also catches a press that changes some other cell. The start-up
    // graph has no edges, so a toggled cell can be written as 1 here, and its mirror cell must
    // change with it.
    auto expected = before;
    if (c.grabs == Grabs::cell) {
        expected[c.row][c.column] = 1;
        expected[c.column][c.row] = 1;
    }
    EXPECT_EQ(network.adjacency, expected);
    EXPECT_EQ(network.nodeCount, 4);
}

// The grid starts at (48, 80) with cells of 32 pixels, which puts the corner of four nodes at 48 +
// 4 * 32 = 176 and 80 + 4 * 32 = 208. A press at (100, 100) gives column 52 / 32 = 1 and row 20 /
// 32 = 0. Slider rows share the row heights: y 150 gives 70 / 32 = 2, and y 60 lies one row above
// the grid, hence -1. The last two cases use the int32_t limits, where a squared distance to the
// grip no longer fits in 32 bits.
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
        // The grip's edge: exactly 8 pixels from the corner is outside.
        PressCase{184, 208, false, Grabs::nothing, 0, 0},   // 64 is not below 64
        PressCase{168, 208, false, Grabs::nothing, 0, 0},
        PressCase{176, 200, false, Grabs::nothing, 0, 0},
        PressCase{176, 216, false, Grabs::nothing, 0, 0},
        PressCase{183, 208, true, Grabs::grip, 0, 0},       // 49
        PressCase{169, 208, true, Grabs::grip, 0, 0},
        PressCase{176, 201, true, Grabs::grip, 0, 0},
        PressCase{176, 215, true, Grabs::grip, 0, 0},
        PressCase{183, 211, true, Grabs::grip, 0, 0},       // 49 + 9 = 58
        PressCase{183, 212, false, Grabs::nothing, 0, 0},   // 49 + 16 = 65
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
    // The second press hits the same cell with no release in between, so a toggle needs no mouseUp
    // to be ready again.
    EXPECT_TRUE(network.mouseDown(100, 100));
    EXPECT_EQ(network.adjacency[0][1], 0u);
    EXPECT_EQ(network.adjacency[1][0], 0u);
}

TEST_F(PanelInput, DragActsOnlyInMouseMove) {
    network.mouseDown(208, 60);
    // The press alone leaves the value at 1.0, although x 208 is the slider's left end and would
    // mean 0.
    EXPECT_EQ(network.parameters[Parameter::alpha], std::vector<double>(4, 1.0));
    dragTo(240, 60);
    // (240 - 208) / 64 = 0.5, written to all four nodes because y 60 lies in the row for all
    // nodes. Beta must stay as it was.
    EXPECT_EQ(network.parameters[Parameter::alpha], std::vector<double>(4, 0.5));
    EXPECT_EQ(network.parameters[Parameter::beta], std::vector<double>(4, 1.0));
}

TEST_F(PanelInput, ReleaseEndsEveryDrag) {
    network.mouseDown(208, 60);
    network.mouseUp(0, 0);
    dragTo(240, 60);
    // Had the slider still been held, x 240 would have set 0.5.
    EXPECT_EQ(network.parameters[Parameter::alpha], std::vector<double>(4, 1.0));
    EXPECT_FALSE(network.sliderDrag);

    network.mouseUp(0, 0);  // with nothing held
    EXPECT_FALSE(network.resizeDrag || network.sliderDrag || network.speedDrag);
}

// ---------------------------------------------------------------------------
// Slider and speed drags, with their clamps
// ---------------------------------------------------------------------------

struct SliderCase {
    // The press chooses the slider; only the later mouse x decides the value. Column is the
    // parameter's index: 0 alpha, 1 beta, 2 gamma.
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
    // An assertion that stops the case, because without a held slider the value checks below would
    // say nothing about dragging.
    ASSERT_TRUE(network.mouseDown(c.pressX, c.pressY));
    dragTo(c.mouseX, 0);  // y plays no part once the slider is held
    for (int32_t column = 0; column < 3; ++column) {
        for (int32_t node = 0; node < 4; ++node) {
            // Every parameter that was not dragged must still hold its start value of 1.0, so a
            // write to a wrong row or column fails too.
            const bool dragged = column == c.column && (c.node == -1 || c.node == node);
            EXPECT_EQ(network.parameters[column][node], dragged ? c.value : 1.0)
                << "column " << column << " node " << node;
        }
    }
}

// The value is (mouse x - left end) / 64, limited to 0 through 1, with left ends at 208, 288 and
// 368. For example 304 gives 16 / 64 = 0.25 and 368 + 48 gives 48 / 64 = 0.75. The press position
// does not enter the value: pressing at 300 and moving to 304 gives 0.25, not a change relative to
// the press. The int32_t limits must clamp like any other position outside the track.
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
    // False is the expected answer here even though the press takes hold of the speed slider.
    EXPECT_FALSE(network.mouseDown(16, 208));
    EXPECT_EQ(network.speed, 0.0);  // not before the next frame
    // The speed is (x - 16) / 16, limited to 0 through 8: x 80 gives 64 / 16 = 4, and x 24 gives
    // 0.5. The cases run in one continuous drag, so a clamped position must not end the hold or
    // affect the next one.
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
    // The last case left the speed at 0, and x 80 would give 4 if the slider were still held.
    EXPECT_EQ(network.speed, 0.0) << "the speed keeps its value after the release";
}

TEST_F(PanelInput, SliderRowRemovedWhileHeldWritesNothing) {
    ASSERT_TRUE(network.mouseDown(300, 207));  // node 3's beta
    // Two nodes instead of four, so the held row 3 no longer has an entry in any parameter vector.
    std::vector<NodeSpec> graph(2);
    for (auto& spec : graph) spec.links = {0, 1};
    network.setGraph(2, graph);  // a smaller graph loaded while the slider is held
    // Mouse x 0 is left of the track and would write 0.0. The vector must keep both its length of
    // 2 and its values of 1.0.
    dragTo(0, 0);
    EXPECT_EQ(network.parameters[Parameter::beta], std::vector<double>(2, 1.0));
    // The hold itself outlives the change of graph; only the write is skipped, and the drag lasts
    // until the release.
    EXPECT_TRUE(network.sliderDrag);

    // The row for all nodes still reaches every node that exists.
    network.mouseUp(0, 0);
    // The sliders move with the grid: their first left end is 32 * nodes + 80, which is 208 for
    // four nodes and 144 for two. Beta's is 80 further right, at 224.
    ASSERT_TRUE(network.mouseDown(32 * 2 + 80 + 80, 60));
    network.setGraph(2, graph);
    dragTo(0, 0);
    EXPECT_EQ(network.parameters[Parameter::beta], std::vector<double>(2, 0.0));
}

// ---------------------------------------------------------------------------
// Right press
// ---------------------------------------------------------------------------

TEST_F(PanelInput, RightPressSetsPointerAndTargetWithoutAnEdge) {
    // Set beforehand so that the press can be seen to clear it.
    network.moved[0] = true;
    EXPECT_TRUE(network.mouseDownRight(100, 100));
    // The row of the cell names the node and its column the value stored: (100, 100) is row 0,
    // column 1, so entry 0 becomes 1. The same press with the left button would have toggled the
    // edge.
    EXPECT_EQ(network.pointer[0], 1);
    EXPECT_EQ(network.target[0], 1);
    EXPECT_FALSE(network.moved[0]);
    EXPECT_EQ(network.adjacency[0][1], 0u);
}

TEST_F(PanelInput, RightPressOffTheCellsChangesNothing) {
    // In order: two diagonal cells, a point just outside the grip, a slider, the row headers, and
    // a point off the panel. The slider shows that a right press does not start a drag either.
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
    // Both halves of the matrix are written by hand, because mirroring happens in draw and this
    // test never draws.
    network.adjacency[1][0] = network.adjacency[0][1] = 1;
    network.adjacency[3][1] = network.adjacency[1][3] = 1;
    // Node 3 gets values unlike the others, so that the source of a new node's parameters can be
    // recognised after growing.
    network.parameters[Parameter::alpha][3] = 0.25;
    network.parameters[Parameter::beta][3] = 0.5;
    network.parameters[Parameter::gamma][3] = 0.75;
    // Some entries name node 3 and others node 1. After the shrink to two nodes the first kind
    // must be reset and the second kept.
    network.pointer = {1, 3, -1, 1};
    network.target = {3, 0, -1, 1};
    network.moved = {true, false, false, true};
    network.moveCount = {5, 6, 7, 8};
    network.stepCount = 9;

    ASSERT_TRUE(network.mouseDown(182, 213));
    // The smaller count wins, since the grid is square: (400 - 48) / 32 = 11 and (300 - 80) / 32 =
    // 6 after dropping the fraction, so six nodes.
    dragTo(400, 300);  // 11 whole cells across, 6 down
    ASSERT_EQ(network.nodeCount, 6);
    ASSERT_EQ(network.adjacency.size(), 6u);
    for (const auto& row : network.adjacency) EXPECT_EQ(row.size(), 6u);
    EXPECT_EQ(network.adjacency[1][0], 1u);
    EXPECT_EQ(network.adjacency[1][3], 1u);
    for (int32_t i = 0; i < 6; ++i) {
        // Nodes 4 and 5 are new and must arrive without edges, in their rows as well as their
        // columns.
        for (int32_t node : {4, 5}) {
            EXPECT_EQ(network.adjacency[node][i], 0u);
            EXPECT_EQ(network.adjacency[i][node], 0u);
        }
    }
    // New nodes have neither pointer nor target, which -1 stands for, and they start unmoved with
    // a move count of 0.
    EXPECT_EQ(network.pointer, (std::vector<int32_t>{1, 3, -1, 1, -1, -1}));
    EXPECT_EQ(network.target, (std::vector<int32_t>{3, 0, -1, 1, -1, -1}));
    EXPECT_EQ(network.moved, (std::vector<bool>{true, false, false, true, false, false}));
    EXPECT_EQ(network.moveCount, (std::vector<uint32_t>{5, 6, 7, 8, 0, 0}));
    // New nodes take the parameters of the last node before the growth: both get node 3's 0.25,
    // not the default of 1.
    EXPECT_EQ(network.parameters[Parameter::alpha], (std::vector<double>{1, 1, 1, 0.25, 0.25, 0.25}));
    EXPECT_EQ(network.parameters[Parameter::beta], (std::vector<double>{1, 1, 1, 0.5, 0.5, 0.5}));
    EXPECT_EQ(network.parameters[Parameter::gamma], (std::vector<double>{1, 1, 1, 0.75, 0.75, 0.75}));

    // The drag goes on without a new press, so one hold can both grow and shrink the grid.
    dragTo(150, 150);  // 3 across, 2 down
    ASSERT_EQ(network.nodeCount, 2);
    EXPECT_EQ(network.adjacency, (std::vector<std::vector<uint32_t>>{{0, 1}, {1, 0}}));
    // An entry that names a removed node becomes -1, so no index past the node count is left
    // behind. Node 0's pointer to node 1 survives.
    EXPECT_EQ(network.pointer, (std::vector<int32_t>{1, -1}));  // node 1 pointed at 3
    EXPECT_EQ(network.target, (std::vector<int32_t>{-1, 0}));   // node 0 targeted 3
    EXPECT_EQ(network.moved, (std::vector<bool>{true, false}));
    EXPECT_EQ(network.moveCount, (std::vector<uint32_t>{5, 6}));
    EXPECT_EQ(network.parameters[Parameter::alpha], (std::vector<double>{1, 1}));
    // Resizing does not restart the count of steps.
    EXPECT_EQ(network.stepCount, 9u);

    // Each position has fewer than two whole cells in at least one direction: x 111 gives 63 / 32
    // = 1, and y 143 gives 63 / 32 = 1. Such positions leave the node count alone. The lowest int
    // is written as -2147483647 - 1 so that the pair is still deduced as int.
    for (const auto& [x, y] : {std::pair{100, 100}, std::pair{111, 400}, std::pair{400, 143}, std::pair{-400, -400},
                              std::pair{-2147483647 - 1, 0}}) {
        dragTo(x, y);
        EXPECT_EQ(network.nodeCount, 2) << "mouse at (" << x << ", " << y << ")";
    }
    dragTo(112, 144);  // exactly on the corner of a two-node grid
    EXPECT_EQ(network.nodeCount, 2);
    // (144 - 48) / 32 and (176 - 80) / 32 are both exactly 3, so reaching a cell's far border
    // already counts the cell.
    dragTo(144, 176);
    EXPECT_EQ(network.nodeCount, 3);
    // The third node copies node 1's value of 1. The 0.25 that node 3 once held is gone with the
    // shrink.
    EXPECT_EQ(network.parameters[Parameter::alpha], (std::vector<double>{1, 1, 1}));
    EXPECT_EQ(network.mouseX, 144.0);
    EXPECT_EQ(network.mouseY, 176.0);
}

// ---------------------------------------------------------------------------
// Automatic run
// ---------------------------------------------------------------------------

TEST_F(PanelInput, SpeedEightStepsOnTheEighthFrame) {
    network.speed = 8;  // 8/60 of a step per frame
    // A frame adds speed cubed / 64 / 60, so speed 8 gives 512 / 64 / 60 = 8/60. Seven frames
    // reach 56/60, still short of a step.
    for (int frame = 1; frame <= 7; ++frame) {
        network.draw(true);
        EXPECT_EQ(network.stepCount, 0u) << "frame " << frame;
        // A tolerance is needed because adding 8/60 repeatedly rounds a little differently from
        // one multiplication.
        EXPECT_NEAR(network.stepAccumulator, frame * 8 / 60.0, 1e-12) << "frame " << frame;
    }
    // The eighth frame reaches 64/60. One step runs and takes 1 away, and the remaining 4/60
    // carries over to later frames, which keeps the average rate right.
    network.draw(true);
    EXPECT_EQ(network.stepCount, 1u);
    EXPECT_NEAR(network.stepAccumulator, 4 / 60.0, 1e-12);
}

TEST_F(PanelInput, SpeedAtOrBelowOneHundredthStopsAndClearsTheRun) {
    for (double speed : {0.01, 0.0}) {
        network.speed = speed;
        // Nearly a whole step is waiting. It must be dropped rather than kept, or the run would
        // resume with an early step.
        network.stepAccumulator = 0.9;
        network.draw(true);
        EXPECT_EQ(network.stepAccumulator, 0.0) << "speed " << speed;
        EXPECT_EQ(network.stepCount, 0u) << "speed " << speed;
    }
    // Just above the limit the run is active again, and even this tiny speed must add something.
    network.speed = 0.0101;
    network.draw(true);
    EXPECT_GT(network.stepAccumulator, 0.0);
}

TEST_F(PanelInput, AutoRunStepsOnlyAboveOneAndCubesByMultiplying) {
    // Speed 8 from 1 - 8/60 reaches exactly 1: not above it, so no step.
    network.speed = 8;
    // The increment is written out as products in the same manner as the cube, so that subtracting
    // it here and adding it in draw meet at exactly 1.0.
    network.stepAccumulator = 1 - 8.0 * 8.0 * 8.0 / 64 / 60;
    network.draw(true);
    EXPECT_EQ(network.stepAccumulator, 1.0);
    EXPECT_EQ(network.stepCount, 0u);
    network.draw(true);
    EXPECT_EQ(network.stepCount, 1u);

    // At 0.03 the cube taken by two products differs in its last bit from
    // std::pow's.
    network.speed = 0.03;
    network.stepAccumulator = 0;
    network.draw(true);
    // Compared exactly, not within a tolerance: a difference in the last bit is what this line is
    // meant to notice. The order of the operations matters for the same reason.
    EXPECT_EQ(network.stepAccumulator, 0.03 * 0.03 * 0.03 / 64 / 60);
}

TEST_F(PanelInput, DrawKeepsTheLowerTriangle) {
    // The row index is the larger one in the lower triangle. Code that sets an edge must write the
    // lower entry, because an edge set only in the upper half disappears at the next draw.
    network.adjacency[2][1] = 1;  // lower: copied up
    network.adjacency[0][3] = 1;  // upper: overwritten by the lower 0
    network.draw(true);
    EXPECT_EQ(network.adjacency[1][2], 1u);
    EXPECT_EQ(network.adjacency[0][3], 0u);
}

// ---------------------------------------------------------------------------
// Pixels of real frames
// ---------------------------------------------------------------------------

struct PanelFrame : PanelInput {
    void frame(bool antialias = true) {
        // The colours are translucent, so drawing over the previous frame would blend twice and
        // leave old rings and lines in view. The clear lets a test call this repeatedly. Each call
        // also advances the automatic run by one frame if the speed is above its limit.
        clear();
        network.draw(antialias);
    }
    void expectText(Font&, int32_t pointSize, const char* text, int32_t x, int32_t y, uint32_t align, Box box) {
        probe::expectText(image, BRIVOKE_TEST_FONT, pointSize, text, 0xC0000000, x, y, align, box);
    }
    // A digit of the grid, in the box of its cell inside the grid lines.
    void expectCell(const char* digit, int32_t a, int32_t b) {
        const int32_t x = 64 + 32 * a;
        const int32_t y = 96 + 32 * b;
        expectText(bigFont, 24, digit, x, y, TextAlign::center, {x - 12, y - 12, x + 12, y + 12});
    }
};

constexpr Color ink = 0xC0000000;
// These are expected pixel values, blended by the same steps the panel is expected to take.
// Blending is not symmetric, so the order of the layers matters.
const uint32_t halfInk = over(background, ink, 128);  // a 2-pixel line centred on a pixel border
const uint32_t fullInk = over(background, ink);
const uint32_t track = over(background, 0x80000000);
const uint32_t knob = over(background, 0xFF202020);
// The light triangle is blended over ink already lying there, not over the bare background.
const uint32_t gripLight = over(fullInk, 0xC0FFFFFF);

TEST_F(PanelFrame, StartUpGridSlidersAndSpeed) {
    frame();
    std::vector<Probe> probes;
    // Five lines bound four cells. Each is two pixels wide and covers x - 1 and x, so the probes
    // at x - 2 and x + 1 pin the width from both sides.
    for (int32_t i = 0; i <= 4; ++i) {
        const int32_t x = 48 + 32 * i;
        const std::string line = "vertical line " + std::to_string(i);
        probes.push_back({x - 1, 150, halfInk, line});
        probes.push_back({x, 150, halfInk, line});
        probes.push_back({x + 1, 150, background, "right of " + line});
        probes.push_back({x - 2, 150, background, "left of " + line});
        probes.push_back({x, 47, background, "above " + line});
        // The vertical lines reach up through the column headers, from y 48, while the probe at y
        // 47 must still be empty.
        probes.push_back({x, 60, halfInk, line});
        if (i < 4) probes.push_back({x, 209, background, "below " + line});

        const int32_t y = 80 + 32 * i;
        const std::string row = "horizontal line " + std::to_string(i);
        probes.push_back({20, y - 1, halfInk, row});
        probes.push_back({20, y, halfInk, row});
        probes.push_back({20, y + 1, background, "below " + row});
        probes.push_back({20, y - 2, background, "above " + row});
        probes.push_back({15, y, background, "left of " + row});
        if (i < 4) probes.push_back({177, y, background, "right of " + row});
    }
    // Pixel (47, 79) belongs to both the first vertical and the first horizontal line, so it
    // receives half ink twice.
    probes.push_back({47, 79, over(halfInk, ink, 128), "crossing of the first lines, blended twice"});
    probes.push_back({178, 205, fullInk, "dark triangle of the grip"});
    probes.push_back({176, 208, gripLight, "light triangle of the grip"});

    for (int32_t c = 0; c < 3; ++c) {
        const int32_t left = 208 + 80 * c;
        // Row -1 is the row for all nodes, with its base at 112 - 32 = 80. At the start all values
        // are 1, so it shows its knob at the right end like the others.
        for (int32_t k = -1; k < 4; ++k) {
            const int32_t base = 112 + 32 * k;
            const std::string slider = "slider column " + std::to_string(c) + " row " + std::to_string(k);
            probes.push_back({left + 64, base - 1, knob, "knob at the right end of " + slider});
            probes.push_back({left + 5, base - 2, track, "left end of the track of " + slider});
            probes.push_back({left - 1, base - 2, background, "left of " + slider});
        }
    }
    // Speed 0 puts the knob at x 16, the left end of the band, and leaves the rest of the track
    // free.
    probes.push_back({16, 241, knob, "speed knob at the left end"});
    probes.push_back({30, 241, track, "speed track"});
    probes.push_back({140, 241, track, "speed track, right end"});

    // No pointer or target rings: the places they would take in every cell.
    for (int32_t a = 0; a < 4; ++a)
        for (int32_t b = 0; b < 4; ++b) probes.push_back({76 + 32 * a, 96 + 32 * b, background, "ring place"});
    probe::expectPixels(image, probes);

    // Column headers sit at y 64 and row headers at x 32, both carrying the node's number. With no
    // edges, all sixteen cells show a 0.
    for (int32_t i = 0; i < 4; ++i) {
        const std::string digit = std::to_string(i);
        expectText(bigFont, 24, digit.c_str(), 64 + 32 * i, 64, TextAlign::center,
                   {52 + 32 * i, 50, 76 + 32 * i, 78});
        expectText(bigFont, 24, digit.c_str(), 32, 96 + 32 * i, TextAlign::center,
                   {18, 84 + 32 * i, 46, 108 + 32 * i});
        for (int32_t b = 0; b < 4; ++b) expectCell("0", i, b);
    }
    const char* labels[3] = {"alpha", "beta", "gamma"};
    for (int32_t c = 0; c < 3; ++c) {
        const int32_t left = 208 + 80 * c;
        expectText(smallFont, 20, labels[c], left + 32, 32, TextAlign::center, {left, 18, left + 64, 46});
        for (int32_t k = -1; k < 4; ++k) {
            const int32_t base = 112 + 32 * k;
            // The box ends at base - 5, above the track at base - 2, so that only the number is
            // compared.
            expectText(smallFont, 20, "1.000", left + 32, base - 16, TextAlign::center,
                       {left + 4, base - 28, left + 58, base - 5});
        }
    }
    // The speed's own number, centred over its band: (16 + 144) / 2 = 80.
    expectText(smallFont, 20, "0.000", 80, 224, TextAlign::center, {40, 212, 120, 235});
    expectText(smallFont, 20, "count:            0", 480, 64, TextAlign::left, {470, 50, 900, 79});
    for (int32_t i = 0; i < 4; ++i) {
        const int32_t y = 96 + 32 * i;
        // No step yet: a dash stands in the number's column.
        expectText(smallFont, 20, "chance:        -", 480, y, TextAlign::left, {470, y - 14, 900, y + 14});
    }
}

TEST_F(PanelFrame, AntialiasOffGivesEveryVisitedPixelFullWeight) {
    frame(false);
    // Without antialiasing the line keeps its two pixel columns, 47 and 48, but both get full ink
    // instead of half. The pixel at 49 stays empty, so the line does not grow wider.
    probe::expectPixels(image, {{47, 150, fullInk, "vertical line 0"},
                                {48, 150, fullInk, "vertical line 0"},
                                {49, 150, background, "right of vertical line 0"}});
}

TEST_F(PanelFrame, EdgeShowsItsOnesOnBothSidesOfTheDiagonal) {
    ASSERT_TRUE(network.mouseDown(120, 120));  // row 1, column 2
    frame();
    // The column comes first here, so this is the mirrored cell and the next line is the one
    // pressed.
    expectCell("1", 1, 2);
    expectCell("1", 2, 1);
    expectCell("0", 0, 1);
    expectCell("0", 1, 1);
    expectCell("0", 2, 2);
}

// The target ring is drawn after the pointer ring, so where both circle the
// same cell the target's colour lies on top.
TEST_F(PanelFrame, PointerAndTargetRingsInTheNodesRow) {
    // Runs once for each entry of the colour table, setting node 2's state to match. Pointer and
    // target start in different cells, so that each colour can be seen alone.
    for (const NodeColours& c : nodeColours) {
        network.pointer[2] = 0;
        network.target[2] = 3;
        network.moved[2] = c.moved;
        frame();
        const std::string state = c.moved ? " of a node that moved" : " of a node that did not move";
        // Node 2's row is centred at y 160, with column 0 at x 64 and column 3 at x 160. The rings
        // have a radius of 12, which gives the probes at 76, 52 and 172.
        probe::expectPixels(image, {{76, 160, over(background, c.pointer), "pointer ring" + state},
                                    {64 - 12, 160, over(background, c.pointer), "pointer ring" + state},
                                    {172, 160, over(background, c.target), "target ring" + state},
                                    {160, 160 + 12, over(background, c.target), "target ring" + state},
                                    {76 + 32, 160, background, "no ring in cell (1, 2)"},
                                    {76, 96, background, "no ring in row 0"}});

        // Moves the target into the pointer's cell, so both rings now cover the same pixels.
        network.target[2] = 0;
        frame();
        const uint32_t targetOnTop = over(over(background, c.pointer), c.target);
        // If both orders blended to the same colour, the probes below would pass whichever ring
        // came last.
        ASSERT_NE(targetOnTop, over(over(background, c.target), c.pointer)) << "the order must show";
        probe::expectPixels(image, {{76, 160, targetOnTop, "both rings in one cell, right side" + state},
                                    {64, 160 - 12, targetOnTop, "both rings in one cell, top side" + state},
                                    {64 - 12, 160, targetOnTop, "both rings in one cell, left side" + state},
                                    {172, 160, background, "no ring left in cell (3, 2)" + state}});
    }
}

TEST_F(PanelFrame, ResizeDragMovesTheGripAndStretchesTheLines) {
    ASSERT_TRUE(network.mouseDown(182, 213));
    network.mouseMove(60, 100);  // left of and above a two-node grid: held at its corner
    frame();
    // (60, 100) holds no whole cell in either direction, so the count stays at four instead of
    // dropping to two, although the grip is drawn at the two-node corner.
    EXPECT_EQ(network.nodeCount, 4);
    probe::expectPixels(image, {{112, 144, gripLight, "grip held at the two-node corner"},
                                {176, 208, background, "the grip's old place"},
                                {48, 140, halfInk, "vertical line 0"},
                                {48, 150, background, "below the shortened vertical line 0"},
                                {176, 100, halfInk, "vertical line 4, still drawn"},
                                {100, 80, halfInk, "horizontal line 0"},
                                {120, 80, background, "right of the shortened horizontal line 0"}});

    network.mouseMove(400, 300);
    frame();
    EXPECT_EQ(network.nodeCount, 6);
    // Six nodes end at x 240 and y 272, but the lines run on to the mouse at (400, 300), past the
    // last whole cell.
    probe::expectPixels(image, {{400, 300, gripLight, "grip under the mouse"},
                                {240, 290, halfInk, "vertical line 6 reaching the mouse"},
                                {240, 302, background, "below vertical line 6"},
                                {390, 272, halfInk, "horizontal line 6 reaching the mouse"}});
}

TEST_F(PanelFrame, ValuesAndChances) {
    // One node that differs is enough to take the knob from the row for all nodes.
    network.parameters[Parameter::alpha][2] = 0.5;
    network.speed = 4;
    // At speed 4 a frame adds 1/60 of a step: no step runs in this frame.
    network.stepCount = 8;
    // Each chance is the node's move count over the step count: 3 / 8 is 37.5%. A step run during
    // the frame would change the divisor, so the speed has to stay low enough here.
    network.moveCount = {3, 0, 8, 1};
    frame();
    // The row for all nodes shows only its track while the nodes differ.
    probe::expectPixels(image, {{268, 78, track, "alpha row for all nodes without its knob"},
                                {208 + 32, 112 + 64 - 1, knob, "node 2's alpha knob at 0.5"},
                                {16 + 64, 241, knob, "speed knob at 4"}});
    // The number follows the slider: node 2's row has its base at 176, and the text is centred 16
    // above it.
    expectText(smallFont, 20, "0.500", 240, 160, TextAlign::center, {212, 148, 266, 168});
    expectText(smallFont, 20, "1.000", 80, 224, TextAlign::center, {40, 212, 120, 235});
    // The numbers are padded with spaces on the left so that the percent signs line up from 0 to
    // 100.
    const char* chances[4] = {"chance:   37.500%", "chance:    0.000%", "chance:  100.000%", "chance:   12.500%"};
    for (int32_t i = 0; i < 4; ++i) {
        const int32_t y = 96 + 32 * i;
        expectText(smallFont, 20, chances[i], 480, y, TextAlign::left, {470, y - 14, 900, y + 14});
    }
    expectText(smallFont, 20, "count:            8", 480, 64, TextAlign::left, {470, 50, 900, 79});
}

TEST_F(PanelFrame, RowForAllNodesNeedsExactlyEqualValues) {
    // The nearest double below 1 still prints as 1.000, so the difference shows only in the
    // missing knob. Equality is tested without a tolerance.
    network.parameters[Parameter::beta][3] = std::nextafter(1.0, 0.0);
    frame();
    // Beta's row for all nodes: track alone, no knob at its right end; gamma's
    // still shows its knob.
    probe::expectPixels(image, {{288 + 64, 79, background, "beta row for all nodes, no knob"},
                                {288 + 60, 78, track, "beta row for all nodes, its track"},
                                {368 + 64, 79, knob, "gamma row for all nodes, its knob"}});
}

}  // namespace
