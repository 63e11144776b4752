#include "graphics/figure.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "graphics/blend.h"

namespace {

// Integral doubles to int32, saturating one short of the extremes, which mark
// open bounds. A nearly vertical line's caps are nearly horizontal edges whose
// sampled and widened x lies billions of pixels away; saturated, such a bound
// still lies beyond every image.
int32_t saturate(double value) {
    constexpr double low = INT32_MIN + 1.0;
    constexpr double high = INT32_MAX - 1.0;
    if (value <= low) return INT32_MIN + 1;
    if (value >= high) return INT32_MAX - 1;
    return static_cast<int32_t>(value);
}

// Rows run over the int32 range only: a row beyond it cannot hold a pixel.
int64_t clampRow(double row) {
    return static_cast<int64_t>(std::clamp(row, double{INT32_MIN}, double{INT32_MAX}));
}

// min(max(d, 0), 1), written so that a NaN gives 0 rather than reaching the
// integer weight.
double clampUnit(double d) { return d > 0.0 ? (d < 1.0 ? d : 1.0) : 0.0; }

uint32_t weightOf(double coverage, bool antialias) {
    return antialias ? static_cast<uint32_t>(coverage * 255) + 1 : 256;
}

// One edge line of a polygon, and the signed distance of the current pixel
// centre from it.
struct EdgeDistance {
    double px;
    double py;
    double ux;
    double uy;
    double d;
};

// Triangles and four-vertex outlines are all the system draws.
constexpr size_t inlineEdges = 8;

}  // namespace

// ---------------------------------------------------------------------------
// Span and SpanList

Span Span::fromBound(int32_t y, int32_t x, bool isRight) {
    return isRight ? Span{y, openLeft, x} : Span{y, x, openRight};
}

Span Span::fromBounds(int32_t y, int32_t left, int32_t right) { return Span{y, left, right}; }

void Span::setBound(int32_t x, bool isRight) { (isRight ? right : left) = x; }

bool Span::hasBound(bool isRight) const { return isRight ? right != openRight : left != openLeft; }

SpanList::SpanList() : cursor(items.end()), cursorValid(false) {}

void SpanList::clear() {
    items.clear();
    // end() is the one position that outlives the spans just freed.
    cursor = items.end();
    cursorValid = false;
}

bool SpanList::tryPushFront(int32_t y, int32_t x, bool isRight) {
    if (cursor != items.begin()) return false;
    items.push_front(Span::fromBound(y, x, isRight));
    return true;
}

bool SpanList::tryPushBack(int32_t y, int32_t x, bool isRight) {
    if (cursor != items.end()) return false;
    items.push_back(Span::fromBound(y, x, isRight));
    return true;
}

void SpanList::add(int32_t y, int32_t x, bool isRight) {
    const Position s = items.empty() ? items.end() : firstSpanFrom(y);
    cursorValid = true;
    cursor = s;
    if (s == items.end() || s->y != y) {
        items.insert(s, Span::fromBound(y, x, isRight));
        return;
    }
    if (isRight)
        mergeRight(s, x);
    else
        mergeLeft(s, x);
}

SpanList::Position SpanList::firstSpanFrom(int32_t y) {
    // The search starts where the previous bound went, so an edge walking its
    // rows in order takes a step or two.
    const Position p = !cursorValid ? items.begin() : cursor == items.end() ? std::prev(items.end()) : cursor;
    Position s = p;
    if (y > p->y) {
        ++s;
        while (s != items.end() && s->y < y) ++s;
    } else {
        while (s != items.begin() && std::prev(s)->y >= y) --s;
    }
    return s;
}

void SpanList::mergeRight(Position s, int32_t x) {
    if (x <= s->left) {
        items.insert(s, Span{s->y, Span::openLeft, x});
        return;
    }
    Position t = s;
    for (Position next = std::next(t); next != items.end() && next->y == s->y && next->left < x; ++next) t = next;
    t->right = x;
    cursor = t;
}

void SpanList::mergeLeft(Position s, int32_t x) {
    const int32_t y = s->y;
    Position t = s;
    while (x > t->right) {
        ++t;
        cursor = t;
        if (t == items.end() || t->y != y) {
            items.insert(t, Span{y, x, Span::openRight});
            return;
        }
    }
    if (x <= t->left) {
        items.insert(t, Span{y, x, Span::openRight});
    } else if (t->left == Span::openLeft) {
        t->left = x;
    } else {
        // t keeps its right bound until a later right bound of the row replaces it.
        cursor = std::next(items.insert(std::next(t), Span{y, x, t->right}));
    }
}

