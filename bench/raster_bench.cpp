// The figures of one busy frame at 1024 x 768, drawn by the panel's and the
// view's own draw calls with fonts that failed to open, so that no text is
// drawn: seven fully joined nodes on the circle with their edges, arrows,
// rings and discs, and the panel's grid lines, slider tracks, knobs and
// pointer rings; timed against Canvas::fill of the same image, which every
// frame starts with. The last lines give the ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/font.h"
#include "graphics/image.h"
#include "network/network.h"
#include "network/network_view.h"

namespace {

// Both the panel and the circle scale with this count: at 7 the grid ends at x = 272, y = 304 and
// the circle's centre lies at y = 480, all inside the 1024 x 768 image.
constexpr int32_t nodes = 7;
constexpr uint32_t background = 0x00C0C0C0;

// A font whose file does not open draws nothing; its complaint is kept off
// the benchmark's report.
Font fontWithoutFace(Image* image) {
    std::ostringstream complaint;
    std::streambuf* standardOutput = std::cout.rdbuf(complaint.rdbuf());
    Font font(image, "no-such-font.ttf", 24);
    std::cout.rdbuf(standardOutput);
    return font;
}

struct FrameImage {
    Image image{1024, 768};
    Canvas canvas{&image};
    Font bigFont = fontWithoutFace(&image);
    Font smallFont = fontWithoutFace(&image);
    Network network{canvas, bigFont, smallFont};
    NetworkView view{network};

    // Every pointer and target set and every node moved, and the automatic
    // run under way, so that the view draws the coming step's arrows too.
    FrameImage() {
        std::vector<NodeSpec> graph(nodes);
        for (int32_t i = 0; i < nodes; ++i) {
            graph[i].links.assign(nodes, 1);
            graph[i].links[i] = 0;
        }
        network.setGraph(nodes, graph);
        for (int32_t i = 0; i < nodes; ++i) {
            network.pointer[i] = (i + 1) % nodes;
            network.target[i] = (i + 2) % nodes;
            network.moved[i] = true;
        }
        network.speed = 4;
        view.layout();
    }

    void drawFigures(bool antialias) {
        // Half-way to the next step, and never reaching it: the bench times
        // drawing, not steps, and every pass draws the same picture.
        network.stepAccumulator = 0.5;
        network.draw(antialias);
        view.draw(antialias);
    }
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
    FrameImage frame;
    for (auto _ : state) {
        frame.canvas.fill(background);
        frame.drawFigures(antialias);
        benchmark::DoNotOptimize(frame.image.getPixels());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Frame)->ArgName("antialias")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_FiguresOnly(benchmark::State& state) {
    const bool antialias = state.range(0) != 0;
    FrameImage frame;
    frame.canvas.fill(background);
    for (auto _ : state) {
        frame.drawFigures(antialias);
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
