// The editor panel's geometry in image pixels, for a network of n nodes.
//
// The drawing and the hit tests both read these, so that a press lands on
// what is drawn under it. Node a's grid column and node b's grid row are each
// one cell wide; slider row -1 is the row that sets every node.
#pragma once

#include <cstdint>

namespace PanelLayout {

constexpr int32_t cellSize = 32;

// Grid line i, 0 to n: the first lines are the grid's left and top edges.
constexpr int32_t gridLeft = 48;
constexpr int32_t gridTop = 80;
constexpr int32_t verticalLineX(int32_t i) { return gridLeft + cellSize * i; }
constexpr int32_t horizontalLineY(int32_t i) { return gridTop + cellSize * i; }
// The lines reach past the grid through the header row and column.
constexpr int32_t verticalLinesTop = 48;
constexpr int32_t horizontalLinesLeft = 16;

// The lower right corner of the last cell, where the resize grip sits.
constexpr int32_t gridRight(int32_t n) { return verticalLineX(n); }
constexpr int32_t gridBottom(int32_t n) { return horizontalLineY(n); }
// The grid never gets fewer nodes; a dragged grip is held at their corner.
constexpr int32_t leastNodeCount = 2;
constexpr int32_t gripRadius = 8;

// Headers and cell digits are centred in their cells.
constexpr int32_t cellCentreX(int32_t a) { return verticalLineX(a) + cellSize / 2; }
constexpr int32_t cellCentreY(int32_t b) { return horizontalLineY(b) + cellSize / 2; }
constexpr int32_t columnHeaderY = 64;
constexpr int32_t rowHeaderX = 32;

// Parameter column c's tracks span trackWidth pixels from its left edge.
constexpr int32_t parameterColumnLeft(int32_t n, int32_t c) { return 32 * n + 80 + 80 * c; }
constexpr int32_t trackWidth = 64;
constexpr int32_t parameterLabelY = 32;
// Slider row k's track lies on the grid line below row k; a press takes the
// row whose base line lies below it, less than a cell away.
constexpr int32_t sliderBase(int32_t k) { return horizontalLineY(k + 1); }

// The speed slider below the grid; a press takes the band from the grid's
// bottom line down to the track, the value text included.
constexpr int32_t speedTrackLeft = 16;
constexpr int32_t speedTrackRight = 144;
constexpr int32_t speedTrackTop(int32_t n) { return 32 * n + 112; }
constexpr int32_t speedTrackBottom(int32_t n) { return 32 * n + 115; }
constexpr int32_t speedKnobY(int32_t n) { return 32 * n + 113; }
constexpr int32_t speedValueX = 80;
constexpr int32_t speedValueY(int32_t n) { return 32 * n + 96; }
constexpr int32_t pixelsPerSpeed = 16;
constexpr double greatestSpeed = (speedTrackRight - speedTrackLeft) / pixelsPerSpeed;

// The step counter and the chance lines, right of the parameter columns.
constexpr int32_t textLeft(int32_t n) { return 32 * n + 352; }

}  // namespace PanelLayout
