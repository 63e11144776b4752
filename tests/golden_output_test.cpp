// Every byte the batch experiments and key A write, compared with files kept
// under tests/golden. The analysis prints its numbers to the last digit, so a
// change anywhere in it shows up here as a line that differs.
//
// A change that means to alter the output rewrites the files with
// scripts/regenerate-golden (the test run with BRIVOKE_REGENERATE_GOLDEN=1).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/batch_experiments.h"
#include "graphics/image.h"
#include "network/network.h"
#include "tests/scratch_directory.h"
#include "tests/test_font.h"

namespace {

namespace fs = std::filesystem;

bool regenerating() {
    const char* value = std::getenv("BRIVOKE_REGENERATE_GOLDEN");
    return value != nullptr && std::string(value) == "1";
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Compares `actual` with golden file `name` byte for byte, naming the first
// line that differs; under regeneration writes the file instead.
void expectGolden(const std::string& name, const std::string& actual) {
    const fs::path path = fs::path(BRIVOKE_GOLDEN_DIR) / name;
    if (regenerating()) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << actual;
        out.close();
        ASSERT_TRUE(out) << "cannot write " << path;
        return;
    }
    const std::string howToRegenerate = "if the new output is meant, run scripts/regenerate-golden";
    ASSERT_TRUE(fs::exists(path)) << path << " is missing; " << howToRegenerate;
    const std::string expected = readFile(path);
    if (expected == actual) return;

    const std::vector<std::string> expectedLines = linesOf(expected);
    const std::vector<std::string> actualLines = linesOf(actual);
    size_t line = 0;
    while (line < expectedLines.size() && line < actualLines.size() && expectedLines[line] == actualLines[line])
        ++line;
    const auto shown = [](const std::vector<std::string>& lines, size_t i) {
        return i < lines.size() ? "\"" + lines[i] + "\"" : std::string("(end of output)");
    };
    ADD_FAILURE() << name << " differs from " << path << " first at line " << line + 1 << ":\n  expected "
                  << shown(expectedLines, line) << "\n  actual   " << shown(actualLines, line)
                  << "\n(" << expected.size() << " bytes expected, " << actual.size() << " written; "
                  << "a difference in line ends only shows as the byte count)\n"
                  << howToRegenerate;
}

// Standard output as text, and a fresh working directory for the files.
class GoldenOutput : public ::testing::Test {
protected:
    void SetUp() override { scratch.emplace("brivoke-golden-"); }

    void TearDown() override { scratch.reset(); }

    template <typename Action>
    std::string captureStandardOutput(Action action) {
        std::ostringstream captured;
        std::streambuf* original = std::cout.rdbuf(captured.rdbuf());
        action();
        std::cout.rdbuf(original);
        return captured.str();
    }

    // What key A does.
    void analyzeAsKeyA() {
        const int32_t everything = ReportOption::progress | ReportOption::matrix | ReportOption::table |
                                   ReportOption::summary | ReportOption::data;
        network.analyze(std::cout, everything, 16, 16);
    }

    Image image{64, 64};
    Canvas canvas{&image};
    TestFont font{&image, BRIVOKE_TEST_FONT, 20};
    Network network{canvas, font, font};
    std::optional<ScratchDirectory> scratch;
};

TEST_F(GoldenOutput, BatchExperimentsWriteTheirFilesAndProgressAsBefore) {
    const struct {
        void (*experiment)(Network&);
        const char* fileName;
        const char* standardOutput;
    } cases[] = {
        {runStat1, "stat1.txt", "key1-stdout.txt"},
        {runStat2, "stat2.txt", "key2-stdout.txt"},
        {runStat3, "stat3.txt", "key3-stdout.txt"},
    };
    for (const auto& c : cases) {
        const std::string out = captureStandardOutput([&] { c.experiment(network); });
        expectGolden(c.standardOutput, out);
        expectGolden(c.fileName, readFile(c.fileName));
    }
}

// One node of a network for key A, its links as a row of '0' and '1'.
struct Node {
    const char* links;
    double alpha, beta, gamma;
};

struct KeyACase {
    const char* name;
    std::vector<Node> nodes;
};

void load(Network& network, const std::vector<Node>& nodes) {
    std::vector<NodeSpec> specs;
    for (const Node& node : nodes) {
        NodeSpec spec{{}, node.alpha, node.beta, node.gamma};
        for (const char* c = node.links; *c != '\0'; ++c) spec.links.push_back(*c == '1' ? 1u : 0u);
        specs.push_back(spec);
    }
    network.setGraph(static_cast<int32_t>(nodes.size()), specs);
}

// Networks with unequal parameters, each a few hundredths of a second at most.
const KeyACase keyACases[] = {
    // Slider values: both contest branches reach the one state, and their sum
    // comes out a hair above 1, so the state has no successor.
    {"k2-above-one", {{"01", 0.90625, 0.0625, 0.234375}, {"10", 0.65625, 0.015625, 0.625}}},
    // Every chance strictly between 0 and 1: contests take all three branches.
    {"k3-three-branches",
     {{"011", 0.7, 0.45, 0.3}, {"101", 0.35, 0.9, 0.8}, {"110", 0.55, 0.6, 0.05}}},
    {"k4-three-branches",
     {{"0111", 0.62, 0.41, 0.9},
      {"1011", 0.27, 0.83, 0.15},
      {"1101", 0.95, 0.33, 0.6},
      {"1110", 0.48, 0.71, 0.35}}},
    // Certain moves beside uncertain ones, and a gamma sum of 0 between nodes
    // 2 and 3; no state has a certain successor chain, so none is marked.
    {"c4-gamma-sum-zero",
     {{"0101", 1.0, 1.0, 0.3}, {"1010", 1.0, 1.0, 1.0}, {"0101", 1.0, 0.75, 0.0}, {"1010", 0.0, 1.0, 0.0}}},
    {"d4-unequal",
     {{"0111", 1.0, 0.5, 0.25}, {"1010", 0.75, 1.0, 1.0}, {"1101", 1.0, 1.0, 0.5}, {"1010", 0.5, 0.25, 0.75}}},
    // alpha and beta 1 on the triangle: its rotations move with certainty
    // whatever the gammas, and are marked; node 3 has no neighbour.
    {"k3-marked-beside-isolated-node",
     {{"0110", 1.0, 1.0, 1.0}, {"1010", 1.0, 1.0, 0.5}, {"1100", 1.0, 1.0, 0.25}, {"0000", 0.2, 0.7, 0.9}}},
    // Node 2 has no neighbour; node 4 never moves.
    {"degree-zero-node",
     {{"01001", 1.0, 1.0, 0.5},
      {"10010", 0.8, 0.5, 1.0},
      {"00000", 0.3, 0.3, 0.3},
      {"01001", 1.0, 1.0, 0.125},
      {"10010", 0.0, 1.0, 1.0}}},
};

TEST_F(GoldenOutput, KeyAReportsOfNetworksWithUnequalParametersAsBefore) {
    for (const KeyACase& c : keyACases) {
        SCOPED_TRACE(c.name);
        load(network, c.nodes);
        const std::string out = captureStandardOutput([&] { analyzeAsKeyA(); });
        expectGolden(std::string("key-a-") + c.name + ".txt", out);
    }
}

}  // namespace
