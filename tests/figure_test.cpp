#include "graphics/figure.h"

#include "graphics/blend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <ostream>
#include <random>
#include <string>
#include <vector>

bool operator==(const Span& a, const Span& b) { return a.y == b.y && a.left == b.left && a.right == b.right; }

void PrintTo(const Span& span, std::ostream* out) {
    *out << "{" << span.y << ", ";
    if (span.hasBound(false)) *out << span.left; else *out << "open";
    *out << ", ";
    if (span.hasBound(true)) *out << span.right; else *out << "open";
    *out << "}";
}

namespace {

constexpr int32_t open = INT32_MIN;       // an open left bound in expected spans
constexpr int32_t openRight = INT32_MAX;  // an open right bound
constexpr uint32_t background = 0x00C0C0C0;
// Opaque blue over black: the blue channel becomes weight - 1, so a pixel
// shows the weight it was blended with.
constexpr Color weightProbe = 0xFF0000FF;

std::vector<Span> spansOf(const Figure& figure) { return {figure.spans.begin(), figure.spans.end()}; }

std::vector<Point> verticesOf(const Polygon& polygon) { return {polygon.vertices.begin(), polygon.vertices.end()}; }

std::string hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

// The polygon rasterizer without the last step, which clips closed spans to
// the vertices' horizontal extent: the reference that shows what the clip
// changes.
class UnclippedPolygon : public Polygon {
public:
    explicit UnclippedPolygon(const std::vector<Point>& points)
        : Polygon(points.data(), static_cast<int32_t>(points.size())) {}
    void rasterize() override { traceOutline(); }
};

// A polygon without vertices whose spans are given: draws exactly those spans.
class GivenSpans : public Polygon {
public:
    explicit GivenSpans(std::vector<Span> given) : Polygon(nullptr, 0), given(std::move(given)) {}
    void rasterize() override {
        spans.clear();
        for (const Span& span : given) {
            if (span.left != open) spans.add(span.y, span.left, false);
            if (span.right != openRight) spans.add(span.y, span.right, true);
        }
    }

private:
    std::vector<Span> given;
};

// An image and its canvas, cleared to one colour.
struct Frame {
    Image image;
    Canvas canvas;
    explicit Frame(uint32_t width = 64, uint32_t height = 64, uint32_t color = 0) : image(width, height), canvas(&image) {
        canvas.fill(color);
    }
    uint32_t at(int32_t x, int32_t y) const { return *image.pixelAt(x, y); }
    uint32_t weightAt(int32_t x, int32_t y) const { return (at(x, y) & 0xFF) + 1; }
};

// Differences of two frames of one size, as text naming the first few pixels.
std::string differences(const Frame& expected, const Frame& actual) {
    std::string text;
    int count = 0;
    for (int32_t y = 0; y < static_cast<int32_t>(expected.image.getHeight()); ++y)
        for (int32_t x = 0; x < static_cast<int32_t>(expected.image.getWidth()); ++x)
            if (expected.at(x, y) != actual.at(x, y) && count++ < 5)
                text += "(" + std::to_string(x) + ", " + std::to_string(y) + "): " + hex(expected.at(x, y)) + " vs " +
                        hex(actual.at(x, y)) + "\n";
    return count ? std::to_string(count) + " pixels differ\n" + text : "";
}

// The pixels a drawing changed, as a bounding box [x0, x1) x [y0, y1).
struct Box {
    int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
    bool empty() const { return x0 > x1; }
};

Box changedBox(const Frame& frame, uint32_t color) {
    Box box;
    for (int32_t y = 0; y < static_cast<int32_t>(frame.image.getHeight()); ++y)
        for (int32_t x = 0; x < static_cast<int32_t>(frame.image.getWidth()); ++x)
            if (frame.at(x, y) != color) {
                box.x0 = std::min(box.x0, x);
                box.y0 = std::min(box.y0, y);
                box.x1 = std::max(box.x1, x + 1);
                box.y1 = std::max(box.y1, y + 1);
            }
    return box;
}

// Node positions of the circle view for n nodes.
Point circleNode(int32_t i, int32_t n) {
    const double a = i * 6.2831853 / n;
    return Point{128 * std::cos(a) + 512, (128 * std::sin(a) + 256) + 32 * n};
}

// ---------------------------------------------------------------------------
// Span and SpanList

TEST(Span, BoundsAndOpenMarkers) {
    EXPECT_EQ(Span::fromBound(4, 7, true), (Span{4, open, 7}));
    EXPECT_EQ(Span::fromBound(4, 7, false), (Span{4, 7, openRight}));
    EXPECT_EQ(Span::fromBounds(4, 1, 9), (Span{4, 1, 9}));
    Span span = Span::fromBound(2, 5, false);
    EXPECT_TRUE(span.hasBound(false));
    EXPECT_FALSE(span.hasBound(true));
    span.setBound(8, true);
    EXPECT_TRUE(span.hasBound(true));
    EXPECT_EQ(span, (Span{2, 5, 8}));
}

struct Bound {
    int32_t y;
    int32_t x;
    bool isRight;
};
constexpr bool L = false, R = true;

struct MergeCase {
    const char* name;
    std::vector<Bound> bounds;
    std::vector<Span> expected;
};

template <size_t n>
void expectMerges(const MergeCase (&cases)[n]) {
    for (const MergeCase& c : cases) {
        SpanList list;
        for (const Bound& bound : c.bounds) list.add(bound.y, bound.x, bound.isRight);
        EXPECT_EQ(std::vector<Span>(list.begin(), list.end()), c.expected) << c.name;
    }
}

TEST(SpanList, MergesBoundsInTheOrderGiven) {
    const MergeCase cases[] = {
        {"one left, one right", {{5, 3, L}, {5, 10, R}}, {{5, 3, 10}}},
        {"right first", {{5, 10, R}, {5, 3, L}}, {{5, 3, 10}}},
        {"corner: left, right, left", {{5, 3, L}, {5, 10, R}, {5, 6, L}}, {{5, 3, 10}, {5, 6, 10}}},
        {"corner: left, left, right", {{5, 3, L}, {5, 6, L}, {5, 10, R}}, {{5, 3, openRight}, {5, 6, 10}}},
        {"corner: later left first", {{5, 6, L}, {5, 3, L}, {5, 10, R}}, {{5, 3, openRight}, {5, 6, 10}}},
        {"concave row", {{5, 1, L}, {5, 9, R}, {5, 6, L}, {5, 4, R}}, {{5, 1, 4}, {5, 6, 9}}},
        {"second right bound replaces the first", {{5, 3, L}, {5, 9, R}, {5, 12, R}}, {{5, 3, 12}}},
        {"right bound left of the span", {{5, 3, L}, {5, 9, R}, {5, 2, R}}, {{5, open, 2}, {5, 3, 9}}},
        {"right bound on the span's left", {{5, 3, L}, {5, 9, R}, {5, 3, R}}, {{5, open, 3}, {5, 3, 9}}},
        {"left bound fills a right-only span", {{5, 9, R}, {5, 4, L}}, {{5, 4, 9}}},
        {"left bound beyond the row goes before the next row",
         {{5, 1, L}, {5, 3, R}, {6, 1, L}, {6, 3, R}, {5, 7, L}},
         {{5, 1, 3}, {5, 7, openRight}, {6, 1, 3}}},
        {"left bound beyond the last row is appended", {{5, 1, L}, {5, 3, R}, {5, 7, L}}, {{5, 1, 3}, {5, 7, openRight}}},
        {"rows out of order", {{10, 1, L}, {4, 2, L}, {7, 3, L}, {12, 4, L}, {4, 9, R}, {10, 9, R}},
         {{4, 2, 9}, {7, 3, openRight}, {10, 1, 9}, {12, 4, openRight}}},
        {"an edge walking down, then one walking up",
         {{0, 2, L}, {1, 3, L}, {2, 4, L}, {2, 9, R}, {1, 8, R}, {0, 7, R}},
         {{0, 2, 7}, {1, 3, 8}, {2, 4, 9}}},
    };
    expectMerges(cases);
}

// A bound equal to one already in its row: each rule of the merge decides it
// one way, and a figure's colours depend on which (an equal left bound at a
// corner of a Line drawn as two spans would blend its row twice).
TEST(SpanList, MergesBoundsEqualToOnesInTheRow) {
    const MergeCase cases[] = {
        {"corner: left, right, the same left", {{5, 3, L}, {5, 10, R}, {5, 3, L}}, {{5, 3, openRight}, {5, 3, 10}}},
        {"left on the second span's left",
         {{5, 1, L}, {5, 4, R}, {5, 6, L}, {5, 9, R}, {5, 6, L}},
         {{5, 1, 4}, {5, 6, openRight}, {5, 6, 9}}},
        {"left on a span's right", {{5, 3, L}, {5, 9, R}, {5, 9, L}}, {{5, 3, 9}, {5, 9, 9}}},
        {"left on a right-only span's right", {{5, 9, R}, {5, 9, L}}, {{5, 9, 9}}},
        {"right on the next span's left",
         {{5, 1, L}, {5, 4, R}, {5, 6, L}, {5, 9, R}, {5, 6, R}},
         {{5, 1, 6}, {5, 6, 9}}},
    };
    expectMerges(cases);
}

TEST(SpanList, ClearForgetsSpansAndCursor) {
    SpanList list;
    list.add(3, 1, L);
    list.add(4, 1, L);
    list.clear();
    EXPECT_EQ(list.begin(), list.end());
    list.add(1, 5, R);
    list.add(0, 2, L);
    EXPECT_EQ(std::vector<Span>(list.begin(), list.end()), (std::vector<Span>{{0, 2, openRight}, {1, open, 5}}));
}

TEST(SpanList, TryPushFollowsTheCursor) {
    SpanList list;
    list.add(3, 1, L);  // the first add leaves the cursor at the end
    EXPECT_FALSE(list.tryPushFront(1, 1, L));
    EXPECT_TRUE(list.tryPushBack(9, 2, R));
    list.add(0, 5, L);  // inserted before the span found, where the cursor stays
    EXPECT_FALSE(list.tryPushFront(-1, 4, L));
    EXPECT_FALSE(list.tryPushBack(10, 1, L));
    list.add(0, 9, R);  // the first span takes it, and the cursor
    EXPECT_TRUE(list.tryPushFront(-1, 4, L));
    EXPECT_EQ(std::vector<Span>(list.begin(), list.end()),
              (std::vector<Span>{{-1, 4, openRight}, {0, 5, 9}, {3, 1, openRight}, {9, open, 2}}));
}

// ---------------------------------------------------------------------------
// Construction

TEST(FigureConstruction, RectangleOrdersItsCorners) {
    Rectangle rectangle(10, 20, 2, 5);
    EXPECT_EQ(rectangle.left, 2);
    EXPECT_EQ(rectangle.top, 5);
    EXPECT_EQ(rectangle.right, 10);
    EXPECT_EQ(rectangle.bottom, 20);
    const std::vector<Point> expected = {{2, 5}, {2, 20}, {10, 20}, {10, 5}};
    const std::vector<Point> actual = verticesOf(rectangle);
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].x, expected[i].x) << "vertex " << i;
        EXPECT_EQ(actual[i].y, expected[i].y) << "vertex " << i;
    }
    EXPECT_TRUE(rectangle.edges.empty());
    EXPECT_EQ(rectangle.spans.begin(), rectangle.spans.end());
}

