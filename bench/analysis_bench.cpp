// The exact analysis, measured in one run:
//   - the whole K5 analysis of the third batch experiment (options 29, horizon
//     16, block columns 16, report and progress each to a file) against a
//     floor loop: 15 x 1024 x 2129 double products added to 8 independent long
//     double totals, the multiply-adds of the k-step products if only P's
//     zeros were skipped (K5's P has 2129 nonzeros); the median ratio;
//   - the heap's high-water mark during that analysis;
//   - key A (options 31, horizon 16, block columns 16) on two rings of 12
//     nodes, every alpha 1 and every alpha 0.5: refused or finished, and when;
//   - the same bytes with the literal k-step product (tests/literal_product.h)
//     for a ring of seven nodes;
//   - the seconds per unit of work that AnalysisCost assumes, measured afresh,
//     standard output going to a file, a pipe and a terminal;
//   - AnalysisCost's estimate against whole analyses, each as key A or a batch
//     experiment makes it, to a file, a pipe and a terminal (the median of
//     three runs), the largest of them near the limit; and the largest
//     measured/estimated ratio of each destination. `--estimates_only` runs
//     this part alone.
// Then the timed benchmarks of K5 and C7 (options 29, text discarded);
// `--benchmark_filter=NONE` leaves them out.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <iostream>
#include <new>
#include <sstream>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

#include "app/statistics_file.h"

#include "graphics/font.h"
#include "graphics/image.h"
#include "network/analysis.h"
#include "network/network.h"
#include "network/report.h"
#include "tests/literal_product.h"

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

std::vector<NodeSpec> ringGraph(int n, double alpha = 1.0) {
    std::vector<NodeSpec> specs(n);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) specs[i].links.push_back(j == (i + 1) % n || j == (i + n - 1) % n ? 1u : 0u);
        specs[i].alpha = alpha;
    }
    return specs;
}

