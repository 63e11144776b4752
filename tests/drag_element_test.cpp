/*
 * Checks which points a drag handle accepts as hits and how its link is set. Plain, circle and
 * rectangle handles are given their fields directly and asked through contains; press returns 0 on
 * all three. A plain handle's link starts as null, and linkSelf points it at the handle itself.
 */
#include "graphics/drag_element.h"

#include <gtest/gtest.h>

namespace {

struct Hit {
    int32_t x, y;
    bool inside;
};

TEST(DragElement, PlainHandleHitsNothingAndDoesNothing) {
    DragElement element;
    EXPECT_EQ(element.link, nullptr);
    for (const Hit& hit : {Hit{0, 0, false}, Hit{-5, 7, false}, Hit{INT32_MAX, INT32_MIN, false}})
        EXPECT_FALSE(element.contains(hit.x, hit.y));
    EXPECT_EQ(element.press(3, 4), 0);
    element.dragTo(3, 4);
    element.linkSelf();
    EXPECT_EQ(element.link, &element);
}

// The squared distance must be strictly below the squared radius: (14, 10) gives 16 < 25, while
// (15, 10) gives 25 and misses.
TEST(CircleDragElement, PointsOnTheCircleAreOutside) {
    CircleDragElement circle;
    circle.cx = 10;
    circle.cy = 10;
    circle.radius = 5;
    const Hit hits[] = {
        {10, 10, true}, {13, 13, true},   // 18 < 25
        {13, 14, false},                  // 25 is not below 25
        {15, 10, false}, {14, 10, true}, {10, 5, false}, {10, 6, true}, {6, 7, false}, {7, 7, true}, {5, 5, false},
    };
    for (const Hit& hit : hits) EXPECT_EQ(circle.contains(hit.x, hit.y), hit.inside) << hit.x << ", " << hit.y;
    EXPECT_EQ(circle.press(10, 10), 0);
}

TEST(CircleDragElement, FarPointsDoNotOverflow) {
    // Differences of up to 2^32 square beyond 32 and 63 bits.
    CircleDragElement circle;
    circle.cx = INT32_MIN;
    circle.cy = INT32_MIN;
    circle.radius = INT32_MAX;
    // Both differences are 2^32 - 1, so their squares add up to nearly 2^65, too much even for 64
    // unsigned bits.
    EXPECT_FALSE(circle.contains(INT32_MAX, INT32_MAX));
    EXPECT_FALSE(circle.contains(INT32_MAX, INT32_MIN));
    EXPECT_TRUE(circle.contains(INT32_MIN + 1000, INT32_MIN + 5));
    circle.cx = 0;
    circle.cy = 0;
    circle.radius = 60000;
    EXPECT_TRUE(circle.contains(40000, 40000));   // 3.2e9 < 3.6e9
    EXPECT_FALSE(circle.contains(45000, 45000));  // 4.05e9
    CircleDragElement unset;
    EXPECT_FALSE(unset.contains(0, 0));
}

// With these bounds a hit needs x > 30 and y > 15. Passing them on one axis alone, as (40, 0)
// does, is not enough.
TEST(RectangleDragElement, HitsOnlyBeyondBothBoundsOfEachAxis) {
    RectangleDragElement rectangle;
    rectangle.x1 = 10;
    rectangle.x2 = 30;
    rectangle.y1 = 5;
    rectangle.y2 = 15;
    const Hit hits[] = {
        {31, 16, true}, {100, 100, true},
        {20, 10, false},  // between the bounds
        {30, 16, false}, {31, 15, false}, {5, 20, false}, {40, 0, false},
    };
    for (const Hit& hit : hits) EXPECT_EQ(rectangle.contains(hit.x, hit.y), hit.inside) << hit.x << ", " << hit.y;
    EXPECT_EQ(rectangle.press(31, 16), 0);
}

TEST(DragElement, OverridesAreCalledThroughTheBase) {
    CircleDragElement circle;
    circle.radius = 3;
    // The base version would answer false, so a hit shows that the override ran.
    DragElement& handle = circle;
    EXPECT_TRUE(handle.contains(1, 1));
    handle.linkSelf();
    EXPECT_EQ(handle.link, &handle);
}

}  // namespace
