// The editor panel: its input (the resize grip, the parameter and speed
// sliders, the adjacency grid) and, each frame, its drawing.
//
// Sections:
//   1. Geometry shared by the drawing and the hit tests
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

// ---------------------------------------------------------------------------
// 1. Geometry shared by the drawing and the hit tests
// ---------------------------------------------------------------------------

namespace {

constexpr int32_t cellSize = 32;

// Left edge of parameter column c; each column's tracks are 64 pixels wide.
int32_t parameterColumnLeft(int32_t n, int32_t c) { return 32 * n + 80 + 80 * c; }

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
    if (x < 48 || y < 80) return false;
    const int64_t column = floorDivide(int64_t{x} - 16, cellSize) - 1;
    const int64_t row = floorDivide(int64_t{y} - 48, cellSize) - 1;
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
    const int64_t gripDx = int64_t{32} * n + 48 - x;
    const int64_t gripDy = int64_t{32} * n + 80 - y;
    if (gripDx > -8 && gripDx < 8 && gripDy > -8 && gripDy < 8 && gripDx * gripDx + gripDy * gripDy < 64) {
        resizeDrag = true;
        return true;
    }

    // The band takes the value text above the track too. The speed changes in
    // the next mouseMove; the press itself reports nothing done.
    if (16 <= x && x <= 144 && int64_t{32} * n + 80 <= y && y <= int64_t{32} * n + 115) {
        speedDrag = true;
        return false;
    }