TEST(FigureConstruction, LineRunsDownItsStartAndUpItsEnd) {
    const struct {
        double x1, y1, x2, y2, width;
        std::vector<Point> expected;
    } cases[] = {
        {0, 0, 10, 0, 2, {{0, -1}, {0, 1}, {10, 1}, {10, -1}}},
        {10, 0, 0, 0, 2, {{10, 1}, {10, -1}, {0, -1}, {0, 1}}},
        {5, 0, 5, 8, 4, {{7, 0}, {3, 0}, {3, 8}, {7, 8}}},
    };
    for (const auto& c : cases) {
        Line line(c.x1, c.y1, c.x2, c.y2, c.width);
        EXPECT_EQ(line.halfWidth, c.width * 0.5);
        const std::vector<Point> actual = verticesOf(line);
        ASSERT_EQ(actual.size(), c.expected.size());
        for (size_t i = 0; i < actual.size(); ++i) {
            EXPECT_DOUBLE_EQ(actual[i].x, c.expected[i].x) << "vertex " << i;
            EXPECT_DOUBLE_EQ(actual[i].y, c.expected[i].y) << "vertex " << i;
        }
    }
}

TEST(FigureConstruction, PolygonCopiesItsPoints) {
    const Point points[] = {{1, 2}, {3, 4}, {5, 6}};
    Polygon polygon(points, 3);
    const std::vector<Point> actual = verticesOf(polygon);
    ASSERT_EQ(actual.size(), 3u);
    EXPECT_EQ(actual[2].x, 5);
    EXPECT_EQ(actual[2].y, 6);
    EXPECT_TRUE(Polygon(points, -2).vertices.empty());
}