// Every parameter strictly between 0 and 1, different on every node.
std::vector<NodeSpec> withMixedParameters(std::vector<NodeSpec> specs) {
    for (size_t i = 0; i < specs.size(); ++i) {
        specs[i].alpha = 0.3 + 0.05 * i;
        specs[i].beta = 0.9 - 0.04 * i;
        specs[i].gamma = 0.2 + 0.07 * i;
    }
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
constexpr int32_t keyAOptions = 31;
constexpr int32_t horizon = 16;
constexpr int32_t blockColumns = 16;

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

const std::filesystem::path scratchDirectory = std::filesystem::temp_directory_path();

// One analysis with the report and standard output each going to a file, as
// a batch experiment writes them.
struct FileRun {
    double seconds = 0.0;
    std::uintmax_t reportBytes = 0;
    std::string progress;
};

FileRun analyzeToFiles(const Network& network, int32_t options, RowProduct product = sparseRowProduct) {
    const std::filesystem::path reportPath = scratchDirectory / "analysis_bench_report.txt";
    const std::filesystem::path progressPath = scratchDirectory / "analysis_bench_progress.txt";
    FileRun run;
    {
        std::ofstream report(reportPath, std::ios::trunc);
        std::ofstream progress(progressPath, std::ios::trunc);
        RedirectStdout redirect(progress.rdbuf());
        const auto start = std::chrono::steady_clock::now();
        analyzeWith(network, report, options, horizon, blockColumns, product);
        run.seconds = secondsSince(start);
    }
    run.reportBytes = std::filesystem::file_size(reportPath);
    std::ifstream progress(progressPath);
    std::ostringstream text;
    text << progress.rdbuf();
    run.progress = text.str();
    return run;
}

// ------------------------------------------------- K5 against the floor

constexpr int32_t floorRows = 1024;
constexpr int32_t floorNonzeros = 2129;

// Eight totals that the compiler can keep in the FPU's registers.
double floorLoop(const std::vector<double>& row, const std::vector<double>& values) {
    long double t0 = 0.0L, t1 = 0.0L, t2 = 0.0L, t3 = 0.0L, t4 = 0.0L, t5 = 0.0L, t6 = 0.0L, t7 = 0.0L;
    const double* a = row.data();
    const double* b = values.data();
    for (int32_t k = 1; k < horizon; ++k) {
        for (int32_t r = 0; r < floorRows; ++r) {
            int32_t e = 0;
            for (; e + 8 <= floorNonzeros; e += 8) {
                t0 += a[e] * b[e];
                t1 += a[e + 1] * b[e + 1];
                t2 += a[e + 2] * b[e + 2];
                t3 += a[e + 3] * b[e + 3];
                t4 += a[e + 4] * b[e + 4];
                t5 += a[e + 5] * b[e + 5];
                t6 += a[e + 6] * b[e + 6];
                t7 += a[e + 7] * b[e + 7];
            }
            for (; e < floorNonzeros; ++e) t0 += a[e] * b[e];
            benchmark::ClobberMemory();
        }
    }
    return static_cast<double>(t0 + t1 + t2 + t3 + t4 + t5 + t6 + t7);
}

void compareWithFloor() {
    Lab lab(completeGraph(5));
    std::vector<double> row(floorNonzeros);
    std::vector<double> values(floorNonzeros);
    for (int32_t e = 0; e < floorNonzeros; ++e) {
        row[e] = 1.0 / (e + 1);
        values[e] = 0.5 + 0.25 / (e + 1);
    }

    std::vector<double> analysis;
    std::vector<double> floor;
    for (int repetition = 0; repetition < 15; ++repetition) {
        analysis.push_back(analyzeToFiles(lab.network, batchOptions).seconds);
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(floorLoop(row, values));
        floor.push_back(secondsSince(start));
    }

    NullBuffer discard;
    std::ostream report(&discard);
    RedirectStdout redirect(&discard);
    const size_t before = heapInUse;
    heapPeak = heapInUse;
    lab.network.analyze(report, batchOptions, horizon, blockColumns);
    const size_t peak = heapPeak - before;
    std::printf("K5, options 29, report and progress to files: analysis %.1f ms, floor loop %.1f ms (medians of 15), "
                "ratio %.2f; heap peak of the analysis %.2f MiB\n",
                median(analysis) * 1e3, median(floor) * 1e3, median(analysis) / median(floor), peak / 1048576.0);
}

// ------------------------------------------------------ the 12-node rings

void analyzeRings() {
    for (const double alpha : {1.0, 0.5}) {
        Lab lab(ringGraph(12, alpha));
        const FileRun run = analyzeToFiles(lab.network, keyAOptions);
        const size_t lines = static_cast<size_t>(std::count(run.progress.begin(), run.progress.end(), '\n'));
        const bool refused = run.progress.rfind("analize: refused", 0) == 0;
        std::printf("ring of 12, every alpha %.1f, key A: %s after %.3f s; report %ju bytes, standard output %zu "
                    "lines%s%s",
                    alpha, refused ? "refused" : "finished", run.seconds, run.reportBytes, lines,
                    refused ? ": " : "\n", refused ? run.progress.c_str() : "");
    }
}

// ------------------------------------------------ same bytes as the literal

bool compareWithLiteral(const char* name, const std::vector<NodeSpec>& specs) {
    Lab lab(specs);
    const FileRun fast = analyzeToFiles(lab.network, batchOptions);
    const std::string fastReport = [] {
        std::ifstream in(scratchDirectory / "analysis_bench_report.txt");
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }();
    const FileRun literal = analyzeToFiles(lab.network, batchOptions, literalSparseRowProduct);
    std::ifstream in(scratchDirectory / "analysis_bench_report.txt");
    std::ostringstream literalReport;
    literalReport << in.rdbuf();
    const bool same = fastReport == literalReport.str() && fast.progress == literal.progress;
    std::printf("%s: %s bytes with the literal product (report %zu, standard output %zu); %.3f s against %.3f s\n",
                name, same ? "identical" : "DIFFERENT", fastReport.size(), fast.progress.size(), fast.seconds,
                literal.seconds);
    return same;
}

// ------------------------------------------------ where the text goes

enum class Sink { file, pipe, terminal };

const char* nameOf(Sink sink) {
    switch (sink) {
        case Sink::file: return "file";
        case Sink::pipe: return "pipe";
        case Sink::terminal: return "terminal";
    }
    return "";
}

// A file, or a pipe or a pseudo-terminal whose far end a reader drains as
// fast as it can, the kindest reader a pipe or a terminal can have.
class Destination {
public:
    explicit Destination(Sink sink) : sink(sink) {
        if (sink == Sink::file) {
            path = (scratchDirectory / "analysis_bench_sink.txt").string();
            writeEnd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            return;
        }
        if (sink == Sink::pipe) {
            int ends[2];
            if (::pipe(ends) == 0) {
                readEnd = ends[0];
                writeEnd = ends[1];
            }
        } else {
            ::openpty(&readEnd, &writeEnd, nullptr, nullptr, nullptr);
        }
        path = "/proc/self/fd/" + std::to_string(writeEnd);
        drainer = std::thread([fd = readEnd] {
            static char buffer[1 << 16];
            while (::read(fd, buffer, sizeof buffer) > 0) {
            }
        });
    }
    ~Destination() {
        ::close(writeEnd);
        if (drainer.joinable()) drainer.join();
        if (readEnd >= 0) ::close(readEnd);
        if (sink == Sink::file) std::filesystem::remove(path);
    }
    Destination(const Destination&) = delete;
    Destination& operator=(const Destination&) = delete;

    int descriptor() const { return writeEnd; }
    const std::string& name() const { return path; }

private:
    Sink sink;
    int readEnd = -1;
    int writeEnd = -1;
    std::string path;
    std::thread drainer;
};

// Standard output, the descriptor that key A and the progress lines write
// to, sent to the destination while it lives.
class StdoutTo {
public:
    explicit StdoutTo(const Destination& destination) {
        std::cout.flush();
        std::fflush(stdout);
        saved = ::dup(1);
        ::dup2(destination.descriptor(), 1);
    }
    ~StdoutTo() {
        std::cout.flush();
        std::fflush(stdout);
        ::dup2(saved, 1);
        ::close(saved);
    }
    StdoutTo(const StdoutTo&) = delete;
    StdoutTo& operator=(const StdoutTo&) = delete;

private:
    int saved;
};

enum class Caller { keyA, batch };

// One analysis as its caller makes it: key A writes everything to standard
// output, a batch experiment its report to a statistics file and the
// progress to standard output.
double analyzeTo(Sink sink, Network& network, Caller caller, int32_t options, int32_t columns) {
    Destination destination(sink);
    StdoutTo redirect(destination);
    if (caller == Caller::keyA) {
        const auto start = std::chrono::steady_clock::now();
        network.analyze(std::cout, options, horizon, columns);
        return secondsSince(start);
    }
    StatisticsFile file(destination.name().c_str());
    const auto start = std::chrono::steady_clock::now();
    network.analyze(file.stream(), options, horizon, columns);
    const double seconds = secondsSince(start);
    file.close();
    return seconds;
}

// ------------------------------------------------- the estimate, checked

// Every node joined to three others: six nodes, 729 states.
std::vector<NodeSpec> prismGraph(double alpha) {
    const int joined[6][3] = {{1, 2, 3}, {0, 2, 4}, {0, 1, 5}, {0, 4, 5}, {1, 3, 5}, {2, 3, 4}};
    std::vector<NodeSpec> specs(6);
    for (int i = 0; i < 6; ++i) {
        specs[i].links.assign(6, 0u);
        for (const int j : joined[i]) specs[i].links[j] = 1u;
        specs[i].alpha = alpha;
    }
    return specs;
}

// Five fully joined nodes without the edges 0-1 and 2-3: 324 states.
std::vector<NodeSpec> thinnedComplete() {
    std::vector<NodeSpec> specs = completeGraph(5);
    specs[0].links[1] = specs[1].links[0] = specs[2].links[3] = specs[3].links[2] = 0u;
    return specs;
}

// n nodes in a row: 2^(n-2) states, and values of 2n - 2 decimals.
std::vector<NodeSpec> pathGraph(int n, double alpha = 1.0) {
    std::vector<NodeSpec> specs(n);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) specs[i].links.push_back(j == i + 1 || j == i - 1 ? 1u : 0u);
        specs[i].alpha = alpha;
    }
    return specs;
}

