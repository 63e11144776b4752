// The figures of one busy frame at 1024 x 768: seven fully joined nodes on the
// circle with their edges, arrows, rings and discs, and the panel's grid lines,
// slider tracks, knobs and pointer rings; timed against Canvas::fill of the
// same image, which every frame starts with. The last lines give the ratio.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "graphics/figure.h"

namespace {

// Both the panel and the circle scale with this count: at 7 the grid ends at x = 272, y = 304 and
// the circle's centre lies at y = 480, all inside the 1024 x 768 image.
constexpr int32_t nodes = 7;
constexpr uint32_t background = 0x00C0C0C0;

// Node 0 of 7 lands at (640, 480), 128 pixels right of the centre (512, 480); since y runs
// downwards, later nodes follow clockwise on the screen.
Point circleNode(int32_t i, int32_t n) {
    const double a = i * 6.2831853 / n;
    return Point{128 * std::cos(a) + 512, (128 * std::sin(a) + 256) + 32 * n};
}

// The triangle pointing from `from` in direction theta, its base at distance d.
void drawArrow(Canvas* canvas, Point from, double theta, double d, Color color, bool antialias) {
    const double c = std::cos(theta), s = std::sin(theta);
    const Point base{from.x + d * c, from.y + d * s};
    // The order is tip, then the two base corners, as Polygon needs: for theta 0 the second edge
    // runs down the left side and the third back up to the tip. Reversed, the spans would stay
    // open and nothing would be drawn.
    const Point points[] = {
        {base.x + 16 * c, base.y + 16 * s},
        {base.x + 10 * s, base.y - 10 * c},
        {base.x - 10 * s, base.y + 10 * c},
    };
    Polygon(points, 3).draw(canvas, color, antialias);
}

void drawPanel(Canvas* canvas, bool antialias) {
    const int32_t n = nodes;
    const double right = 32 * n + 48, bottom = 32 * n + 80;
    // Inclusive, because seven cells need eight lines: verticals at x = 48 to 272, horizontals at
    // y = 80 to 304.
    for (int32_t i = 0; i <= n; ++i) {
        Line(48 + 32 * i, 48, 48 + 32 * i, bottom, 2).draw(canvas, 0xC0000000, antialias);
        Line(16, 80 + 32 * i, right, 80 + 32 * i, 2).draw(canvas, 0xC0000000, antialias);
    }
    const Point dark[] = {{right + 4, bottom - 10}, {right - 10, bottom + 4}, {right + 4, bottom + 4}};
    // Lies within the dark triangle and is blended after it, so a dark rim remains.
    const Point light[] = {{right + 2, bottom - 6}, {right - 6, bottom + 2}, {right + 2, bottom + 2}};
    Polygon(dark, 3).draw(canvas, 0xC0000000, antialias);
    Polygon(light, 3).draw(canvas, 0xC0FFFFFF, antialias);
    for (int32_t c = 0; c < 3; ++c) {
        const double x0 = 32 * n + 80 + 80 * c;
        // Starting at -1 gives each column n + 1 sliders, the first at y = 80 and the last at y =
        // 304.
        for (int32_t k = -1; k < n; ++k) {
            const double y = 112 + 32 * k;
            const double value = 0.1 + 0.13 * (k + 1) + 0.05 * c;
            Rectangle(x0, y - 3, x0 + 64, y).draw(canvas, 0x80000000, antialias);
            // With an inner radius of -255 the inner factor of the coverage is 1 even at distance
            // 0, which makes the ring a solid knob.
            Ring(x0 + 64 * value, y - 1, -255, 6).draw(canvas, 0xFF202020, antialias);
        }
    }
    Rectangle(16, 32 * n + 112, 144, 32 * n + 115).draw(canvas, 0x80000000, antialias);
    Ring(16 * 3 + 16, 32 * n + 113, -255, 6).draw(canvas, 0xFF202020, antialias);
    // The modulo wraps the columns: row 6 has its rings at x = 64 and 96. The offsets 64 and 96
    // are cell centres, 16 past the first grid lines.
    for (int32_t i = 0; i < n; ++i) {
        Ring(64 + 32 * ((i + 1) % n), 96 + 32 * i, 10, 14).draw(canvas, 0xC0008000, antialias);
        Ring(64 + 32 * ((i + 2) % n), 96 + 32 * i, 10, 14).draw(canvas, 0xC0800000, antialias);
    }
}

void drawView(Canvas* canvas, bool antialias) {
    std::vector<Point> positions;
    for (int32_t i = 0; i < nodes; ++i) positions.push_back(circleNode(i, nodes));
    // Visits each unordered pair once, 7 * 6 / 2 = 21 edges.
    for (int32_t u = 1; u < nodes; ++u)
        for (int32_t i = 0; i < u; ++i)
            Line(positions[u].x, positions[u].y, positions[i].x, positions[i].y, 4).draw(canvas, 0x80000000, antialias);
    // Arrows start at distance 28, clear of the rings' outer radius 24. The grey one starts at 44,
    // where the coloured tips end (28 + 16).
    for (int32_t i = 0; i < nodes; ++i) {
        const Point self = positions[i], pointer = positions[(i + 1) % nodes], target = positions[(i + 2) % nodes];
        const double toTarget = std::atan2(target.y - self.y, target.x - self.x);
        const double toPointer = std::atan2(pointer.y - self.y, pointer.x - self.x);
        drawArrow(canvas, self, toTarget, 28, 0xC0808000, antialias);
        drawArrow(canvas, self, toPointer, 28, 0xC0008000, antialias);
        drawArrow(canvas, self, 0.5 * (toTarget + toPointer), 44, 0xA0808080, antialias);
    }
    // Drawn last because the edges run to the node centres: the opaque disc replaces what lies
    // beneath it.
    for (const Point& p : positions) {
        Ring(p.x, p.y, 20, 24).draw(canvas, 0x80404040, antialias);
        Ring(p.x, p.y, -255, 20).draw(canvas, 0xFFC0C0C0, antialias);
    }
}

// The canvas is built from the image's address, so image must stay declared first; members are
// initialised in declaration order.
struct FrameImage {
    Image image{1024, 768};
    Canvas canvas{&image};
};

void BM_Fill(benchmark::State& state) {
    FrameImage frame;
    for (auto _ : state) {
        frame.canvas.fill(background);
        // Exposing the pixel pointer and then clobbering memory keeps the compiler from dropping
        // pixel writes that nothing reads.
        benchmark::DoNotOptimize(frame.image.getPixels());
        benchmark::ClobberMemory();
    }
}
// The ratio lines print "us" without converting, so every benchmark here has to be registered in
// microseconds.
BENCHMARK(BM_Fill)->Unit(benchmark::kMicrosecond);

// A frame as the program draws it, text aside: the fill, then every figure.
void BM_Frame(benchmark::State& state) {
    const bool antialias = state.range(0) != 0;
    // Built outside the timed loop, so allocating the image does not count.
    FrameImage frame;
    for (auto _ : state) {
        frame.canvas.fill(background);
        drawPanel(&frame.canvas, antialias);
        drawView(&frame.canvas, antialias);
        benchmark::DoNotOptimize(frame.image.getPixels());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Frame)->ArgName("antialias")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_FiguresOnly(benchmark::State& state) {
    const bool antialias = state.range(0) != 0;
    FrameImage frame;
    // Filled once only: later iterations blend over earlier results, which changes the colours but
    // not which pixels are visited.
    frame.canvas.fill(background);
    for (auto _ : state) {
        drawPanel(&frame.canvas, antialias);
        drawView(&frame.canvas, antialias);
        benchmark::DoNotOptimize(frame.image.getPixels());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FiguresOnly)->ArgName("antialias")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// The console report, then each run's time as a multiple of the fill's.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        // With repetitions the mean stands for the run; without, the one run does.
        for (const Run& run : runs) {
            // The run name carries no aggregate suffix, so repetitions and their mean share one
            // key.
            const std::string name = run.run_name.str();
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "mean") {
                times[name] = run.GetAdjustedRealTime();
                // Keeps a later single run of the same name from overwriting the mean.
                means[name] = true;
            } else if (run.run_type == Run::RT_Iteration && !means[name]) {
                times[name] = run.GetAdjustedRealTime();
            }
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto fill = times.find("BM_Fill");
        // A filter that leaves out BM_Fill ends here, with no ratio lines; a zero time would make
        // the division meaningless.
        if (fill == times.end() || fill->second <= 0) return;
        for (const auto& [name, time] : times)
            if (name != fill->first)
                std::printf("%-28s %9.1f us = %6.2f x Canvas::fill (%.1f us)\n", name.c_str(), time, time / fill->second,
                            fill->second);
    }

private:
    std::map<std::string, double> times;
    std::map<std::string, bool> means;
};

}  // namespace

int main(int argc, char** argv) {
    // Removes the flags it recognises from argv, so whatever remains is reported as an error on
    // the next line.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