// ---------------------------------------------------------------------------
// Rasterizing

TEST(PolygonRasterize, RectangleGivesOneSpanPerRow) {
    Rectangle rectangle(10, 10, 20, 20);
    rectangle.rasterize();
    std::vector<Span> expected;
    for (int32_t r = 10; r < 20; ++r) expected.push_back({r, 10, 20});
    EXPECT_EQ(spansOf(rectangle), expected);
    EXPECT_EQ(rectangle.edges.size(), 4u);
    rectangle.rasterize();
    EXPECT_EQ(spansOf(rectangle), expected) << "rasterizing twice";
}

TEST(PolygonRasterize, TriangleFollowsItsSlantedSide) {
    const Point points[] = {{104, 90}, {90, 104}, {104, 104}};
    Polygon triangle(points, 3);
    triangle.rasterize();
    std::vector<Span> expected;
    for (int32_t r = 90; r < 104; ++r)
        expected.push_back({r, static_cast<int32_t>(std::floor(104 - (r + 0.5 - 90))), 104});
    EXPECT_EQ(spansOf(triangle), expected);
    EXPECT_EQ(expected.front(), (Span{90, 103, 104}));
    EXPECT_EQ(expected.back(), (Span{103, 90, 104}));
}

TEST(PolygonRasterize, ClockwiseOutlineGivesOpenSpans) {
    const Point points[] = {{10, 10}, {20, 10}, {20, 20}, {10, 20}};
    Polygon polygon(points, 4);
    polygon.rasterize();
    std::vector<Span> expected;
    for (int32_t r = 10; r < 20; ++r) {
        expected.push_back({r, open, 10});
        expected.push_back({r, 20, openRight});
    }
    EXPECT_EQ(spansOf(polygon), expected);

    Frame frame(32, 32);
    polygon.draw(&frame.canvas, weightProbe, false);
    EXPECT_TRUE(changedBox(frame, 0).empty()) << "open spans are not drawn";
}