// Node `hub` joined to every other node, and no other edge: n - 1 states.
std::vector<NodeSpec> starGraph(int n, int hub, double alpha) {
    std::vector<NodeSpec> specs(n);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) specs[i].links.push_back((i == hub) != (j == hub) ? 1u : 0u);
        specs[i].alpha = alpha;
    }
    return specs;
}

// Nodes first to last with another alpha.
std::vector<NodeSpec> withAlpha(std::vector<NodeSpec> specs, int first, int last, double alpha) {
    for (int i = first; i <= last; ++i) specs[i].alpha = alpha;
    return specs;
}

// The units measured on their own, the text written as key A writes it.
void measureUnits() {
    Lab lab(ringGraph(10, 0.5));
    AnalysisContext context(lab.network);
    auto start = std::chrono::steady_clock::now();
    context.fillTransition([](int32_t) {});
    const double enumeration = secondsSince(start) / (static_cast<double>(context.outcomes) * (10 + 1));
    std::printf("units: %.2f ns per outcome and node (ring of 10, alpha 0.5)\n", enumeration * 1e9);

    for (const Sink sink : {Sink::file, Sink::pipe, Sink::terminal}) {
        double valueSeconds[3] = {};
        const int32_t digits[3] = {6, 12, 22};
        double labelSeconds = 0.0;
        double lineSeconds = 0.0;
        {
            Destination destination(sink);
            StdoutTo redirect(destination);
            for (int32_t kind = 0; kind < 3; ++kind) {
                start = std::chrono::steady_clock::now();
                for (int32_t v = 0; v < 300000; ++v) {
                    std::cout << std::fixed << std::setprecision(digits[kind]) << std::setw(digits[kind] + 2)
                              << truncateDigits(v / 300001.0, digits[kind]) << "  ";
                    if (v % 1024 == 1023) std::cout << '\n';
                }
                valueSeconds[kind] = secondsSince(start) / 300000;
            }
            start = std::chrono::steady_clock::now();
            for (int32_t v = 0; v < 300000; ++v) {
                std::cout << std::setw(2) << v % 12;
                if (v % 1024 == 1023) std::cout << '\n';
            }
            labelSeconds = secondsSince(start) / 300000;
            start = std::chrono::steady_clock::now();
            for (int32_t l = 0; l < 20000; ++l) std::cout << "analize: 100%; calculation:   6.667%" << std::endl;
            lineSeconds = secondsSince(start) / 20000;
        }
        std::printf("units, standard output to a %s: %.0f, %.0f and %.0f ns per value of 6, 12 and 22 decimals, "
                    "%.0f ns per label number, %.2f us per line\n",
                    nameOf(sink), valueSeconds[0] * 1e9, valueSeconds[1] * 1e9, valueSeconds[2] * 1e9,
                    labelSeconds * 1e9, lineSeconds * 1e6);
    }
}