// ---------------------------------------------------------------------------
// Polygon

Polygon::Polygon(const Point* points, int32_t count) {
    for (int32_t i = 0; i < count; ++i) vertices.push_back(points[i]);
}

void Polygon::rasterize() {
    traceOutline();
    clipToExtent();
}

void Polygon::traceOutline() {
    edges.clear();
    for (auto vertex = vertices.begin(); vertex != vertices.end(); ++vertex) {
        const auto next = std::next(vertex);
        const Point& to = next == vertices.end() ? vertices.front() : *next;
        edges.push_back(Point{to.x - vertex->x, to.y - vertex->y});
    }
    spans.clear();

    auto vertex = vertices.begin();
    for (auto edge = edges.begin(); edge != edges.end(); ++edge, ++vertex) {
        const double x0 = vertex->x, y0 = vertex->y, dx = edge->x, dy = edge->y;
        if (dy == 0) continue;
        const double slope = dx / dy;
        // A non-finite vertex, edge or slope has no row positions to give.
        if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(dy) || !std::isfinite(slope)) continue;
        if (dy > 0) {
            const int64_t first = clampRow(std::floor(y0));
            const int64_t last = clampRow(std::ceil(y0 + dy) - 1);
            double x = x0 + slope * ((static_cast<double>(first) + 0.5) - y0);
            for (int64_t row = first; row <= last; ++row) {
                if (!std::isnan(x)) spans.add(static_cast<int32_t>(row), saturate(std::floor(x)), false);
                x += slope;
            }
        } else {
            // The integer part of the slope widens right bounds, so that a
            // shallow edge's whole run in the row lies inside the span.
            const double widen = std::fabs(std::trunc(slope));
            const int64_t first = clampRow(std::ceil(y0) - 1);
            const int64_t last = clampRow(std::floor(y0 + dy));
            double x = x0 + slope * ((static_cast<double>(first) + 0.5) - y0) + widen;
            for (int64_t row = first; row >= last; --row) {
                if (!std::isnan(x)) spans.add(static_cast<int32_t>(row), saturate(std::ceil(x)), true);
                x -= slope;
            }
        }
    }
}

void Polygon::clipToExtent() {
    // A nearly horizontal edge's bound, sampled on the row's centre line and
    // widened by its slope, can lie far outside the figure; with anti-aliasing
    // on such pixels weigh nothing, with it off they would be painted.
    double minX = INFINITY, maxX = -INFINITY;
    for (const Point& vertex : vertices) {
        if (!std::isfinite(vertex.x)) continue;
        minX = std::min(minX, vertex.x);
        maxX = std::max(maxX, vertex.x);
    }
    if (minX > maxX) return;
    const int32_t extentLeft = saturate(std::floor(minX));
    const int32_t extentRight = saturate(std::ceil(maxX));
    for (Span& span : spans) {
        if (!span.isClosed()) continue;
        span.left = std::max(span.left, extentLeft);
        span.right = std::min(span.right, extentRight);
    }
}

void Polygon::draw(Canvas* canvas, Color color, bool antialias) {
    rasterize();
    Image* image = canvas ? canvas->getImage() : nullptr;
    if (!image || !image->getPixels()) return;
    const int32_t width = static_cast<int32_t>(image->getWidth());
    const int32_t height = static_cast<int32_t>(image->getHeight());

    EdgeDistance inlineStorage[inlineEdges];
    std::vector<EdgeDistance> heapStorage;
    EdgeDistance* edgeData = inlineStorage;
    if (edges.size() > inlineEdges) {
        heapStorage.resize(edges.size());
        edgeData = heapStorage.data();
    }
    size_t edgeCount = 0;
    auto vertex = vertices.begin();
    for (auto edge = edges.begin(); edge != edges.end(); ++edge, ++vertex) {
        const double length = std::sqrt(edge->x * edge->x + edge->y * edge->y);
        // An edge of length 0 has no direction and no say in the coverage.
        if (!(length > 0)) continue;
        edgeData[edgeCount++] = EdgeDistance{vertex->x, vertex->y, edge->x / length, edge->y / length, 0.0};
    }
    EdgeDistance* const edgeEnd = edgeData + edgeCount;

    for (const Span& span : spans) {
        if (!span.isClosed()) continue;
        if (span.y < 0 || span.y >= height) continue;
        const int32_t xs = std::max(span.left, 0);
        const int32_t xe = std::min(span.right, width);
        if (xe <= xs) continue;
        uint32_t* pixel = image->pixelAt(xs, span.y);
        if (!antialias) {
            for (int32_t x = xs; x < xe; ++x) blendPixel(*pixel++, color, 256);
            continue;
        }
        for (EdgeDistance* e = edgeData; e != edgeEnd; ++e)
            e->d = ((xs + 0.5) - e->px) * e->uy - ((span.y + 0.5) - e->py) * e->ux;
        for (int32_t x = xs; x < xe; ++x) {
            double coverage = 1.0;
            for (const EdgeDistance* e = edgeData; e != edgeEnd; ++e) coverage *= clampUnit(e->d);
            blendPixel(*pixel++, color, weightOf(coverage, true));
            for (EdgeDistance* e = edgeData; e != edgeEnd; ++e) e->d += e->uy;
        }
    }
}