TEST(PolygonRasterize, RightBoundsAreWidenedByTheSlopeAndClippedToTheExtent) {
    // The up edge from (0, 2) to (5, 0) has slope -2.5: its position on the
    // centre lines is 1.25 (row 1) and 3.75 (row 0), widened by 2. Row 0's
    // bound 6 lies beyond the triangle's right end, 5, and is clipped there.
    const std::vector<Point> points = {{0, 0}, {0, 2}, {5, 0}};
    UnclippedPolygon unclipped(points);
    unclipped.rasterize();
    EXPECT_EQ(spansOf(unclipped), (std::vector<Span>{{0, 0, 6}, {1, 0, 4}}));
    Polygon polygon(points.data(), 3);
    polygon.rasterize();
    EXPECT_EQ(spansOf(polygon), (std::vector<Span>{{0, 0, 5}, {1, 0, 4}}));
}

TEST(PolygonRasterize, EveryRowOfAnEdgeIsSampledAtItsCentre) {
    // Down from y = -3.5 to 4.2 and back up, slope 0.25 both ways: the edge lies
    // at 0.1 + 0.25 (r + 4) on row r's centre line.
    const Point points[] = {{0.1, -3.5}, {0.1 + 0.25 * 7.7, 4.2}};
    Polygon polygon(points, 2);
    polygon.rasterize();
    std::vector<Span> expected;
    for (int32_t r = -4; r <= 4; ++r) {
        const double x = 0.1 + 0.25 * (r + 4);
        expected.push_back({r, static_cast<int32_t>(std::floor(x)), static_cast<int32_t>(std::ceil(x))});
    }
    EXPECT_EQ(spansOf(polygon), expected);

    const Point upward[] = {{3, 0.5}, {3, 6.5}, {3.5, 6.5}, {3.5, 0.5}};
    Polygon column(upward, 4);
    column.rasterize();
    expected.clear();
    for (int32_t r = 0; r <= 6; ++r) expected.push_back({r, 3, 4});
    EXPECT_EQ(spansOf(column), expected);
}

TEST(PolygonRasterize, FiguresWithoutAnOutlineGiveNoSpans) {
    const Point one[] = {{5, 5}};
    Polygon none(nullptr, 0), single(one, 1);
    none.rasterize();
    single.rasterize();
    EXPECT_EQ(spansOf(none).size(), 0u);
    EXPECT_TRUE(none.edges.empty());
    EXPECT_EQ(spansOf(single).size(), 0u);
    ASSERT_EQ(single.edges.size(), 1u);
    EXPECT_EQ(single.edges.front().x, 0);

    const Point flat[] = {{1, 5}, {9, 5}, {4, 5}};
    Polygon horizontal(flat, 3);
    horizontal.rasterize();
    EXPECT_EQ(spansOf(horizontal).size(), 0u);

    Line point(30, 40, 30, 40, 4);
    EXPECT_TRUE(point.vertices.empty()) << "no direction, so no outline";
    Frame frame;
    point.draw(&frame.canvas, weightProbe, true);
    point.draw(&frame.canvas, weightProbe, false);
    EXPECT_EQ(spansOf(point).size(), 0u);
    EXPECT_TRUE(changedBox(frame, 0).empty());
}

TEST(PolygonRasterize, LineCornerRowHoldsTwoOverlappingClosedSpans) {
    // A line rising to the right: its first vertex, the upper left corner, is
    // where the start cap and the upper long side, both going down, meet. Its
    // row gets a left bound, a right bound, then the second left bound.
    Line line(10.5, 30.4, 40.5, 10.4, 6);
    line.rasterize();
    const int32_t cornerRow = static_cast<int32_t>(std::floor(line.vertices.front().y));
    std::vector<Span> row;
    for (const Span& span : line.spans)
        if (span.y == cornerRow) row.push_back(span);
    ASSERT_EQ(row.size(), 2u);
    EXPECT_TRUE(row[0].isClosed());
    EXPECT_TRUE(row[1].isClosed());
    EXPECT_EQ(row[0].right, row[1].right);
    EXPECT_LT(row[0].left, row[1].left);
}

// ---------------------------------------------------------------------------
// Drawing

TEST(PolygonDraw, RectangleWeightsFollowTheCentreDistance) {
    Frame frame;
    Rectangle(10, 10, 20, 20).draw(&frame.canvas, weightProbe, true);
    const struct {
        int32_t x, y;
        uint32_t weight;
    } probes[] = {
        {10, 10, 64},  {19, 19, 64},  {10, 19, 64},  {19, 10, 64},  // corners: 0.5 x 0.5
        {19, 15, 128}, {10, 15, 128}, {15, 10, 128}, {15, 19, 128},  // sides: 0.5
        {12, 12, 256}, {11, 11, 256}, {18, 18, 256},
    };
    for (const auto& p : probes) EXPECT_EQ(frame.weightAt(p.x, p.y), p.weight) << "pixel (" << p.x << ", " << p.y << ")";
    EXPECT_EQ(changedBox(frame, 0).x0, 10);
    EXPECT_EQ(changedBox(frame, 0).x1, 20);
}

