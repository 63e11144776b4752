// The figures: filled polygons, thick lines, rectangles and rings, each built
// as a temporary, drawn once into a canvas and destroyed.
//
// A polygon is turned into scanline spans (one run of candidate pixels per row
// as a rule) and every candidate is weighted by its centre's distance to each
// edge line. Vertices must run down the left side and up the right side
// (counter-clockwise on the screen, y downwards); the other order gives open
// spans, which are not drawn. Figures have no virtual destructor: each one is
// destroyed as its own type.
#pragma once

#include <cstdint>
#include <list>

#include "graphics/image.h"
#include "graphics/point.h"

// One run left <= x < right of row y. The extreme int32 values mark a bound
// that has not been set yet; a span with both bounds set is closed.
struct Span {
    static constexpr int32_t openLeft = INT32_MIN;
    static constexpr int32_t openRight = INT32_MAX;

    int32_t y;
    int32_t left;
    int32_t right;

    static Span fromBound(int32_t y, int32_t x, bool isRight);
    static Span fromBounds(int32_t y, int32_t left, int32_t right);
    void setBound(int32_t x, bool isRight);
    bool hasBound(bool isRight) const;
    bool isClosed() const { return left != openLeft && right != openRight; }
};

// The spans of one figure in ascending rows. add() merges one bound at a time;
// the cursor remembers where the previous bound went, so an edge walking its
// rows in order finds each place in a step or two.
class SpanList {
public:
    using Position = std::list<Span>::iterator;
    using ConstPosition = std::list<Span>::const_iterator;

    SpanList();
    // The cursor points into the list, so a copy would point into the original.
    SpanList(const SpanList&) = delete;
    SpanList& operator=(const SpanList&) = delete;

    void clear();
    Position begin() { return items.begin(); }
    Position end() { return items.end(); }
    ConstPosition begin() const { return items.begin(); }
    ConstPosition end() const { return items.end(); }

    void add(int32_t y, int32_t x, bool isRight);
    bool tryPushFront(int32_t y, int32_t x, bool isRight);
    bool tryPushBack(int32_t y, int32_t x, bool isRight);

private:
    // The steps of add(): the first span of row y or a later row, then the
    // merge of a right or a left bound into row s->y, which starts at s.
    Position firstSpanFrom(int32_t y);
    void mergeRight(Position s, int32_t x);
    void mergeLeft(Position s, int32_t x);

    std::list<Span> items;
    Position cursor;
    bool cursorValid;
};

class Figure {
public:
    virtual void rasterize() = 0;
    virtual void draw(Canvas* canvas, Color color, bool antialias) = 0;

    SpanList spans;

protected:
    Figure() = default;
    // Not virtual: figures are never destroyed through a Figure pointer.
    ~Figure() = default;
};

class Polygon : public Figure {
public:
    Polygon(const Point* points, int32_t count);

    void rasterize() override;
    void draw(Canvas* canvas, Color color, bool antialias) override;

    std::list<Point> vertices;
    std::list<Point> edges;  // edge i = vertex i+1 - vertex i, rebuilt by rasterize()

protected:
    // The two halves of rasterize(): walking the edges into spans, then
    // clipping the closed spans to the vertices' horizontal extent.
    void traceOutline();
    void clipToExtent();
};

class Line final : public Polygon {
public:
    // A Line whose end points coincide has no direction and so no vertices.
    Line(double x1, double y1, double x2, double y2, double width);

    void rasterize() override;
    void draw(Canvas* canvas, Color color, bool antialias) override;

    double x1;
    double y1;
    double x2;
    double y2;
    double halfWidth;
};

class Rectangle final : public Polygon {
public:
    Rectangle(double x1, double y1, double x2, double y2);

    void rasterize() override;
    void draw(Canvas* canvas, Color color, bool antialias) override;

    double left;
    double top;
    double right;
    double bottom;
};

// Drawn straight from its centre and radii at whole-pixel offsets; an inner
// radius of -1 or less gives a filled disc.
class Ring final : public Figure {
public:
    Ring(double centerX, double centerY, double innerRadius, double outerRadius);

    void rasterize() override;
    void draw(Canvas* canvas, Color color, bool antialias) override;

    double centerX;
    double centerY;
    double innerRadius;
    double outerRadius;
};
