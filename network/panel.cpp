// The editor panel: its input (the resize grip, the parameter and speed
// sliders, the adjacency grid) and, each frame, its drawing.
//
// Sections:
//   1. The grid cell under a position (the geometry itself: panel_layout.h)
//   2. Left press, right press, release
//   3. Mouse move: the drag in progress, the grid resize
//   4. Drawing: the automatic run, then the panel items in their blend order
//
// A press only starts a drag; the drag acts once per frame in mouseMove with
// that frame's mouse position. Edge toggles and pointer settings act at once.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "graphics/figure.h"
#include "graphics/font.h"
#include "network/network.h"
#include "network/panel_layout.h"

using namespace PanelLayout;

// ---------------------------------------------------------------------------
// 1. The grid cell under a position
// ---------------------------------------------------------------------------

namespace {

// Floor division; C++ division truncates toward zero, which is wrong above
// and left of the grid where the numerator is negative.
// Taken in 64 bits so that a position far outside the window cannot overflow.
int64_t floorDivide(int64_t numerator, int64_t denominator) {
    int64_t quotient = numerator / denominator;
    if (numerator % denominator != 0 && (numerator < 0) != (denominator < 0)) --quotient;
    return quotient;
}

// The off-diagonal cell under (x, y): column a, row b. False outside the grid
// and on its diagonal.
bool cellAt(int32_t n, int32_t x, int32_t y, int32_t& a, int32_t& b) {
    if (x < gridLeft || y < gridTop) return false;
    const int64_t column = floorDivide(int64_t{x} - gridLeft, cellSize);
    const int64_t row = floorDivide(int64_t{y} - gridTop, cellSize);
    if (column >= n || row >= n || column == row) return false;
    a = static_cast<int32_t>(column);
    b = static_cast<int32_t>(row);
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// 2. Left press, right press, release
// ---------------------------------------------------------------------------

bool Network::mouseDown(int32_t x, int32_t y) {
    const int32_t n = nodeCount;

    // 64-bit, and squared only near the corner: a press far outside the
    // window must not overflow.
    const int64_t gripDx = int64_t{gridRight(n)} - x;
    const int64_t gripDy = int64_t{gridBottom(n)} - y;
    const bool nearGrip = -gripRadius < gripDx && gripDx < gripRadius && -gripRadius < gripDy && gripDy < gripRadius;
    if (nearGrip && gripDx * gripDx + gripDy * gripDy < gripRadius * gripRadius) {
        resizeDrag = true;
        return true;
    }

    // The band takes the value text above the track too. The speed changes in
    // the next mouseMove; the press itself reports nothing done.
    if (speedTrackLeft <= x && x <= speedTrackRight && gridBottom(n) <= y && y <= speedTrackBottom(n)) {
        speedDrag = true;
        return false;
    }

    const int64_t row = floorDivide(int64_t{y} - sliderBase(-1), cellSize);
    if (-1 <= row && row <= n - 1) {
        for (int32_t c = 0; c < 3; ++c) {
            const int32_t left = parameterColumnLeft(n, c);
            if (left <= x && x <= left + trackWidth) {
                sliderDrag = true;
                sliderRow = static_cast<int32_t>(row);
                sliderColumn = c;
                return true;
            }
        }
    }

    int32_t a = 0;
    int32_t b = 0;
    if (cellAt(n, x, y, a, b)) {
        const uint32_t value = adjacency[b][a] == 0 ? 1 : 0;
        adjacency[b][a] = value;
        adjacency[a][b] = value;
        return true;
    }
    return false;
}

bool Network::mouseDownRight(int32_t x, int32_t y) {
    int32_t a = 0;
    int32_t b = 0;
    if (!cellAt(nodeCount, x, y, a, b)) return false;
    // Set by hand, so the node did not move in the last step.
    moved[b] = false;
    pointer[b] = a;
    target[b] = a;
    return true;
}

void Network::mouseUp(int32_t, int32_t) {
    resizeDrag = false;
    sliderDrag = false;
    speedDrag = false;
}

// ---------------------------------------------------------------------------
// 3. Mouse move: the drag in progress, the grid resize
// ---------------------------------------------------------------------------

namespace {

// Resizes the network to m nodes. Survivors keep their edges, counters and
// parameters; new nodes copy the parameters of the node that was last.
void resizeNetwork(Network& network, int32_t m) {
    const int32_t n = network.nodeCount;
    const double lastAlpha = network.parameters[Parameter::alpha][n - 1];
    const double lastBeta = network.parameters[Parameter::beta][n - 1];
    const double lastGamma = network.parameters[Parameter::gamma][n - 1];

    for (auto& row : network.adjacency) row.resize(m, 0);
    network.adjacency.resize(m, std::vector<uint32_t>(m, 0));

    network.resizeNodeState(m);

    network.parameters[Parameter::alpha].resize(m, lastAlpha);
    network.parameters[Parameter::beta].resize(m, lastBeta);
    network.parameters[Parameter::gamma].resize(m, lastGamma);

    network.nodeCount = m;
}

}  // namespace

void Network::mouseMove(int32_t x, int32_t y) {
    mouseX = x;
    mouseY = y;

    if (resizeDrag) {
        const int32_t across = static_cast<int32_t>((static_cast<double>(x) - gridLeft) / cellSize);
        const int32_t down = static_cast<int32_t>((static_cast<double>(y) - gridTop) / cellSize);
        const int32_t m = std::min(across, down);
        if (m != nodeCount && m >= leastNodeCount) resizeNetwork(*this, m);
    } else if (sliderDrag) {
        const int32_t left = parameterColumnLeft(nodeCount, sliderColumn);
        const double value = std::clamp((static_cast<double>(x) - left) / trackWidth, 0.0, 1.0);
        if (sliderRow == -1) {
            for (auto& parameter : parameters[sliderColumn]) parameter = value;
        } else if (sliderRow < nodeCount) {
            // A smaller graph loaded while the slider is held leaves the row
            // without a node; the drag then writes nothing until it ends.
            parameters[sliderColumn][sliderRow] = value;
        }
    } else if (speedDrag) {
        speed = std::clamp((static_cast<double>(x) - speedTrackLeft) / pixelsPerSpeed, 0.0, greatestSpeed);
    }
}

// ---------------------------------------------------------------------------
// 4. Drawing: the automatic run, then the panel items in their blend order
// ---------------------------------------------------------------------------

namespace {

constexpr Color ink = 0xC0000000;
constexpr Color trackColor = 0x80000000;
constexpr Color knobColor = 0xFF202020;

// Every shape is a temporary, built, drawn once and destroyed.
void drawLine(Canvas& canvas, double x1, double y1, double x2, double y2, bool antialias) {
    Line line(x1, y1, x2, y2, 2);
    line.draw(&canvas, ink, antialias);
}

void drawTriangle(Canvas& canvas, const Point (&corners)[3], Color color, bool antialias) {
    Polygon triangle(corners, 3);
    triangle.draw(&canvas, color, antialias);
}

void drawTrack(Canvas& canvas, double x1, double y1, double x2, double y2, bool antialias) {
    Rectangle track(x1, y1, x2, y2);
    track.draw(&canvas, trackColor, antialias);
}

void drawRing(Canvas& canvas, double x, double y, double inner, double outer, Color color, bool antialias) {
    Ring ring(x, y, inner, outer);
    ring.draw(&canvas, color, antialias);
}

void drawKnob(Canvas& canvas, double x, double y, bool antialias) {
    drawRing(canvas, x, y, -255, 6, knobColor, antialias);
}

void drawCentred(Font& font, const char* format, auto value, int32_t x, int32_t y) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    font.drawText(text, ink, x, y, TextAlign::center);
}

void drawNumber(Font& font, int32_t value, int32_t x, int32_t y) { drawCentred(font, "%d", value, x, y); }

void drawValue(Font& font, double value, int32_t x, int32_t y) { drawCentred(font, "%5.3f", value, x, y); }

// The row for all nodes shows a value only while every node agrees exactly.
bool sharedValue(const std::vector<double>& values, double& value) {
    for (double v : values)
        if (v != values[0]) return false;
    value = values[0];
    return true;
}

// With the speed capped at 8 a frame adds at most 8/60, so it runs at most
// one step and leaves the accumulator between 0 and 1 for the view.
void runAutomaticSteps(Network& network) {
    if (network.speed > 0.01) {
        network.stepAccumulator += network.speed * network.speed * network.speed / 64 / 60;
        while (network.stepAccumulator > 1) {
            network.stepAccumulator -= 1;
            network.step();
        }
    } else {
        network.stepAccumulator = 0;
    }
}

struct Corner {
    int32_t right;
    int32_t bottom;
};

Corner gridCorner(const Network& network) {
    if (!network.resizeDrag) return {gridRight(network.nodeCount), gridBottom(network.nodeCount)};
    // The lines follow the grip; their number changes only with the count.
    return {std::max(static_cast<int32_t>(network.mouseX), gridRight(leastNodeCount)),
            std::max(static_cast<int32_t>(network.mouseY), gridBottom(leastNodeCount))};
}

// Headers, lines, cell digits, then the grip over the last cell.
void drawGrid(const Network& network, Corner corner, bool antialias) {
    Canvas& canvas = network.canvas;
    const int32_t n = network.nodeCount;
    for (int32_t i = 0; i < n; ++i) {
        drawNumber(network.bigFont, i, cellCentreX(i), columnHeaderY);
        drawNumber(network.bigFont, i, rowHeaderX, cellCentreY(i));
    }

    for (int32_t i = 0; i <= n; ++i) {
        drawLine(canvas, verticalLineX(i), verticalLinesTop, verticalLineX(i), corner.bottom, antialias);
        drawLine(canvas, horizontalLinesLeft, horizontalLineY(i), corner.right, horizontalLineY(i), antialias);
    }

    for (int32_t a = 0; a < n; ++a) {
        for (int32_t b = 0; b < n; ++b) {
            // The lower triangle is the master copy.
            const int32_t digit = a != b && network.adjacency[std::max(a, b)][std::min(a, b)] != 0 ? 1 : 0;
            drawNumber(network.bigFont, digit, cellCentreX(a), cellCentreY(b));
        }
    }

    const double r = corner.right;
    const double b = corner.bottom;
    drawTriangle(canvas, {{r + 4, b - 10}, {r - 10, b + 4}, {r + 4, b + 4}}, 0xC0000000, antialias);
    drawTriangle(canvas, {{r + 2, b - 6}, {r - 6, b + 2}, {r + 2, b + 2}}, 0xC0FFFFFF, antialias);
}

void drawParameterSliders(const Network& network, bool antialias) {
    Canvas& canvas = network.canvas;
    const int32_t n = network.nodeCount;
    static const char* const labels[3] = {"alpha", "beta", "gamma"};
    for (int32_t c = 0; c < 3; ++c) {
        const int32_t left = parameterColumnLeft(n, c);
        const int32_t middle = left + trackWidth / 2;
        network.smallFont.drawText(labels[c], ink, middle, parameterLabelY, TextAlign::center);
        for (int32_t k = -1; k < n; ++k) {
            const int32_t base = sliderBase(k);
            drawTrack(canvas, left, base - 3, left + trackWidth, base, antialias);
            double value = 0;
            if (k >= 0) {
                value = network.parameters[c][k];
            } else if (!sharedValue(network.parameters[c], value)) {
                continue;
            }
            drawKnob(canvas, left + trackWidth * value, base - 1, antialias);
            drawValue(network.smallFont, value, middle, base - 16);
        }
    }
}

void drawSpeedSlider(const Network& network, bool antialias) {
    const int32_t n = network.nodeCount;
    const double speed = network.speed;
    drawTrack(network.canvas, speedTrackLeft, speedTrackTop(n), speedTrackRight, speedTrackBottom(n), antialias);
    // The speed knob moves in whole pixels.
    drawKnob(network.canvas, static_cast<int32_t>(pixelsPerSpeed * speed) + speedTrackLeft, speedKnobY(n), antialias);
    drawValue(network.smallFont, speed * speed * speed / 64, speedValueX, speedValueY(n));
}

// The step counter on the header row, each node's chance line in its row.
void drawCounters(const Network& network) {
    const int32_t left = textLeft(network.nodeCount);
    char text[32];
    // %u: the counter is unsigned and would print negative past 2^31 with %d.
    std::snprintf(text, sizeof text, "count: %12u", network.stepCount);
    network.smallFont.drawText(text, ink, left, columnHeaderY, TextAlign::left);
    for (int32_t i = 0; i < network.nodeCount; ++i) {
        if (network.stepCount == 0) {
            // No steps yet: there is no chance to show, only a dash in its column.
            std::snprintf(text, sizeof text, "chance: %8s", "-");
        } else {
            const double share =
                static_cast<double>(network.moveCount[i]) / static_cast<double>(network.stepCount);
            std::snprintf(text, sizeof text, "chance: %8.3f%%", 100 * share);
        }
        network.smallFont.drawText(text, ink, left, cellCentreY(i), TextAlign::left);
    }
}

// In node i's grid row, around the cells of the nodes it points at and targets.
void drawPointerRings(const Network& network, bool antialias) {
    Canvas& canvas = network.canvas;
    for (int32_t i = 0; i < network.nodeCount; ++i) {
        const int32_t p = network.pointer[i];
        const int32_t t = network.target[i];
        const bool moved = network.moved[i];
        if (p >= 0) drawRing(canvas, cellCentreX(p), cellCentreY(i), 10, 14, NodeColor::pointer(moved), antialias);
        if (t >= 0) drawRing(canvas, cellCentreX(t), cellCentreY(i), 10, 14, NodeColor::target(moved), antialias);
    }
}

}  // namespace

void Network::draw(bool antialias) {
    symmetrize();
    runAutomaticSteps(*this);
    drawGrid(*this, gridCorner(*this), antialias);
    drawParameterSliders(*this, antialias);
    drawSpeedSlider(*this, antialias);
    drawCounters(*this);
    drawPointerRings(*this, antialias);
}