TEST(PolygonDraw, WithoutAntialiasingEveryVisitedPixelGetsFullWeight) {
    Frame frame(64, 64, background);
    Rectangle(10, 10, 20, 20).draw(&frame.canvas, 0xFF202020, false);
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x) {
            const bool inside = x >= 10 && x < 20 && y >= 10 && y < 20;
            ASSERT_EQ(hex(frame.at(x, y)), hex(inside ? 0x00202020 : background)) << "pixel (" << x << ", " << y << ")";
        }
}

TEST(PolygonDraw, OverlappingSpansBlendTwice) {
    Frame frame(16, 8, background);
    GivenSpans figure({{2, 3, 10}, {2, 6, 10}});
    figure.draw(&frame.canvas, 0x80FF0000, false);
    uint32_t once = background, twice = background;
    blendPixel(once, 0x80FF0000, 256);
    twice = once;
    blendPixel(twice, 0x80FF0000, 256);
    for (int32_t x = 0; x < 16; ++x) {
        const uint32_t expected = x >= 3 && x < 6 ? once : x >= 6 && x < 10 ? twice : background;
        EXPECT_EQ(hex(frame.at(x, 2)), hex(expected)) << "pixel " << x;
    }
}

TEST(PolygonDraw, SpansAreClippedToTheImage) {
    Frame frame(16, 8, background);
    GivenSpans figure({{-1, 0, 16}, {0, -40, 3}, {3, 12, 400}, {7, -5, 99}, {8, 0, 16}, {5, 20, 30}, {6, -9, -2}});
    figure.draw(&frame.canvas, 0xFF000000, true);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 16; ++x) {
            const bool drawn = (y == 0 && x < 3) || (y == 3 && x >= 12) || y == 7;
            ASSERT_EQ(frame.at(x, y), drawn ? 0u : background) << "pixel (" << x << ", " << y << ")";
        }
}

TEST(PolygonDraw, EdgesOfLengthZeroTakeNoPart) {
    const Point plain[] = {{5.3, 4.1}, {2.2, 20.7}, {25.9, 18.4}};
    const Point doubled[] = {{5.3, 4.1}, {2.2, 20.7}, {2.2, 20.7}, {25.9, 18.4}, {5.3, 4.1}};
    Frame expected, actual;
    Polygon(plain, 3).draw(&expected.canvas, weightProbe, true);
    Polygon(doubled, 5).draw(&actual.canvas, weightProbe, true);
    EXPECT_EQ(differences(expected, actual), "");
}

TEST(PolygonDraw, ManyVerticesAreDrawnLikeFew) {
    // Beyond the inline edge storage: a 24-gon against the same outline with
    // every vertex doubled (48 edges, half of them of length 0).
    std::vector<Point> ring, doubled;
    for (int32_t i = 0; i < 24; ++i) {
        const double a = -i * 6.283185307179586 / 24;  // counter-clockwise on the screen
        ring.push_back({32 + 20 * std::cos(a), 32 + 20 * std::sin(a)});
        doubled.push_back(ring.back());
        doubled.push_back(ring.back());
    }
    Frame expected, actual;
    Polygon(ring.data(), 24).draw(&expected.canvas, weightProbe, true);
    Polygon(doubled.data(), 48).draw(&actual.canvas, weightProbe, true);
    EXPECT_EQ(expected.weightAt(32, 32), 256u);
    EXPECT_EQ(expected.weightAt(32, 10), 1u);
    EXPECT_EQ(differences(expected, actual), "");
}

// ---------------------------------------------------------------------------
// Rings

TEST(RingDraw, DiscWeightsComeFromWholePixelOffsets) {
    Frame frame(200, 200);
    Ring(100, 100, -255, 6).draw(&frame.canvas, weightProbe, true);
    EXPECT_EQ(frame.weightAt(100, 100), 256u);
    EXPECT_EQ(frame.weightAt(105, 100), 256u);
    EXPECT_EQ(frame.weightAt(105, 103), 44u);  // distance 5.831, coverage 0.169
    EXPECT_EQ(frame.at(106, 100), 0u);         // distance 6 is not inside
    EXPECT_EQ(frame.at(94, 100), 0u);
    const Box box = changedBox(frame, 0);
    EXPECT_EQ(box.x0, 95);
    EXPECT_EQ(box.x1, 106);
    EXPECT_EQ(box.y0, 95);
    EXPECT_EQ(box.y1, 106);

    // The fractional part of the centre changes nothing but the truncation.
    Frame shifted(200, 200);
    Ring(100.9, 100.4, -255, 6).draw(&shifted.canvas, weightProbe, true);
    EXPECT_EQ(differences(frame, shifted), "");
}

