// The circle view: layout, hit test, dragging, and probe pixels of real frames.
#include "network/network_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "graphics/figure.h"
#include "graphics/font.h"
#include "graphics/image.h"
#include "network/network.h"
#include "tests/frame_fixture.h"
#include "tests/pixel_probe.h"

namespace {

using probe::background;
using probe::over;
using probe::Probe;

struct ViewFixture : FrameFixture {
    NetworkView view{network};

    void loadUnjoined(int32_t n) {
        std::vector<NodeSpec> graph(n);
        for (auto& spec : graph) spec.links.assign(n, 0);
        network.setGraph(n, graph);
    }
};

// ---------------------------------------------------------------------------
// Layout
// ---------------------------------------------------------------------------

TEST_F(ViewFixture, LaysTheNodesOutOnACircleBelowThePanel) {
    struct Expected {
        int32_t n;
        std::vector<Point> positions;
    };
    const Expected cases[] = {
        {4, {{640, 384}, {512, 512}, {384, 384}, {512, 256}}},
        {2, {{640, 320}, {384, 320}}},
        {7,
         {{640.0000000, 480.0000000},
          {591.8066947, 580.0744297},
          {483.5173207, 604.7907728},
          {396.6759851, 535.5371190},
          {396.6759847, 424.4628819},
          {483.5173198, 355.2092274},
          {591.8066940, 379.9255698}}},
    };
    for (const Expected& c : cases) {
        if (c.n != network.nodeCount) loadUnjoined(c.n);
        view.mouseMove(0, 0);  // notices the new count
        EXPECT_EQ(view.laidOutCount, c.n);
        ASSERT_EQ(view.positions.size(), c.positions.size());
        for (size_t i = 0; i < c.positions.size(); ++i) {
            EXPECT_NEAR(view.positions[i].x, c.positions[i].x, 1e-6) << c.n << " nodes, node " << i;
            EXPECT_NEAR(view.positions[i].y, c.positions[i].y, 1e-6) << c.n << " nodes, node " << i;
        }
    }
}

TEST_F(ViewFixture, SameCountKeepsDraggedPositionsAndNewCountDiscardsThem) {
    ASSERT_TRUE(view.mouseDown(640, 384));
    view.mouseMove(700, 700);
    view.mouseUp(700, 700);
    network.adjacency[1][0] = 1;  // edges and pointers keep the positions
    network.pointer[0] = 1;
    view.mouseMove(10, 10);
    EXPECT_EQ(view.positions[0].x, 700.0);
    EXPECT_EQ(view.positions[0].y, 700.0);

    loadUnjoined(4);  // a graph of the same size keeps them too
    view.mouseMove(10, 10);
    EXPECT_EQ(view.positions[0].x, 700.0);

    loadUnjoined(3);
    view.mouseMove(10, 10);
    ASSERT_EQ(view.positions.size(), 3u);
    EXPECT_NEAR(view.positions[0].x, 640, 1e-9);
    EXPECT_NEAR(view.positions[0].y, 352, 1e-9);
}

// ---------------------------------------------------------------------------
// Hit test and dragging
// ---------------------------------------------------------------------------

TEST_F(ViewFixture, HitTestTruncatesTheOffsets) {
    // Node 3 of the start-up layout, nearest the top of the image.
    struct Case {
        double dx, dy;
        bool hits;
    };
    const Case cases[] = {
        {23.9, 0, true},     // truncates to 23
        {24, 0, false},      // 576 is not below 576
        {17.5, 16.5, true},  // distance 24.05, but (17, 16) gives 545
        {17, 17, false},     // 578
        {-23.9, 0, true},    // truncates toward zero, to -23
        {0, -23.9, true},
        {0, 24, false},
    };
    for (const Case& c : cases) {
        // Presses are integers, so put the node off the grid by the fraction.
        view.positions[3] = Point{512 - (c.dx - std::trunc(c.dx)), 256 - (c.dy - std::trunc(c.dy))};
        const int32_t x = 512 + static_cast<int32_t>(std::trunc(c.dx));
        const int32_t y = 256 + static_cast<int32_t>(std::trunc(c.dy));
        view.dragging = false;
        EXPECT_EQ(view.mouseDown(x, y), c.hits) << "offset (" << c.dx << ", " << c.dy << ")";
        EXPECT_EQ(view.dragging, c.hits);
        if (c.hits) {
            EXPECT_EQ(view.dragIndex, 3);
        }
    }
}

TEST_F(ViewFixture, DraggedNodeFollowsTheMouseAnywhere) {
    ASSERT_TRUE(view.mouseDown(520, 510));  // node 1 at (512, 512)
    EXPECT_EQ(view.dragIndex, 1);
    for (const auto& [x, y] : {std::pair{600, 600}, std::pair{-5000, 100000}, std::pair{INT32_MAX, INT32_MIN}}) {
        view.mouseMove(x, y);
        EXPECT_EQ(view.positions[1].x, x);
        EXPECT_EQ(view.positions[1].y, y);
        view.draw(true);  // drawn far outside the image without harm
    }
    // Far from every other node, a press there still finds nothing, and it
    // does not end the drag under way.
    EXPECT_FALSE(view.mouseDown(0, 0));
    EXPECT_TRUE(view.dragging);
    EXPECT_TRUE(view.mouseDown(INT32_MAX, INT32_MIN));  // the truncation saturates
    view.mouseUp(0, 0);
    EXPECT_FALSE(view.dragging);
    view.mouseMove(1, 1);
    EXPECT_EQ(view.positions[1].x, INT32_MAX);
}

TEST_F(ViewFixture, OverlappingNodesGrabTheLowestIndex) {
    view.positions[2] = view.positions[0];
    EXPECT_TRUE(view.mouseDown(640, 384));
    EXPECT_EQ(view.dragIndex, 0);
    // A second press without a release takes the node it hits instead.
    EXPECT_TRUE(view.mouseDown(512, 256));
    EXPECT_EQ(view.dragIndex, 3);
}

TEST_F(ViewFixture, DragOfARemovedNodeMovesNothingUntilTheRelease) {
    ASSERT_TRUE(view.mouseDown(512, 256));  // node 3
    loadUnjoined(2);
    view.mouseMove(100, 100);
    ASSERT_EQ(view.positions.size(), 2u);
    EXPECT_NEAR(view.positions[0].x, 640, 1e-9);
    EXPECT_NEAR(view.positions[1].x, 384, 1e-9);
    EXPECT_TRUE(view.dragging);

    // A node that still exists is put back under the mouse after the layout.
    view.mouseUp(0, 0);
    ASSERT_TRUE(view.mouseDown(640, 320));
    loadUnjoined(5);
    view.mouseMove(100, 90);
    EXPECT_EQ(view.positions[0].x, 100.0);
    EXPECT_EQ(view.positions[0].y, 90.0);
    const NetworkView laidOut{network};
    EXPECT_EQ(view.positions[1].x, laidOut.positions[1].x);
    EXPECT_EQ(view.positions[1].y, laidOut.positions[1].y);
}

TEST_F(ViewFixture, PressBeforeTheNextLayoutUsesTheLastPositions) {
    loadUnjoined(2);  // not yet seen by the view
    EXPECT_FALSE(view.mouseDown(384, 384));  // node 2's old place; node 2 is gone
    EXPECT_TRUE(view.mouseDown(512, 512));   // node 1's old place
    EXPECT_EQ(view.dragIndex, 1);
}

// ---------------------------------------------------------------------------
// Pixels of real frames
// ---------------------------------------------------------------------------

struct ViewFrame : ViewFixture {
    void frame() {
        clear();
        view.draw(true);
    }
    // The pixel `distance` from node i's centre toward node o.
    Probe toward(int32_t i, int32_t o, double distance, uint32_t expected, const std::string& what) const {
        const Point& from = view.positions[i];
        const Point& to = view.positions[o];
        const double length = std::hypot(to.x - from.x, to.y - from.y);
        return {static_cast<int32_t>(from.x + distance * (to.x - from.x) / length),
                static_cast<int32_t>(from.y + distance * (to.y - from.y) / length), expected, what};
    }
    void join(int32_t a, int32_t b) {
        network.adjacency[std::max(a, b)][std::min(a, b)] = 1;
        network.symmetrize();
    }
    // Three nodes at the given places, node 0 joined to both others.
    void placeFork(Point centre, Point first, Point second) {
        loadUnjoined(3);
        view.mouseMove(0, 0);
        view.positions = {centre, first, second};
        join(0, 1);
        join(0, 2);
    }
};

const uint32_t plainRing = over(background, 0x80404040);

TEST_F(ViewFrame, StartUpShowsFourPlainNodesAndNoArrows) {
    frame();
    std::vector<Probe> probes;
    const int32_t centres[4][2] = {{640, 384}, {512, 512}, {384, 384}, {512, 256}};
    for (int32_t i = 0; i < 4; ++i) {
        const int32_t x = centres[i][0];
        const int32_t y = centres[i][1];
        const std::string node = "node " + std::to_string(i);
        probes.push_back({x + 22, y, plainRing, "ring of " + node});
        probes.push_back({x - 22, y, plainRing, "ring of " + node});
        probes.push_back({x, y + 22, plainRing, "ring of " + node});
        probes.push_back({x, y - 22, plainRing, "ring of " + node});
        probes.push_back({x + 12, y + 5, background, "disc of " + node});
        probes.push_back({x + 25, y, background, "outside " + node});
        // Where arrows toward any neighbour would lie.
        for (int32_t k = 0; k < 8; ++k) {
            const double angle = k * 0.7853981633974483;
            probes.push_back({x + static_cast<int32_t>(36 * std::cos(angle)),
                              y + static_cast<int32_t>(36 * std::sin(angle)), background, "no arrow at " + node});
        }
    }
    probes.push_back({448, 448, background, "no edge between nodes 1 and 2"});
    probe::expectPixels(image, probes);
    // Labels sit at the truncated centre: node 3 lies a few billionths of a
    // pixel left of x = 512 (the short full turn), so its label is at 511.
    const int32_t labels[4][2] = {{640, 384}, {512, 512}, {384, 384}, {511, 256}};
    for (int32_t i = 0; i < 4; ++i) {
        const std::string label = std::to_string(i);
        const int32_t x = labels[i][0];
        const int32_t y = labels[i][1];
        probe::expectText(image, BRIVOKE_TEST_FONT, 24, label.c_str(), 0xC0000000, x, y, TextAlign::center,
                          {x - 13, y - 13, x + 13, y + 13});
    }
}

// A node's ring and disc share no pixel (one ends where the other begins, at
// the pixel centre's distance), so what overlap can show is node against
// node: the later one lies on top, and inside its opaque disc nothing of the
// earlier node shows.
TEST_F(ViewFrame, LaterNodeLiesOverTheEarlierOne) {
    const struct {
        int32_t lower, upper;  // the node drawn first and the one drawn over it
    } cases[] = {{0, 1}, {2, 3}};
    for (const auto& c : cases) {
        const Point upperCentre{520, 500};
        view.positions[c.upper] = upperCentre;
        view.positions[c.lower] = Point{100, 700};
        frame();
        Image alone;
        image.copy(&alone);

        // 20 pixels left: the earlier node's ring crosses the later one's disc.
        view.positions[c.lower] = Point{500, 500};
        frame();
        const std::string nodes = "node " + std::to_string(c.upper) + " over node " + std::to_string(c.lower);
        std::vector<Probe> probes;
        for (int32_t y = 480; y < 520; ++y) {
            for (int32_t x = 500; x < 540; ++x) {
                if (std::hypot(x - upperCentre.x, y - upperCentre.y) < 19)
                    probes.push_back({x, y, *alone.pixelAt(x, y), nodes + ", inside the upper disc"});
            }
        }
        probe::expectPixels(image, probes);
    }
}

TEST_F(ViewFrame, EdgeIsFourPixelsWideAndRunsUnderTheDiscs) {
    join(1, 2);  // from (512, 512) to (384, 384)
    frame();
    probe::expectPixels(
        image, {{448, 448, over(background, 0x80000000), "middle of the edge"},
                // 1.41 pixels off the axis of a line 4 wide: coverage 0.586
                {449, 447, over(background, 0x80000000, 150), "side of the edge"},
                {447, 449, over(background, 0x80000000, 150), "other side of the edge"},
                {450, 446, background, "2.83 pixels off the axis, outside the edge"},
                {500, 500, background, "the edge under node 1's disc"},
                {396, 396, background, "the edge under node 2's disc"},
                {600, 420, background, "no edge from node 0"}});
}

TEST_F(ViewFrame, PointerAndTargetArrows) {
    join(0, 1);
    for (const NodeColours& c : nodeColours) {
        network.pointer[0] = 1;
        network.target[0] = 1;
        network.moved[0] = c.moved;
        frame();
        // A node that moved onto its target is highlighted.
        const Color ring = c.moved ? 0x80408040 : 0x80404040;
        const Color disc = c.moved ? 0xFFC0E0C0 : 0xFFC0C0C0;
        const std::string state = c.moved ? ", moved" : ", not moved";
        // The edge lies under both arrows; the pointer arrow covers the
        // target arrow, which points the same way.
        const uint32_t edge = over(background, 0x80000000);
        const uint32_t arrows = over(over(edge, c.target), c.pointer);
        probe::expectPixels(image, {toward(0, 1, 34, arrows, "arrows of node 0 toward node 1" + state),
                                    toward(0, 1, 40, arrows, "arrows near their tip" + state),
                                    toward(0, 1, 47, edge, "beyond the arrows' tip, the edge alone" + state),
                                    toward(0, 1, 22, over(edge, ring), "ring of node 0 over the edge" + state),
                                    {640 + 12, 384 + 5, over(background, disc), "disc of node 0" + state},
                                    toward(1, 0, 34, edge, "node 1 points nowhere: the edge alone" + state),
                                    toward(0, 2, 34, background, "no arrow toward node 2" + state)});
    }
}

TEST_F(ViewFrame, ReadsTheEntryInTheOtherNodesRow) {
    // Only one triangle of the matrix holds the edge between 0 and 1: the
    // view reads row u column i for edges and row t (or p) column i for
    // node i's arrows and highlight, not the mirrored entry.
    const uint32_t edge = over(background, 0x80000000);
    const struct {
        uint32_t lower, upper;  // entries (1, 0) and (0, 1)
        bool edgeAndNode0Arrows, node1Arrows;
    } cases[] = {{1, 0, true, false}, {0, 1, false, true}};
    for (const auto& c : cases) {
        network.adjacency[1][0] = c.lower;
        network.adjacency[0][1] = c.upper;
        network.pointer = {1, 0, -1, -1};
        network.target = {1, 0, -1, -1};
        network.moved = {true, true, false, false};
        frame();
        const uint32_t under = c.edgeAndNode0Arrows ? edge : background;
        const uint32_t from0 = c.edgeAndNode0Arrows ? over(over(edge, 0xC0808000), 0xC0008000) : under;
        const uint32_t from1 = c.node1Arrows ? over(over(under, 0xC0808000), 0xC0008000) : under;
        const std::string entries =
            " with (1, 0) = " + std::to_string(c.lower) + ", (0, 1) = " + std::to_string(c.upper);
        probe::expectPixels(
            image, {toward(0, 1, 60, under, "edge" + entries),
                    toward(0, 1, 34, from0, "node 0's arrows" + entries),
                    toward(1, 0, 34, from1, "node 1's arrows" + entries),
                    toward(0, 1, -22, over(background, c.edgeAndNode0Arrows ? 0x80408040 : 0x80404040),
                           "node 0's ring" + entries),
                    toward(1, 0, -22, over(background, c.node1Arrows ? 0x80408040 : 0x80404040),
                           "node 1's ring" + entries)});
    }
}

TEST_F(ViewFrame, TargetWithoutAnEdgeDrawsNoArrow) {
    network.pointer[0] = 1;
    network.target[0] = 1;
    network.moved[0] = true;
    frame();
    probe::expectPixels(image, {toward(0, 1, 34, background, "no arrow toward a node that is not a neighbour"),
                                toward(0, 1, 22, plainRing, "node 0 not highlighted")});
}

TEST_F(ViewFrame, SweepTurnsByIncreasingAngleAcrossTheWrap) {
    // Node 0 points at node 1 in direction 3 and targets node 2 in direction
    // -3; halfway through, the sweep points straight left, not right.
    placeFork({500, 500}, {500 + 100 * std::cos(3.0), 500 + 100 * std::sin(3.0)},
              {500 + 100 * std::cos(-3.0), 500 + 100 * std::sin(-3.0)});
    network.pointer[0] = 1;
    network.target[0] = 2;
    network.moved[0] = true;
    network.stepAccumulator = 0.5;
    frame();
    probe::expectPixels(image, {{448, 500, over(background, 0xA0808080), "sweep arrow pointing left"},
                                {552, 500, background, "no sweep arrow pointing right"}});

    network.stepAccumulator = 0;  // no animation while the run is off
    frame();
    probe::expectPixels(image, {{448, 500, background, "no sweep arrow with the run off"}});
}

// With the pointer on the target there is no turn to make: the sweep points
// at that node whatever the phase, and does not go once round the circle.
TEST_F(ViewFrame, SweepPointsAtTheTargetWhenThePointerIsOnIt) {
    join(0, 1);  // node 1 lies down and to the left of node 0
    network.pointer[0] = 1;
    network.target[0] = 1;
    const uint32_t edge = over(background, 0x80000000);
    const uint32_t sweep = over(edge, 0xA0808080);
    const struct {
        bool moved;
        double phase;
    } cases[] = {{true, 0.5}, {true, 0.3}, {true, 1.0}, {false, 0.5}};
    for (const auto& c : cases) {
        network.moved[0] = c.moved;
        network.stepAccumulator = c.phase;
        frame();
        const std::string state = std::string(c.moved ? "moved" : "not moved") + ", phase " + std::to_string(c.phase);
        probe::expectPixels(image, {toward(0, 1, 52, sweep, "sweep arrow toward node 1, " + state),
                                    toward(0, 1, -52, background, "no sweep arrow away from node 1, " + state)});
    }
}

TEST_F(ViewFrame, ContestMarkers) {
    loadUnjoined(2);  // nodes at (640, 320) and (384, 320)
    view.mouseMove(0, 0);
    join(0, 1);
    network.pointer = {1, 0};
    network.target = {1, 0};
    network.stepAccumulator = 0.5;

    // Neither moved and each points at the other: from each node a marker of
    // radius 6 halfway between the midpoint (512, 320) and the node.
    network.moved = {false, false};
    frame();
    const uint32_t once = over(background, 0x60800000);
    probe::expectPixels(image, {{576, 315, once, "marker travelling to node 0"},
                                {448, 315, once, "marker travelling to node 1"},
                                {512, 315, background, "no marker at the midpoint"}});

    // Both moved: each sees the other target it, and the growing marker of
    // radius 7 is blended twice at the midpoint.
    network.moved = {true, true};
    frame();
    probe::expectPixels(image, {{512, 315, over(once, 0x60800000), "contest marker, blended twice"},
                                {576, 315, background, "no travelling marker"}});
}

// At m = 0.5 the phase and its complement coincide; 0.3 tells them apart and
// makes 192 m fractional (57.6, truncated to 57).
TEST_F(ViewFrame, SweepAndMarkersFollowThePhaseNotItsComplement) {
    // Node 0 points right at node 1 and targets node 2 straight below it: at
    // 0.3 the sweep has turned 0.3 of the quarter turn, 27 degrees.
    placeFork({500, 500}, {600, 500}, {500, 600});
    network.pointer = {1, -1, -1};
    network.target = {2, -1, -1};
    network.moved = {true, false, false};
    network.stepAccumulator = 0.3;
    frame();
    const double turned = 0.3 * 1.5707963267948966;
    const double complement = 0.7 * 1.5707963267948966;
    probe::expectPixels(
        image, {{500 + static_cast<int32_t>(52 * std::cos(turned)), 500 + static_cast<int32_t>(52 * std::sin(turned)),
                 over(background, 0xA0808080), "sweep arrow 0.3 of the way from pointer to target"},
                {500 + static_cast<int32_t>(52 * std::cos(complement)),
                 500 + static_cast<int32_t>(52 * std::sin(complement)), background, "nothing 0.7 of the way"}});
}

TEST_F(ViewFrame, ContestMarkersAtAPhaseOtherThanHalf) {
    loadUnjoined(2);  // nodes at (640, 320) and (384, 320), midpoint (512, 320)
    view.mouseMove(0, 0);
    join(0, 1);
    network.pointer = {1, 0};
    network.target = {1, 0};
    network.stepAccumulator = 0.3;
    const double m = 0.3;

    struct Marker {
        double x, y, inner, outer;
    };
    // The marker area against the edge and the expected rings drawn alone.
    const auto expectMarkers = [&](const std::vector<Marker>& rings, Color color, const probe::Box& box,
                                   const std::string& what) {
        Image reference(image.getWidth(), image.getHeight());
        Canvas referenceCanvas(&reference);
        referenceCanvas.fill(background);
        Line(640, 320, 384, 320, 4).draw(&referenceCanvas, 0x80000000, true);
        for (const Marker& r : rings) Ring(r.x, r.y, r.inner, r.outer).draw(&referenceCanvas, color, true);
        std::vector<Probe> probes;
        for (int32_t y = box.top; y < box.bottom; ++y)
            for (int32_t x = box.left; x < box.right; ++x) probes.push_back({x, y, *reference.pixelAt(x, y), what});
        probe::expectPixels(image, probes);
    };

    // Case 1 from each node: radius 13 - (12 m + 1), opacity 192 - 57, 0.3 of
    // the way from the midpoint to the node.
    network.moved = {false, false};
    frame();
    const double shrunk = 13 - (12 * m + 1);
    const Color fading = 135u * 16777216u + 0x800000u;
    expectMarkers({{512 * (1 - m) + 640 * m, 320 * (1 - m) + 320 * m, shrunk / 2, shrunk}}, fading,
                  {538, 308, 564, 333}, "marker travelling to node 0");
    expectMarkers({{512 * (1 - m) + 384 * m, 320 * (1 - m) + 320 * m, shrunk / 2, shrunk}}, fading,
                  {461, 308, 487, 333}, "marker travelling to node 1");

    // Case 2 from both nodes at the midpoint: radius 12 m + 1, opacity 57.
    network.moved = {true, true};
    frame();
    const double grown = 12 * m + 1;
    expectMarkers({{512, 320, grown / 2, grown}, {512, 320, grown / 2, grown}}, 57u * 16777216u + 0x800000u,
                  {500, 308, 525, 333}, "contest marker");
}

TEST_F(ViewFrame, NodeDraggedFarOutsideStillDrawsWhatReachesTheImage) {
    join(0, 1);
    network.pointer[0] = 1;
    network.target[0] = 1;
    network.pointer[1] = 0;
    network.target[1] = 0;
    network.stepAccumulator = 0.5;
    ASSERT_TRUE(view.mouseDown(512, 512));
    view.mouseMove(-3000, 5000);
    frame();
    const uint32_t edge = over(background, 0x80000000);
    const uint32_t arrows = over(over(edge, 0xC0800000), 0x60000080);
    probe::expectPixels(image, {toward(0, 1, 34, arrows, "arrows toward the far node"),
                                toward(0, 1, 100, over(background, 0x80000000), "edge toward the far node")});
}

}  // namespace
