#include "network/network_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "graphics/figure.h"
#include "graphics/font.h"
#include "network/network.h"
#include "network/panel_layout.h"

namespace {

// Truncates toward zero into 32 bits, saturating: a node dragged far outside
// the window can lie further from a press than an int32 holds.
int32_t truncateSaturated(double value) {
    if (std::isnan(value)) return 0;
    if (value <= -2147483648.0) return INT32_MIN;
    if (value >= 2147483647.0) return INT32_MAX;
    return static_cast<int32_t>(value);
}

// A label far outside the image draws nothing wherever it is; holding it
// within a million pixels keeps the text placement's sums inside 32 bits.
int32_t labelCoordinate(double value) { return truncateSaturated(std::clamp(value, -1e6, 1e6)); }

double directionBetween(const Point& from, const Point& to) { return std::atan2(to.y - from.y, to.x - from.x); }

// A triangle pointing away from the node's centre in the given direction; its
// base, 20 pixels wide, lies `distance` from the centre and its tip 16 beyond.
void drawArrow(Canvas& canvas, const Point& centre, double direction, double distance, Color color, bool antialias) {
    const double c = std::cos(direction);
    const double s = std::sin(direction);
    const Point base{centre.x + distance * c, centre.y + distance * s};
    // Tip first, then the two base corners: down the left side, up the right.
    const Point corners[3] = {{base.x + 16 * c, base.y + 16 * s},
                              {base.x + 10 * s, base.y + 10 * -c},
                              {base.x - 10 * s, base.y - 10 * -c}};
    Polygon arrow(corners, 3);
    arrow.draw(&canvas, color, antialias);
}

// The nodes that exist in the network and have a position. The frame lays
// out before anything reads them, but a press queued behind a change of node
// count meets the positions of the last layout.
int32_t positionedCount(const Network& network, const std::vector<Point>& positions) {
    return static_cast<int32_t>(std::min(static_cast<size_t>(std::max(network.nodeCount, 0)), positions.size()));
}

// Every pass below reads only nodes that have a position.
struct Scene {
    const Network& network;
    const std::vector<Point>& positions;
    int32_t n;
    bool antialias;