TEST(RingDraw, RingLeavesItsCentreOut) {
    const struct {
        int32_t x, y;
        uint32_t weight;  // 0: not drawn
    } probes[] = {
        {30, 30, 0}, {36, 30, 0},  // distances 0 and 6
        {40, 30, 0},               // distance 10: the inner radius is not inside
        {40, 31, 13},              // distance 10.05: coverage 0.05
        {41, 30, 256}, {42, 30, 256}, {43, 30, 256},
        {44, 30, 0},               // distance 14: the outer radius is not inside
    };
    for (bool antialias : {true, false}) {
        Frame frame(64, 64);
        Ring(30, 30, 10, 14).draw(&frame.canvas, weightProbe, antialias);
        for (const auto& p : probes) {
            const uint32_t expected = p.weight == 0 ? 0 : antialias ? p.weight : 256;
            EXPECT_EQ(p.weight == 0 ? frame.at(p.x, p.y) : frame.weightAt(p.x, p.y), expected)
                << "pixel (" << p.x << ", " << p.y << "), antialias " << antialias;
        }
    }
}

TEST(RingDraw, WithoutAntialiasingEveryOffsetInsideGetsFullWeight) {
    Frame frame(200, 200);
    Ring(100, 100, -255, 6).draw(&frame.canvas, weightProbe, false);
    EXPECT_EQ(frame.weightAt(105, 103), 256u);
    EXPECT_EQ(frame.at(106, 100), 0u);
}

// ---------------------------------------------------------------------------
// Clipping at the image's edges. Figures are drawn into a view in the middle
// of a larger image; nothing outside the view may change.

void drawFigure(int kind, double cx, double cy, Canvas* canvas, bool antialias) {
    const Color color = 0xFF0000FF;
    switch (kind) {
    case 0: Rectangle(cx - 9.5, cy - 7.25, cx + 8.5, cy + 6.75).draw(canvas, color, antialias); break;
    case 1: Line(cx - 12, cy - 9, cx + 11, cy + 10, 5).draw(canvas, color, antialias); break;
    case 2: {
        const Point points[] = {{cx, cy - 10}, {cx - 10, cy + 9}, {cx + 11, cy + 8}};
        Polygon(points, 3).draw(canvas, color, antialias);
        break;
    }
    case 3: Ring(cx, cy, 4, 10).draw(canvas, color, antialias); break;
    default: Ring(cx, cy, -255, 10).draw(canvas, color, antialias); break;
    }
}

TEST(FigureClipping, NothingIsDrawnOutsideTheImage) {
    // The view has 40 columns in a 256-word pitch, so the spare words of its
    // rows lie right of it and other rows above and below.
    const int32_t left = 64, top = 32, width = 40, height = 30;
    enum { leftEdge = 1, rightEdge = 2, topEdge = 4, bottomEdge = 8 };
    const struct {
        const char* name;
        double cx, cy;
        int crossed;  // the edges the figure reaches: drawn up to them, not beyond
    } edges[] = {
        {"left", 0, 15, leftEdge},          {"right", 39, 15, rightEdge},
        {"top", 20, 0, topEdge},            {"bottom", 20, 29, bottomEdge},
        {"top left", 1, 1, leftEdge | topEdge}, {"bottom right", 38, 28, rightEdge | bottomEdge},
        {"far left", -5.5, 15, leftEdge},   {"far below", 20, 33.4, bottomEdge},
    };
    for (int kind = 0; kind < 5; ++kind)
        for (const auto& edge : edges)
            for (bool antialias : {true, false}) {
                SCOPED_TRACE(testing::Message() << "figure " << kind << " over the " << edge.name << " edge, antialias "
                                                << antialias);
                Frame frame(256, 128, background);
                Image view;
                frame.image.view(&view, left, top, left + width, top + height);
                Canvas canvas(&view);
                drawFigure(kind, edge.cx, edge.cy, &canvas, antialias);
                const Box box = changedBox(frame, background);
                ASSERT_FALSE(box.empty());
                EXPECT_GE(box.x0, left);
                EXPECT_LE(box.x1, left + width);
                EXPECT_GE(box.y0, top);
                EXPECT_LE(box.y1, top + height);
                if (edge.crossed & leftEdge) {
                    EXPECT_EQ(box.x0, left);
                }
                if (edge.crossed & rightEdge) {
                    EXPECT_EQ(box.x1, left + width);
                }
                if (edge.crossed & topEdge) {
                    EXPECT_EQ(box.y0, top);
                }
                if (edge.crossed & bottomEdge) {
                    EXPECT_EQ(box.y1, top + height);
                }
            }
}

TEST(FigureClipping, RingBoxIsCutAtTheLastWholeOffsetInside) {
    // The box ends at trunc(W - centerX - 1): with a fractional centre close to
    // the right edge that offset's pixel is W - 2, and column W - 1 stays as it was.
    Frame frame(40, 20, background);
    Ring(38.5, 10, -255, 6).draw(&frame.canvas, 0xFF000000, false);
    EXPECT_EQ(frame.at(38, 10), 0u);
    EXPECT_EQ(frame.at(39, 10), background);
    Ring(38, 10, -255, 6).draw(&frame.canvas, 0xFF000000, false);
    EXPECT_EQ(frame.at(39, 10), 0u);
}