// ---------------------------------------------------------------------------
// Line and Rectangle

Line::Line(double x1, double y1, double x2, double y2, double width)
    : Polygon(nullptr, 0), x1(x1), y1(y1), x2(x2), y2(y2), halfWidth(width * 0.5) {
    const double length = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
    // Coinciding end points give 0 / 0: no direction, so no outline at all.
    if (!(length > 0) || !std::isfinite(length)) return;
    const double ux = (x2 - x1) / length, uy = (y2 - y1) / length, h = halfWidth;
    vertices.push_back(Point{x1 + uy * h, y1 - ux * h});
    vertices.push_back(Point{x1 - uy * h, y1 + ux * h});
    vertices.push_back(Point{x2 - uy * h, y2 + ux * h});
    vertices.push_back(Point{x2 + uy * h, y2 - ux * h});
}

void Line::rasterize() { Polygon::rasterize(); }

void Line::draw(Canvas* canvas, Color color, bool antialias) { Polygon::draw(canvas, color, antialias); }

Rectangle::Rectangle(double x1, double y1, double x2, double y2) : Polygon(nullptr, 0) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    left = x1;
    top = y1;
    right = x2;
    bottom = y2;
    vertices.push_back(Point{left, top});
    vertices.push_back(Point{left, bottom});
    vertices.push_back(Point{right, bottom});
    vertices.push_back(Point{right, top});
}

void Rectangle::rasterize() { Polygon::rasterize(); }

void Rectangle::draw(Canvas* canvas, Color color, bool antialias) { Polygon::draw(canvas, color, antialias); }

// ---------------------------------------------------------------------------
// Ring

Ring::Ring(double centerX, double centerY, double innerRadius, double outerRadius)
    : centerX(centerX), centerY(centerY), innerRadius(innerRadius), outerRadius(outerRadius) {}

void Ring::rasterize() {}

void Ring::draw(Canvas* canvas, Color color, bool antialias) {
    Image* image = canvas ? canvas->getImage() : nullptr;
    if (!image || !image->getPixels()) return;
    if (!std::isfinite(centerX) || !std::isfinite(centerY) || std::isnan(outerRadius)) return;
    const double width = static_cast<int32_t>(image->getWidth());
    const double height = static_cast<int32_t>(image->getHeight());

    // The box of offsets, cut where it would leave the image.
    const int32_t c = saturate(std::ceil(outerRadius));
    const int32_t firstColumn = centerX - c < 0 ? saturate(std::trunc(-centerX)) : -c;
    const int32_t lastColumn = centerX + c >= width ? saturate(std::trunc(width - centerX - 1)) : c;
    const int32_t firstRow = centerY - c < 0 ? saturate(std::trunc(-centerY)) : -c;
    const int32_t lastRow = centerY + c >= height ? saturate(std::trunc(height - centerY - 1)) : c;

    for (int32_t dy = firstRow; dy <= lastRow; ++dy) {
        const double row = std::trunc(centerY + dy);
        // The box keeps rows and columns inside; this only guards against
        // rounding at centres far outside the image.
        if (!(row >= 0 && row < height)) continue;
        for (int32_t dx = firstColumn; dx <= lastColumn; ++dx) {
            const int64_t squared = int64_t{dx} * dx + int64_t{dy} * dy;
            const double dist = std::sqrt(static_cast<double>(squared));
            if (!(innerRadius < dist && dist < outerRadius)) continue;
            const double column = std::trunc(centerX + dx);
            if (!(column >= 0 && column < width)) continue;
            const double coverage = std::min(outerRadius - dist, 1.0) * std::min(dist - innerRadius, 1.0);
            blendPixel(*image->pixelAt(static_cast<int32_t>(column), static_cast<int32_t>(row)), color,
                       weightOf(coverage, antialias));
        }
    }
}
