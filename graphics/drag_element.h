// Handles that a mouse position can hit: a circle and a rectangle. The
// program builds none of them: the node view drags its nodes by itself.
#pragma once

#include <cstdint>

class DragElement {
public:
    DragElement();

    void linkSelf();

    virtual bool contains(int32_t x, int32_t y);
    virtual int32_t press(int32_t x, int32_t y);
    virtual void dragTo(int32_t x, int32_t y);

    DragElement* link;
};

// The fields start at 0 so that a handle built without setting them hits nothing
// rather than reading indeterminate values.
class CircleDragElement final : public DragElement {
public:
    bool contains(int32_t x, int32_t y) override;

    int32_t cx = 0;
    int32_t cy = 0;
    int32_t radius = 0;
};

// Hit only where x lies beyond both x bounds and y beyond both y bounds.
class RectangleDragElement final : public DragElement {
public:
    bool contains(int32_t x, int32_t y) override;

    int32_t x1 = 0;
    int32_t x2 = 0;
    int32_t y1 = 0;
    int32_t y2 = 0;
};