// The estimate's seconds by the work they are for.
std::string partsOf(const AnalysisCost& cost) {
    AnalysisCost enumeration;
    enumeration.outcomes = cost.outcomes;
    enumeration.nodeCount = cost.nodeCount;
    AnalysisCost stored;
    stored.storedEntries = cost.storedEntries;
    AnalysisCost text;
    text.values = cost.values;
    text.lines = cost.lines;
    char parts[160];
    std::snprintf(parts, sizeof parts, "outcomes %.2f s, products %.2f s, stored entries %.2f s, text %.2f s",
                  enumeration.seconds(), cost.productSeconds, stored.seconds(), text.seconds());
    return parts;
}

// Whole analyses against their estimate, each to a file, a pipe and a
// terminal, the median of three runs; the largest measured/estimated ratio
// of each destination is the margin the estimate keeps.
bool checkEstimates() {
    const struct {
        const char* name;
        std::vector<NodeSpec> specs;
        Caller caller;
        int32_t options;
        int32_t columns;
    } cases[] = {
        {"K5", completeGraph(5), Caller::batch, batchOptions, 16},
        {"K5, mixed parameters", withMixedParameters(completeGraph(5)), Caller::keyA, keyAOptions, 16},
        {"C7, mixed parameters", withMixedParameters(ringGraph(7)), Caller::keyA, keyAOptions, 16},
        {"ring of 9, every alpha 0.5", ringGraph(9, 0.5), Caller::keyA, keyAOptions, 16},
        {"324 states, mixed parameters", withMixedParameters(thinnedComplete()), Caller::keyA, keyAOptions, 16},
        {"324 states, one column a block", thinnedComplete(), Caller::keyA, keyAOptions, 1},
        {"prism, every alpha 0.5", prismGraph(0.5), Caller::keyA, keyAOptions, 16},
        {"ring of 10", ringGraph(10), Caller::keyA, keyAOptions, 16},
        {"ring of 10, three columns a block", ringGraph(10), Caller::keyA, keyAOptions, 3},
        {"ring of 10, alpha 0.5 on nodes 0 to 2", withAlpha(ringGraph(10), 0, 2, 0.5), Caller::batch,
         batchOptions, 16},
        {"path of 12", pathGraph(12), Caller::keyA, keyAOptions, 16},
        {"path of 12, alpha 0.5 on node 0", withAlpha(pathGraph(12), 0, 0, 0.5), Caller::keyA, keyAOptions, 16},
        {"star of 15, hub first, every alpha 0.5", starGraph(15, 0, 0.5), Caller::keyA, keyAOptions, 16},
        // Every outcome the estimate counts is enumerated.
        {"star of 20, hub last, every alpha 0.5", starGraph(20, 19, 0.5), Caller::keyA, keyAOptions, 16},
        {"ring of 11", ringGraph(11), Caller::batch, batchOptions, 16},
        {"ring of 11, key A", ringGraph(11), Caller::keyA, keyAOptions, 16},
        {"ring of 10, every alpha 0.5", ringGraph(10, 0.5), Caller::batch, batchOptions, 16},
    };
    double largest[3] = {};
    const char* largestCase[3] = {"", "", ""};
    for (const auto& c : cases) {
        Lab lab(c.specs);
        const AnalysisCost cost = estimateCost(lab.network, c.options, horizon, c.columns);
        if (cost.seconds() > maxAnalysisSeconds) {
            std::printf("%s, options %d: refused, estimate %.1f s (%s)\n", c.name, c.options, cost.seconds(),
                        partsOf(cost).c_str());
            continue;
        }
        std::printf("%s, options %d, %d columns a block, estimate %.3f s (%s):", c.name, c.options, c.columns,
                    cost.seconds(), partsOf(cost).c_str());
        for (const Sink sink : {Sink::file, Sink::pipe, Sink::terminal}) {
            std::vector<double> runs;
            for (int repeat = 0; repeat < 3; ++repeat)
                runs.push_back(analyzeTo(sink, lab.network, c.caller, c.options, c.columns));
            const double ratio = median(runs) / cost.seconds();
            const int s = static_cast<int>(sink);
            if (ratio > largest[s]) {
                largest[s] = ratio;
                largestCase[s] = c.name;
            }
            std::printf(" %s %.3f s (%.2f)", nameOf(sink), median(runs), ratio);
            std::fflush(stdout);
        }
        std::printf("\n");
    }
    std::printf("largest measured/estimated: file %.2f (%s), pipe %.2f (%s), terminal %.2f (%s)\n", largest[0],
                largestCase[0], largest[1], largestCase[1], largest[2], largestCase[2]);
    return largest[0] <= 1.0 && largest[1] <= 1.0 && largest[2] <= 1.0;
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
    if (argc == 2 && std::string(argv[1]) == "--estimates_only") return checkEstimates() ? 0 : 1;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    compareWithFloor();
    analyzeRings();
    measureUnits();
    const bool honest = checkEstimates();
    const bool same = compareWithLiteral("C7", ringGraph(7)) &&
                      compareWithLiteral("C7, mixed parameters", withMixedParameters(ringGraph(7)));
    std::filesystem::remove(scratchDirectory / "analysis_bench_report.txt");
    std::filesystem::remove(scratchDirectory / "analysis_bench_progress.txt");
    std::fflush(stdout);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return same && honest ? 0 : 1;
}
