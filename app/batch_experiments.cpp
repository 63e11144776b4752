/*
 * Runs fixed series of analyses over small graphs held as rows of digits. Each run opens one
 * StatisticsFile, turns a graph into NodeSpecs, hands them to the network and lets the network
 * write its analysis into the file's stream. The network is the shared state: every load replaces
 * the graph before it, so a load must come directly before the analysis meant for it. Console
 * lines go to std::cout, apart from the report.
 */
#include "app/batch_experiments.h"

#include <cstdint>
#include <iomanip>
#include <iostream>
#include <string>
#include <vector>

#include "app/statistics_file.h"
#include "network/network.h"

namespace {

// Adjacency rows, node 0 first; digit k of a row is the entry for node k.
using Graph = std::vector<std::string>;

// Each matrix is square and symmetric with a zero diagonal, so an edge appears in two rows. D4 is
// K4 without the edge 1-3.
const Graph K2 = {"01", "10"};
const Graph P3 = {"010", "101", "010"};
const Graph K3 = {"011", "101", "110"};
const Graph C4 = {"0101", "1010", "0101", "1010"};
const Graph D4 = {"0111", "1010", "1101", "1010"};
const Graph K4 = {"0111", "1011", "1101", "1110"};
const Graph C5 = {"01001", "10100", "01010", "00101", "10010"};
const Graph C6 = {"010001", "101000", "010100", "001010", "000101", "100010"};
const Graph C7 = {"0100001", "1010000", "0101000", "0010100",
                  "0001010", "0000101", "1000010"};
const Graph K5 = {"01111", "10111", "11011", "11101", "11110"};

constexpr int32_t horizon = 16;

// alpha and beta are 1.0 everywhere; only the swept nodes get another gamma.
void loadGraph(Network& network, const Graph& graph, const std::vector<int32_t>& sweptNodes = {},
               double sweptGamma = 1.0) {
    std::vector<NodeSpec> specs(graph.size());
    for (size_t i = 0; i < graph.size(); ++i) {
        for (char digit : graph[i]) {
            specs[i].links.push_back(digit == '1' ? 1u : 0u);
        }
    }
    // Node numbers are used as indices unchecked, so each must be below the graph's size.
    for (int32_t node : sweptNodes) {
        specs[node].gamma = sweptGamma;
    }
    network.setGraph(static_cast<int32_t>(graph.size()), specs);
}

}  // namespace

void runStat1(Network& network) {
    struct Row {
        const Graph& graph;
        // A ReportOption mask that shrinks as graphs grow: 30 is 16+8+4+2, 28 drops the 2 and 24
        // also drops the 4.
        int32_t options;
        const char* progress;
    };
    const Row rows[] = {
        {K2, 30, "COMPLETED 1\\9"}, {P3, 30, "COMPLETED 2\\9"}, {K3, 30, "COMPLETED 3\\9"},
        {C4, 30, "COMPLETED 4\\9"}, {D4, 28, "COMPLETED 5\\9"}, {K4, 28, "COMPLETED 6\\9"},
        {C5, 28, "COMPLETED 7\\9"}, {C6, 24, "COMPLETED 8\\9"}, {C7, 24, "COMPLETED 9\\9"},
    };

    StatisticsFile file("stat1.txt");
    std::cout << "COMPLETED 0\\9" << std::endl;
    for (const Row& row : rows) {
        loadGraph(network, row.graph);
        network.analyze(file.stream(), row.options, horizon, 1024);
        std::cout << row.progress << std::endl;
    }
    // Needed for the results to survive: the destructor alone deletes the temporary file without
    // renaming it.
    file.close();
    loadGraph(network, K3);
}

void runStat2(Network& network) {
    struct Row {
        const Graph& graph;
        std::vector<int32_t> sweptNodes;
        const char* progress;  // null for the last configuration
    };
    const Row rows[] = {
        {K3, {2}, "COMPLETED  1\\10"},       {K3, {1, 2}, "COMPLETED  2\\10"},
        {C4, {3}, "COMPLETED  3\\10"},       {C4, {2, 3}, "COMPLETED  4\\10"},
        {C4, {1, 3}, "COMPLETED  5\\10"},    {C4, {1, 2, 3}, "COMPLETED  6\\10"},
        {K4, {3}, "COMPLETED  7\\10"},       {K4, {2, 3}, "COMPLETED  8\\10"},
        {C5, {4}, "COMPLETED  9\\10"},       {C6, {1, 3, 5}, nullptr},
    };
    const double squareRootOfTwo = 1.4142135623730951;
    const int32_t summaryOnly = ReportOption::summary;

    StatisticsFile file("stat2.txt");
    std::cout << "COMPLETED  0\\10" << std::endl;
    for (const Row& row : rows) {
        // The dump shows the swept nodes with gamma 0.123, a value the sweep itself never takes,
        // which sets them apart from the nodes left at 1.0.
        loadGraph(network, row.graph, row.sweptNodes, 0.123);
        network.dump(file.stream());

        // Fifteen values: 1, 1/sqrt2, ... 0.01104854, then 0 once the quotient
        // falls below 0.01; the zero is analysed and its quotient ends the sweep.
        double x = 1.0;
        for (;;) {
            loadGraph(network, row.graph, row.sweptNodes, x);
            // The dump and the summary leave their own formatting on the stream.
            file.stream() << std::fixed << std::setprecision(8) << std::setw(10) << x << " :: ";
            network.analyze(file.stream(), summaryOnly, horizon, 16);
            x = x / squareRootOfTwo;
            // Must stay ahead of the clamp below. 0.01104854 / 1.41421356 gives 0.0078125, which
            // becomes 0 and is analysed on the next pass; with the tests swapped the loop would
            // end before that.
            if (x <= 0.0) {
                break;
            }
            if (x < 0.01) {
                x = 0.0;
            }
        }
        // The last configuration prints nothing here; its line follows the close, once the file's
        // outcome is settled.
        if (row.progress != nullptr) {
            std::cout << row.progress << std::endl;
        }
    }
    file.close();
    std::cout << "COMPLETED 10\\10" << std::endl;
}

void runStat3(Network& network) {
    const int32_t options =
        ReportOption::data | ReportOption::summary | ReportOption::table | ReportOption::progress;

    StatisticsFile file("stat3.txt");
    loadGraph(network, K5);
    network.analyze(file.stream(), options, horizon, 16);
    file.close();
}