TEST(FigureClipping, FiguresBeyondTheImageDrawNothing) {
    Frame frame(100, 80, background);
    Ring(99 + 20, 40, -255, 6).draw(&frame.canvas, 0xFF000000, true);
    Ring(-27, 40, 10, 14).draw(&frame.canvas, 0xFF000000, true);
    Ring(50, 80 + 6, -255, 6).draw(&frame.canvas, 0xFF000000, false);
    Rectangle(-30, 10, -1, 20).draw(&frame.canvas, 0xFF000000, false);
    Rectangle(10, 80, 20, 95).draw(&frame.canvas, 0xFF000000, false);
    Line(101, -50, 101, 150, 2).draw(&frame.canvas, 0xFF000000, false);
    EXPECT_TRUE(changedBox(frame, background).empty());
}

TEST(FigureClipping, FiguresInAnEmptyImageDrawNothing) {
    Image empty;
    Canvas canvas(&empty);
    Rectangle(0, 0, 10, 10).draw(&canvas, 0xFF000000, true);
    Ring(5, 5, -255, 6).draw(&canvas, 0xFF000000, true);
    Line(0, 0, 10, 10, 2).draw(nullptr, 0xFF000000, true);
}

// ---------------------------------------------------------------------------
// Coordinates the system really produces whose rounding does not fit 32 bits.

// Every closed span must lie within the vertices' horizontal extent, and every
// bound must be a value the drawing can take (the sanitizer build checks the
// conversions on the way).
void expectSpansWithinExtent(Line& line, const char* name) {
    line.rasterize();
    double minX = INFINITY, maxX = -INFINITY;
    for (const Point& v : line.vertices) {
        minX = std::min(minX, v.x);
        maxX = std::max(maxX, v.x);
    }
    for (const Span& span : line.spans) {
        if (!span.isClosed()) continue;
        EXPECT_GE(span.left, std::floor(minX)) << name << " row " << span.y;
        EXPECT_LE(span.right, std::ceil(maxX)) << name << " row " << span.y;
    }
}

double steepestCap(const Line& line) {
    double steepest = 0;
    auto previous = std::prev(line.vertices.end());
    for (auto v = line.vertices.begin(); v != line.vertices.end(); previous = v++)
        if (v->y != previous->y) steepest = std::max(steepest, std::fabs((v->x - previous->x) / (v->y - previous->y)));
    return steepest;
}

TEST(ExtremeCoordinates, NearlyVerticalLinesHaveCapsOfHugeSlope) {
    // Nodes 1 and 3 of four lie at the bottom and the top of the circle.
    const Point n1 = circleNode(1, 4), n3 = circleNode(3, 4);
    ASSERT_NEAR(n1.x, 512, 1e-6);
    ASSERT_NEAR(n3.x, 512, 1e-6);
    struct Case {
        const char* name;
        Point from, to;
        double minSlope;
    };
    const Case cases[] = {
        {"edge 3-1 of four joined nodes", n3, n1, 1e8},
        {"node dragged above them onto x = 512", n1, {512, 100}, 1e9},
        {"node dragged below them onto x = 512", {512, 767}, n1, 1e9},
        {"one part in 1e12", {300, 100}, {300 + 3e-10, 400}, 1e11},
        {"one part in 1e15", {300, 0.5}, {300 + 3e-13, 300.5}, 1e14},
        {"upward, one part in 1e15", {300, 300.5}, {300 - 3e-13, 0.5}, 1e14},
        {"nearly horizontal", {100, 300.25}, {700, 300.25 + 1e-12}, 1e11},
    };
    for (const Case& c : cases) {
        Line line(c.from.x, c.from.y, c.to.x, c.to.y, 4);
        EXPECT_GT(steepestCap(line), c.minSlope) << c.name;
        expectSpansWithinExtent(line, c.name);
        for (bool antialias : {true, false}) {
            Frame frame(1024, 768, background);
            Line(c.from.x, c.from.y, c.to.x, c.to.y, 4).draw(&frame.canvas, 0x80000000, antialias);
            const Box box = changedBox(frame, background);
            ASSERT_FALSE(box.empty()) << c.name;
            EXPECT_GE(box.x0, std::floor(std::min(c.from.x, c.to.x)) - 3) << c.name;
            EXPECT_LE(box.x1, std::ceil(std::max(c.from.x, c.to.x)) + 3) << c.name;
        }
    }
}

TEST(ExtremeCoordinates, FullyJoinedCircleDrawsWithinItsNodes) {
    for (int32_t n = 2; n <= 8; ++n)
        for (bool antialias : {true, false}) {
            Frame frame(1024, 768, background);
            for (int32_t u = 1; u < n; ++u)
                for (int32_t i = 0; i < u; ++i) {
                    const Point a = circleNode(u, n), b = circleNode(i, n);
                    Line(a.x, a.y, b.x, b.y, 4).draw(&frame.canvas, 0x80000000, antialias);
                }
            const Box box = changedBox(frame, background);
            EXPECT_GE(box.x0, 512 - 128 - 3) << n << " nodes";
            EXPECT_LE(box.x1, 512 + 128 + 3) << n << " nodes";
        }
}

