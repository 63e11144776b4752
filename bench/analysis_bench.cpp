// The exact analysis of the third batch experiment's largest graph (K5, 1024
// states) and of a ring of seven nodes (C7, 128 states), options 29, horizon
// 16, against the literal k-step product (tests/literal_product.h) as the baseline.
//
// Before the timed benchmarks run, each graph is analysed once both ways: the
// program checks that both write the same bytes (report and standard output),
// and prints the speed ratio and the peak of the heap during the fast analysis.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <new>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "graphics/font.h"
#include "graphics/image.h"
#include "tests/literal_product.h"
#include "network/analysis.h"
#include "network/network.h"
#include "network/report.h"

// ------------------------------------------------- heap high-water mark

namespace {
size_t heapInUse = 0;
size_t heapPeak = 0;
}  // namespace

// Out of line, so that the compiler sees no new paired with a free.
[[gnu::noinline]] void* operator new(size_t size) {
    void* block = std::malloc(size);
    if (block == nullptr) throw std::bad_alloc();
    heapInUse += malloc_usable_size(block);
    if (heapInUse > heapPeak) heapPeak = heapInUse;
    return block;
}
[[gnu::noinline]] void operator delete(void* block) noexcept {
    if (block == nullptr) return;
    heapInUse -= malloc_usable_size(block);
    std::free(block);
}
void* operator new[](size_t size) { return operator new(size); }
void operator delete[](void* block) noexcept { operator delete(block); }
void operator delete(void* block, size_t) noexcept { operator delete(block); }
void operator delete[](void* block, size_t) noexcept { operator delete(block); }

namespace {

// ------------------------------------------------------------ the graphs

class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

// Sends standard output elsewhere while it lives.
class RedirectStdout {
public:
    explicit RedirectStdout(std::streambuf* buffer) : saved(std::cout.rdbuf(buffer)) {}
    ~RedirectStdout() { std::cout.rdbuf(saved); }

private:
    std::streambuf* saved;
};

std::vector<NodeSpec> completeGraph(int n) {
    std::vector<NodeSpec> specs(n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) specs[i].links.push_back(i == j ? 0u : 1u);
    return specs;
}

std::vector<NodeSpec> ringGraph(int n) {
    std::vector<NodeSpec> specs(n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) specs[i].links.push_back(j == (i + 1) % n || j == (i + n - 1) % n ? 1u : 0u);
    return specs;
}

// The analysis never draws; the network still needs its canvas and font.
struct Lab {
    Image image{8, 8};
    Canvas canvas{&image};
    Font font{&image, BRIVOKE_TEST_FONT, 20};
    Network network{canvas, font, font};

    explicit Lab(const std::vector<NodeSpec>& specs) { network.setGraph(static_cast<int32_t>(specs.size()), specs); }
};

constexpr int32_t batchOptions = 29;
constexpr int32_t horizon = 16;
constexpr int32_t blockColumns = 16;

struct Run {
    std::string report;
    std::string progress;
    double seconds = 0.0;
};

Run analyzeOnce(const Network& network, RowProduct product) {
    Run run;
    std::ostringstream report;
    std::ostringstream progress;
    RedirectStdout redirect(progress.rdbuf());
    const auto start = std::chrono::steady_clock::now();
    analyzeWith(network, report, batchOptions, horizon, blockColumns, product);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.report = report.str();
    run.progress = progress.str();
    return run;
}

// The heap's high-water mark above its level before the analysis, with the
// text discarded so that only the analysis' own memory counts.
size_t heapPeakOf(Network& network) {
    NullBuffer discard;
    std::ostream report(&discard);
    RedirectStdout redirect(&discard);
    const size_t before = heapInUse;
    heapPeak = heapInUse;
    network.analyze(report, batchOptions, horizon, blockColumns);
    return heapPeak - before;
}

bool compareWithBaseline(const char* name, const std::vector<NodeSpec>& specs) {
    Lab lab(specs);
    const size_t peak = heapPeakOf(lab.network);
    const Run fast = analyzeOnce(lab.network, sparseRowProduct);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const Run literal = analyzeOnce(lab.network, literalRowProduct);
    const bool same = fast.report == literal.report && fast.progress == literal.progress;
    std::printf("%s: %s bytes (report %zu, standard output %zu); fast %.3f s, literal %.3f s, %.1f times faster; "
                "heap peak of the fast analysis %.1f MiB (process peak so far %.1f MiB)\n",
                name, same ? "identical" : "DIFFERENT", fast.report.size(), fast.progress.size(), fast.seconds,
                literal.seconds, literal.seconds / fast.seconds, peak / 1048576.0, usage.ru_maxrss / 1024.0);
    std::fflush(stdout);
    return same;
}

// ------------------------------------------------------------ timed runs

void analyzeBatch(benchmark::State& state, const std::vector<NodeSpec>& specs) {
    Lab lab(specs);
    NullBuffer discard;
    std::ostream report(&discard);
    RedirectStdout redirect(&discard);
    for (auto _ : state) lab.network.analyze(report, batchOptions, horizon, blockColumns);
}

void BM_AnalyzeK5(benchmark::State& state) { analyzeBatch(state, completeGraph(5)); }
void BM_AnalyzeC7(benchmark::State& state) { analyzeBatch(state, ringGraph(7)); }
BENCHMARK(BM_AnalyzeK5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnalyzeC7)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    const bool k5 = compareWithBaseline("K5", completeGraph(5));
    const bool c7 = compareWithBaseline("C7", ringGraph(7));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return k5 && c7 ? 0 : 1;
}
