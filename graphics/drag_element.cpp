#include "graphics/drag_element.h"

namespace {

// A difference of two int32 values, below 2^32, whose square fits 64 unsigned bits.
uint64_t magnitude(int64_t difference) { return static_cast<uint64_t>(difference < 0 ? -difference : difference); }

}  // namespace

DragElement::DragElement() : link(nullptr) {}

void DragElement::linkSelf() { link = this; }

bool DragElement::contains(int32_t, int32_t) { return false; }

int32_t DragElement::press(int32_t, int32_t) { return 0; }

void DragElement::dragTo(int32_t, int32_t) {}

bool CircleDragElement::contains(int32_t x, int32_t y) {
    // In 64 bits: 32-bit squares overflow once a point is 46341 pixels away.
    // Compared as a < r and b < r - a, so the sum of two squares is never formed.
    const uint64_t dx = magnitude(int64_t{cx} - x), dy = magnitude(int64_t{cy} - y);
    const uint64_t a = dx * dx, b = dy * dy;
    const uint64_t r = static_cast<uint64_t>(int64_t{radius} * radius);
    return a < r && b < r - a;
}

bool RectangleDragElement::contains(int32_t x, int32_t y) { return x > x1 && x > x2 && y > y1 && y > y2; }