TEST(ExtremeCoordinates, TwoNodeEdgeLeavesNoStreakWithoutAntialiasing) {
    // The circle view's two nodes; their edge's long sides have slopes near 5e8.
    const Point a{640, 320}, b{384, 320 + 5e-7};
    Line line(a.x, a.y, b.x, b.y, 4);
    ASSERT_GT(steepestCap(line), 1e8);

    Frame fixed(1024, 768, background);
    line.draw(&fixed.canvas, 0x80000000, false);
    const Box box = changedBox(fixed, background);
    EXPECT_EQ(box.x0, 383);
    EXPECT_EQ(box.x1, 641);
    EXPECT_EQ(box.y0, 318);
    EXPECT_EQ(box.y1, 323);

    // Without the clip the widened right bound of the upper side reaches the
    // right edge of the window: the fault the clip mends.
    Frame streaked(1024, 768, background);
    UnclippedPolygon(verticesOf(line)).draw(&streaked.canvas, 0x80000000, false);
    EXPECT_EQ(changedBox(streaked, background).x1, 1024);
    EXPECT_EQ(changedBox(streaked, background).x0, 0);
}

// The clip must change nothing with anti-aliasing on: every pixel it removes
// has its centre outside the figure. Random figures from a fixed seed, drawn
// with and without it; and with anti-aliasing off, nothing beyond the extent.
TEST(ExtremeCoordinates, ExtentClipChangesNoPixelWithAntialiasing) {
    std::mt19937 random(20240611);
    std::uniform_real_distribution<double> coordinate(-60, 330), unit(0, 1), tiny(-1e-6, 1e-6);
    std::uniform_real_distribution<double> width(0.5, 9);
    std::uniform_int_distribution<int> kind(0, 4);
    for (int iteration = 0; iteration < 3000; ++iteration) {
        std::vector<Point> points;
        const double x1 = coordinate(random), y1 = coordinate(random);
        double x2 = coordinate(random), y2 = coordinate(random);
        const int k = kind(random);
        if (k == 0 || k == 1) {
            // Kind 1: nearly vertical or nearly horizontal, a tenth of them exactly.
            if (k == 1) {
                const double offset = unit(random) < 0.1 ? 0.0 : tiny(random);
                if (unit(random) < 0.5) x2 = x1 + offset; else y2 = y1 + offset;
            }
            points = verticesOf(Line(x1, y1, x2, y2, width(random)));
        } else if (k == 2) {
            points = verticesOf(Rectangle(x1, y1, x2, y2));
        } else {
            for (int i = 0; i < 3; ++i) points.push_back({coordinate(random), coordinate(random)});
            if (k == 4) points[2].y = points[0].y + tiny(random);  // a nearly horizontal side
        }
        const Color color = static_cast<Color>(random());
        SCOPED_TRACE(testing::Message() << "figure " << iteration << " of kind " << k);

        Frame clipped(256, 256, background), reference(256, 256, background);
        Polygon(points.data(), static_cast<int32_t>(points.size())).draw(&clipped.canvas, color, true);
        UnclippedPolygon(points).draw(&reference.canvas, color, true);
        ASSERT_EQ(differences(reference, clipped), "");

        Frame off(256, 256, background);
        Polygon(points.data(), static_cast<int32_t>(points.size())).draw(&off.canvas, color | 0xFF000000, false);
        const Box box = changedBox(off, background);
        if (box.empty()) continue;
        double minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
        for (const Point& p : points) {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
        ASSERT_GE(box.x0, std::floor(minX));
        ASSERT_LE(box.x1, std::ceil(maxX));
        ASSERT_GE(box.y0, std::floor(minY));
        ASSERT_LE(box.y1, std::ceil(maxY));
    }
}

TEST(ExtremeCoordinates, NonFiniteCoordinatesDrawNothing) {
    Frame frame(64, 64, background);
    const Point nan[] = {{NAN, 1}, {5, 20}, {20, 20}};
    const Point inf[] = {{1, 1}, {INFINITY, 20}, {20, -INFINITY}};
    Polygon(nan, 3).draw(&frame.canvas, 0xFF000000, false);
    Polygon(inf, 3).draw(&frame.canvas, 0xFF000000, false);
    Line(NAN, 0, 10, 10, 2).draw(&frame.canvas, 0xFF000000, false);
    Ring(NAN, 10, -255, 6).draw(&frame.canvas, 0xFF000000, false);
    Ring(10, 10, -255, NAN).draw(&frame.canvas, 0xFF000000, false);
    // A ring far outside with a huge radius covers the image without overflowing.
    Ring(-1e12, 30, -INFINITY, INFINITY).draw(&frame.canvas, 0xFF000000, false);
    Ring(1e300, 1e300, -255, 1e300).draw(&frame.canvas, 0xFF000000, false);
    SUCCEED();  // the sanitizer build checks every conversion
}

}  // namespace
