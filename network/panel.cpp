// The editor panel: its input (the resize grip, the parameter and speed
// sliders, the adjacency grid) and, each frame, its drawing.
//
// Sections:
//   1. Geometry shared by the drawing and the hit tests
//   2. Left press, right press, release
//   3. Mouse move: the drag in progress, the grid resize
//
// A press only starts a drag; the drag acts once per frame in mouseMove with
// that frame's mouse position. Edge toggles and pointer settings act at once.

#include <algorithm>
#include <cmath>
#include <cstdint>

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
    const double lastAlpha = network.parameters[0][n - 1];
    const double lastBeta = network.parameters[1][n - 1];
    const double lastGamma = network.parameters[2][n - 1];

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

    network.parameters[0].resize(m, lastAlpha);
    network.parameters[1].resize(m, lastBeta);
    network.parameters[2].resize(m, lastGamma);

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