    const int64_t row = floorDivide(int64_t{y} - 80, cellSize);
    if (-1 <= row && row <= n - 1) {
        for (int32_t c = 0; c < 3; ++c) {
            const int32_t left = parameterColumnLeft(n, c);
            if (left <= x && x <= left + 64) {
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

    network.pointer.resize(m, -1);
    network.target.resize(m, -1);
    // A pointer or target naming a removed node would index past the matrix.
    for (int32_t i = 0; i < m; ++i) {
        if (network.pointer[i] >= m) network.pointer[i] = -1;
        if (network.target[i] >= m) network.target[i] = -1;
    }
    network.moved.resize(m, false);
    network.moveCount.resize(m, 0);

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
        const int32_t across = static_cast<int32_t>((static_cast<double>(x) - 48) / 32);
        const int32_t down = static_cast<int32_t>((static_cast<double>(y) - 80) / 32);
        const int32_t m = std::min(across, down);
        if (m != nodeCount && m >= 2) resizeNetwork(*this, m);
    } else if (sliderDrag) {
        const int32_t left = parameterColumnLeft(nodeCount, sliderColumn);
        const double value = std::clamp((static_cast<double>(x) - left) / 64, 0.0, 1.0);
        if (sliderRow == -1) {
            for (auto& parameter : parameters[sliderColumn]) parameter = value;
        } else if (sliderRow < nodeCount) {
            // A smaller graph loaded while the slider is held leaves the row
            // without a node; the drag then writes nothing until it ends.
            parameters[sliderColumn][sliderRow] = value;
        }
    } else if (speedDrag) {
        speed = std::clamp((static_cast<double>(x) - 16) / 16, 0.0, 8.0);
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

void drawNumber(Font& font, int32_t value, int32_t x, int32_t y) {
    char text[32];
    std::snprintf(text, sizeof text, "%d", value);
    font.drawText(text, ink, x, y, TextAlign::center);
}

void drawValue(Font& font, double value, int32_t x, int32_t y) {
    char text[32];
    std::snprintf(text, sizeof text, "%5.3f", value);
    font.drawText(text, ink, x, y, TextAlign::center);
}

// The row for all nodes shows a value only while every node agrees exactly.
bool sharedValue(const std::vector<double>& values, double& value) {
    for (double v : values)
        if (v != values[0]) return false;
    value = values[0];
    return true;
}

}  // namespace

void Network::draw(bool antialias) {
    symmetrize();

    // With the speed capped at 8 a frame adds at most 8/60, so it runs at
    // most one step and leaves the accumulator between 0 and 1 for the view.
    if (speed > 0.01) {
        stepAccumulator += speed * speed * speed / 64 / 60;
        while (stepAccumulator > 1) {
            stepAccumulator -= 1;
            step();
        }
    } else {
        stepAccumulator = 0;
    }

    const int32_t n = nodeCount;
    int32_t right = 32 * n + 48;
    int32_t bottom = 32 * n + 80;
    if (resizeDrag) {
        // The lines follow the grip; their number changes only with the count.
        right = std::max(static_cast<int32_t>(mouseX), 112);
        bottom = std::max(static_cast<int32_t>(mouseY), 144);
    }

    for (int32_t i = 0; i < n; ++i) {
        drawNumber(bigFont, i, 64 + 32 * i, 64);
        drawNumber(bigFont, i, 32, 96 + 32 * i);
    }

    for (int32_t i = 0; i <= n; ++i) {
        drawLine(canvas, 48 + 32 * i, 48, 48 + 32 * i, bottom, antialias);
        drawLine(canvas, 16, 80 + 32 * i, right, 80 + 32 * i, antialias);
    }

    for (int32_t a = 0; a < n; ++a) {
        for (int32_t b = 0; b < n; ++b) {
            // The lower triangle is the master copy.
            const int32_t digit = a != b && adjacency[std::max(a, b)][std::min(a, b)] != 0 ? 1 : 0;
            drawNumber(bigFont, digit, 64 + 32 * a, 96 + 32 * b);
        }
    }

    const double r = right;
    const double b = bottom;
    drawTriangle(canvas, {{r + 4, b - 10}, {r - 10, b + 4}, {r + 4, b + 4}}, 0xC0000000, antialias);
    drawTriangle(canvas, {{r + 2, b - 6}, {r - 6, b + 2}, {r + 2, b + 2}}, 0xC0FFFFFF, antialias);

    static const char* const labels[3] = {"alpha", "beta", "gamma"};
    for (int32_t c = 0; c < 3; ++c) {
        const int32_t left = parameterColumnLeft(n, c);
        smallFont.drawText(labels[c], ink, left + 32, 32, TextAlign::center);
        for (int32_t k = -1; k < n; ++k) {
            const int32_t base = 112 + 32 * k;
            drawTrack(canvas, left, base - 3, left + 64, base, antialias);
            double value = 0;
            if (k >= 0) {
                value = parameters[c][k];
            } else if (!sharedValue(parameters[c], value)) {
                continue;
            }
            drawRing(canvas, left + 64 * value, base - 1, -255, 6, knobColor, antialias);
            drawValue(smallFont, value, left + 32, base - 16);
        }
    }

    drawTrack(canvas, 16, 32 * n + 112, 144, 32 * n + 115, antialias);
    // The speed knob moves in whole pixels.
    drawRing(canvas, static_cast<int32_t>(16 * speed) + 16, 32 * n + 113, -255, 6, knobColor, antialias);
    drawValue(smallFont, speed * speed * speed / 64, 80, 32 * n + 96);

    const int32_t textLeft = 32 * n + 352;
    char text[32];
    // %u: the counter is unsigned and would print negative past 2^31 with %d.
    std::snprintf(text, sizeof text, "count: %12u", stepCount);
    smallFont.drawText(text, ink, textLeft, 64, TextAlign::left);
    for (int32_t i = 0; i < n; ++i) {
        if (stepCount == 0) {
            // No steps yet: there is no chance to show, only a dash in its column.
            std::snprintf(text, sizeof text, "chance: %8s", "-");
        } else {
            const double share = static_cast<double>(moveCount[i]) / static_cast<double>(stepCount);
            std::snprintf(text, sizeof text, "chance: %8.3f%%", 100 * share);
        }
        smallFont.drawText(text, ink, textLeft, 96 + 32 * i, TextAlign::left);
    }

    for (int32_t i = 0; i < n; ++i) {
        if (pointer[i] >= 0)
            drawRing(canvas, 64 + 32 * pointer[i], 96 + 32 * i, 10, 14, moved[i] ? 0xC0008000 : 0x60000080,
                     antialias);
        if (target[i] >= 0)
            drawRing(canvas, 64 + 32 * target[i], 96 + 32 * i, 10, 14, moved[i] ? 0xC0808000 : 0xC0800000,
                     antialias);
    }
}
