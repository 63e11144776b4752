#include "network/network_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "graphics/figure.h"
#include "graphics/font.h"
#include "network/network.h"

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
        positions[i] = Point{128 * std::cos(angle) + 512, (128 * std::sin(angle) + 256) + 32 * n};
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
    const size_t count = std::min(static_cast<size_t>(std::max(network->nodeCount, 0)), positions.size());
    for (size_t i = 0; i < count; ++i) {
        // Truncating the offsets makes the hit area a little larger than the
        // circle of radius 24. 64-bit squares: the offsets may be huge.
        const int64_t dx = truncateSaturated(x - positions[i].x);
        const int64_t dy = truncateSaturated(y - positions[i].y);
        if (dx * dx + dy * dy < 576) {
            // The lowest index wins, although higher ones are drawn over it.
            dragIndex = static_cast<int32_t>(i);
            dragging = true;
            return true;
        }
    }
    return false;
}

void NetworkView::mouseUp(int32_t, int32_t) { dragging = false; }

void NetworkView::draw(bool antialias) {
    const Network& net = *network;
    Canvas& canvas = net.canvas;
    // The frame lays out before drawing, so every node has a position; a
    // node without one is left out rather than read past the end.
    const int32_t n = static_cast<int32_t>(
        std::min(static_cast<size_t>(std::max(net.nodeCount, 0)), positions.size()));
    const auto namesNode = [n](int32_t index) { return index >= 0 && index < n; };

    // Edges, from the lower triangle.
    for (int32_t u = 1; u < n; ++u) {
        for (int32_t i = 0; i < u; ++i) {
            if (net.adjacency[u][i] == 0) continue;
            Line edge(positions[u].x, positions[u].y, positions[i].x, positions[i].y, 4);
            edge.draw(&canvas, 0x80000000, antialias);
        }
    }

    // Arrows toward the pointer and target, and the animation of the next step.
    for (int32_t i = 0; i < n; ++i) {
        const int32_t p = net.pointer[i];
        const int32_t t = net.target[i];
        const bool moved = net.moved[i];

        bool targetArrow = false;
        double targetDirection = 0;
        if (namesNode(t) && net.adjacency[t][i] != 0) {
            targetDirection = directionBetween(positions[i], positions[t]);
            drawArrow(canvas, positions[i], targetDirection, 28, moved ? 0xC0808000 : 0xC0800000, antialias);
            targetArrow = true;
        }
        if (!namesNode(p)) continue;
        bool pointerArrow = false;
        double pointerDirection = 0;
        if (net.adjacency[p][i] != 0) {
            pointerDirection = directionBetween(positions[i], positions[p]);
            drawArrow(canvas, positions[i], pointerDirection, 28, moved ? 0xC0008000 : 0x60000080, antialias);
            pointerArrow = true;
        }
        if (!(net.stepAccumulator > 0.0001 && targetArrow && pointerArrow)) continue;

        const double m = std::min(net.stepAccumulator, 1.0);
        double sweep = targetDirection;
        if (moved) {
            // Turn by increasing angle from the pointer to the target.
            if (pointerDirection > targetDirection) targetDirection += 6.28318530718;
            sweep = targetDirection * m + pointerDirection * (1 - m);
        }
        drawArrow(canvas, positions[i], sweep, 44, 0xA0808080, antialias);

        const int32_t fade = static_cast<int32_t>(192 * m);
        const Point middle{(positions[i].x + positions[t].x) / 2, (positions[i].y + positions[t].y) / 2};
        if (net.pointer[t] == i && !moved) {
            // Shrinks and fades while it travels from the midpoint to node i.
            const double radius = 13 - (12 * m + 1);
            const uint32_t opacity = static_cast<uint32_t>(192 - fade);
            Ring marker(middle.x * (1 - m) + positions[i].x * m, middle.y * (1 - m) + positions[i].y * m,
                        radius / 2, radius);
            marker.draw(&canvas, opacity * 16777216u + 0x800000u, antialias);
        } else if (net.target[t] == i) {
            // The two nodes target each other: the next step holds a contest.
            const double radius = 12 * m + 1;
            const uint32_t opacity = static_cast<uint32_t>(fade);
            Ring marker(middle.x, middle.y, radius / 2, radius);
            marker.draw(&canvas, opacity * 16777216u + 0x800000u, antialias);
        }
    }

    // Nodes: ring, disc, label.
    for (int32_t i = 0; i < n; ++i) {
        const int32_t t = net.target[i];
        const bool highlighted = net.moved[i] && namesNode(t) && net.adjacency[t][i] != 0;
        const Point& centre = positions[i];
        Ring ring(centre.x, centre.y, 20, 24);
        ring.draw(&canvas, highlighted ? 0x80408040 : 0x80404040, antialias);
        Ring disc(centre.x, centre.y, -255, 20);
        disc.draw(&canvas, highlighted ? 0xFFC0E0C0 : 0xFFC0C0C0, antialias);
        char label[32];
        std::snprintf(label, sizeof label, "%d", i);
        net.bigFont.drawText(label, highlighted ? 0xC0008000 : 0xC0000000, labelCoordinate(centre.x),
                             labelCoordinate(centre.y), TextAlign::center);
    }
}