    bool namesNode(int32_t index) const { return index >= 0 && index < n; }
    // Node i's arrow toward node o is drawn when o is a neighbour of i.
    bool arrowToward(int32_t i, int32_t o) const { return namesNode(o) && network.adjacency[o][i] != 0; }
};

// From the lower triangle.
void drawEdges(const Scene& scene) {
    for (int32_t u = 1; u < scene.n; ++u) {
        for (int32_t i = 0; i < u; ++i) {
            if (scene.network.adjacency[u][i] == 0) continue;
            const Point& from = scene.positions[u];
            const Point& to = scene.positions[i];
            Line edge(from.x, from.y, to.x, to.y, 4);
            edge.draw(&scene.network.canvas, 0x80000000, scene.antialias);
        }
    }
}

// Node i's arrow toward node o, when o is its neighbour; its direction is
// the sweep's start or end.
std::optional<double> drawArrowToward(const Scene& scene, int32_t i, int32_t o, Color color) {
    if (!scene.arrowToward(i, o)) return std::nullopt;
    const double direction = directionBetween(scene.positions[i], scene.positions[o]);
    drawArrow(scene.network.canvas, scene.positions[i], direction, 28, color, scene.antialias);
    return direction;
}

// The sweep arrow turns from the pointer's direction to the target's as the
// next automatic step comes near; m is the phase, 0 to 1.
double sweepDirection(bool moved, double pointerDirection, double targetDirection, double m) {
    if (!moved) return targetDirection;
    // Turn by increasing angle from the pointer to the target.
    if (pointerDirection > targetDirection) targetDirection += 6.28318530718;
    return targetDirection * m + pointerDirection * (1 - m);
}

// Between node i and its target t: one marker travelling home to i after t
// took i's place, or one growing at the midpoint before a contest.
void drawContestMarker(const Scene& scene, int32_t i, int32_t t, double m) {
    const Network& net = scene.network;
    const Point& node = scene.positions[i];
    const Point& other = scene.positions[t];
    const int32_t fade = static_cast<int32_t>(192 * m);
    const Point middle{(node.x + other.x) / 2, (node.y + other.y) / 2};
    if (net.pointer[t] == i && !net.moved[i]) {
        // Shrinks and fades while it travels from the midpoint to node i.
        const double radius = 13 - (12 * m + 1);
        const uint32_t opacity = static_cast<uint32_t>(192 - fade);
        Ring marker(middle.x * (1 - m) + node.x * m, middle.y * (1 - m) + node.y * m, radius / 2, radius);
        marker.draw(&net.canvas, opacity * 16777216u + 0x800000u, scene.antialias);
    } else if (net.target[t] == i) {
        // The two nodes target each other: the next step holds a contest.
        const double radius = 12 * m + 1;
        const uint32_t opacity = static_cast<uint32_t>(fade);
        Ring marker(middle.x, middle.y, radius / 2, radius);
        marker.draw(&net.canvas, opacity * 16777216u + 0x800000u, scene.antialias);
    }
}

// Toward the target and the pointer, then the animation of the next step.
void drawArrows(const Scene& scene) {
    const Network& net = scene.network;
    for (int32_t i = 0; i < scene.n; ++i) {
        const int32_t t = net.target[i];
        const bool moved = net.moved[i];
        const auto targetDirection = drawArrowToward(scene, i, t, NodeColor::target(moved));
        const auto pointerDirection = drawArrowToward(scene, i, net.pointer[i], NodeColor::pointer(moved));
        if (!(net.stepAccumulator > 0.0001 && targetDirection && pointerDirection)) continue;

        const double m = std::min(net.stepAccumulator, 1.0);
        const double sweep = sweepDirection(moved, *pointerDirection, *targetDirection, m);
        drawArrow(net.canvas, scene.positions[i], sweep, 44, 0xA0808080, scene.antialias);
        drawContestMarker(scene, i, t, m);
    }
}

// Ring, disc, label; a node that moved onto a neighbour is highlighted.
void drawNodes(const Scene& scene) {
    const Network& net = scene.network;
    for (int32_t i = 0; i < scene.n; ++i) {
        const bool highlighted = net.moved[i] && scene.arrowToward(i, net.target[i]);
        const Point& centre = scene.positions[i];
        Ring ring(centre.x, centre.y, 20, 24);
        ring.draw(&net.canvas, highlighted ? 0x80408040 : 0x80404040, scene.antialias);
        Ring disc(centre.x, centre.y, -255, 20);
        disc.draw(&net.canvas, highlighted ? 0xFFC0E0C0 : 0xFFC0C0C0, scene.antialias);
        char label[32];
        std::snprintf(label, sizeof label, "%d", i);
        net.bigFont.drawText(label, highlighted ? 0xC0008000 : 0xC0000000, labelCoordinate(centre.x),
                             labelCoordinate(centre.y), TextAlign::center);
    }
}

}  // namespace

NetworkView::NetworkView(Network& network)
    : laidOutCount(network.nodeCount), network(&network), dragging(false), dragIndex(0) {
    layout();
}

void NetworkView::layout() {
    const int32_t n = network->nodeCount;
    laidOutCount = n;
    positions.resize(n, Point{0, 0});
    for (int32_t i = 0; i < n; ++i) {
        // The full turn is 6.2831853, not 2 pi to full precision.
        const double angle = i * 6.2831853 / n;
        // The circle moves down a cell for each node, as the panel above grows.
        positions[i] = Point{128 * std::cos(angle) + 512, (128 * std::sin(angle) + 256) + PanelLayout::cellSize * n};
    }
}

void NetworkView::mouseMove(int32_t x, int32_t y) {
    if (laidOutCount != network->nodeCount) layout();
    if (dragging && dragIndex >= 0 && static_cast<size_t>(dragIndex) < positions.size()) {
        // The centre jumps to the mouse; the offset of the press is not kept.
        positions[dragIndex] = Point{static_cast<double>(x), static_cast<double>(y)};
    }
}

bool NetworkView::mouseDown(int32_t x, int32_t y) {
    const int32_t count = positionedCount(*network, positions);
    for (int32_t i = 0; i < count; ++i) {
        // Truncating the offsets makes the hit area a little larger than the
        // circle of radius 24. 64-bit squares: the offsets may be huge.
        const int64_t dx = truncateSaturated(x - positions[i].x);
        const int64_t dy = truncateSaturated(y - positions[i].y);
        if (dx * dx + dy * dy < 576) {
            // The lowest index wins, although higher ones are drawn over it.
            dragIndex = i;
            dragging = true;
            return true;
        }
    }
    return false;
}

void NetworkView::mouseUp(int32_t, int32_t) { dragging = false; }

void NetworkView::draw(bool antialias) {
    // A node without a position is left out rather than read past the end.
    const Scene scene{*network, positions, positionedCount(*network, positions), antialias};
    drawEdges(scene);
    drawArrows(scene);
    drawNodes(scene);
}
