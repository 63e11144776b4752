// One whole frame as the event loop draws it, against the fill alone.
#include <benchmark/benchmark.h>

#include <vector>

#include "app/frame.h"
#include "graphics/font.h"
#include "graphics/image.h"
#include "network/network.h"
#include "network/network_view.h"

namespace {

constexpr Color background = 0x00C0C0C0;

struct Frame {
    Image image{1024, 768};
    Canvas canvas{&image};
    Font bigFont{&image, BRIVOKE_TEST_FONT, 24};
    Font smallFont{&image, BRIVOKE_TEST_FONT, 20};
    Network network{canvas, bigFont, smallFont};
    NetworkView view{network};

    void draw() { drawScene(canvas, network, view, 900, 700, true); }
};

void fillOnly(benchmark::State& state) {
    Image image(1024, 768);
    Canvas canvas(&image);
    for (auto _ : state) {
        canvas.fill(background);
        benchmark::DoNotOptimize(image.getPixels());
    }
}
BENCHMARK(fillOnly);

void startUpFrame(benchmark::State& state) {
    Frame frame;
    for (auto _ : state) {
        frame.draw();
        benchmark::DoNotOptimize(frame.image.getPixels());
    }
}
BENCHMARK(startUpFrame);

// Seven fully joined nodes, every pointer and target set, the automatic run
// at full speed: the busiest frame the panel and the view draw.
void sevenJoinedNodesRunning(benchmark::State& state) {
    Frame frame;
    std::vector<NodeSpec> graph(7);
    for (int32_t i = 0; i < 7; ++i) {
        graph[i].links.assign(7, 1);
        graph[i].links[i] = 0;
    }
    frame.network.setGraph(7, graph);
    for (int32_t i = 0; i < 7; ++i) {
        frame.network.pointer[i] = (i + 1) % 7;
        frame.network.target[i] = (i + 2) % 7;
    }
    frame.network.speed = 8;
    for (auto _ : state) {
        frame.draw();
        benchmark::DoNotOptimize(frame.image.getPixels());
    }
}
BENCHMARK(sevenJoinedNodesRunning);

}  // namespace

BENCHMARK_MAIN();
