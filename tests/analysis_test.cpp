#include "tests/literal_product.h"
#include "network/analysis.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "network/network.h"
#include "tests/network_fixture.h"

namespace {

struct AnalysisFixture : NetworkFixture {
    // Rows of '0' and '1', every parameter 1.0.
    void load(const std::vector<std::string>& rows) {
        std::vector<std::vector<uint32_t>> links(rows.size());
        for (size_t i = 0; i < rows.size(); ++i)
            for (char c : rows[i]) links[i].push_back(c == '1' ? 1u : 0u);
        NetworkFixture::load(links);
    }
};

const std::vector<std::string> k3 = {"011", "101", "110"};
const std::vector<std::string> p3 = {"010", "101", "010"};

std::vector<int32_t> pointersOf(const AnalysisContext& context, int32_t s) {
    return std::vector<int32_t>(context.state(s), context.state(s) + context.nodeCount);
}

std::vector<double> rowOf(const AnalysisContext& context, int32_t r) {
    std::vector<double> row;
    for (int32_t c = 0; c < context.stateCount; ++c) row.push_back(context.transitionAt(r, c));
    return row;
}

AnalysisContext& filled(AnalysisContext& context) {
    context.fillTransition([](int32_t) {});
    context.findSuccessors();
    context.markStates();
    return context;
}

TEST_F(AnalysisFixture, CountsStatesAsTheProductOfTheDegrees) {
    const struct {
        std::vector<std::string> rows;
        uint64_t states;
    } cases[] = {
        {{"0000", "0000", "0000", "0000"}, 1},
        {{"01", "10"}, 1},
        {p3, 2},
        {k3, 8},
        {{"01111", "10111", "11011", "11101", "11110"}, 1024},
        {{"0111111", "1011111", "1101111", "1110111", "1111011", "1111101", "1111110"}, 279936},
    };
    for (const auto& c : cases) {
        load(c.rows);
        EXPECT_EQ(AnalysisContext::countStates(network), c.states) << c.rows.size() << " nodes";
    }
}

TEST_F(AnalysisFixture, StateCountSaturatesInsteadOfWrapping) {
    // 40 fully joined nodes: 39 to the 40th, far past 64 bits.
    std::vector<std::string> rows(40, std::string(40, '1'));
    for (int i = 0; i < 40; ++i) rows[i][i] = '0';
    load(rows);
    EXPECT_EQ(AnalysisContext::countStates(network), UINT64_MAX);
}

TEST_F(AnalysisFixture, NumbersStatesWithNodeZeroFastest) {
    load(k3);
    AnalysisContext context(network);
    ASSERT_EQ(context.stateCount, 8);
    EXPECT_EQ(pointersOf(context, 0), (std::vector<int32_t>{1, 0, 0}));
    EXPECT_EQ(pointersOf(context, 1), (std::vector<int32_t>{2, 0, 0}));
    EXPECT_EQ(pointersOf(context, 2), (std::vector<int32_t>{1, 2, 0}));
    EXPECT_EQ(pointersOf(context, 3), (std::vector<int32_t>{2, 2, 0}));
    EXPECT_EQ(pointersOf(context, 7), (std::vector<int32_t>{2, 2, 1}));
}

TEST_F(AnalysisFixture, NodesWithoutNeighboursPointNowhereAndKeepTheRadix) {
    load({"0010", "0000", "1000", "0000"});
    AnalysisContext context(network);
    ASSERT_EQ(context.stateCount, 1);
    EXPECT_EQ(pointersOf(context, 0), (std::vector<int32_t>{2, -1, 0, -1}));
}

TEST_F(AnalysisFixture, StartUpNetworkIsOneMarkedStateOfItsOwn) {
    AnalysisContext context(network);
    filled(context);
    ASSERT_EQ(context.stateCount, 1);
    EXPECT_EQ(pointersOf(context, 0), (std::vector<int32_t>{-1, -1, -1, -1}));
    EXPECT_EQ(context.transitionAt(0, 0), 1.0);
    EXPECT_EQ(context.successor[0], 0);
    EXPECT_TRUE(context.sMarked[0]);
}

TEST_F(AnalysisFixture, PathRowsFollowTheFormulasAsWritten) {
    load(p3);
    {
        AnalysisContext context(network);
        filled(context);
        EXPECT_EQ(rowOf(context, 0), (std::vector<double>{0.5, 0.5}));
        EXPECT_EQ(rowOf(context, 1), (std::vector<double>{0.5, 0.5}));
        EXPECT_EQ(context.successor, (std::vector<int32_t>{-1, -1}));
        EXPECT_FALSE(context.sMarked[0] || context.sMarked[1]);
    }

    // gamma 0.25 on node 2: node 2 contests node 1 with weights 0.2 and 0.8.
    network.parameters[Parameter::gamma][2] = 0.25;
    {
        AnalysisContext context(network);
        filled(context);
        const double s = 0.25 + 1.0;
        const double wd = 0.25 / s;
        const double wt = 1.0 / s;
        const double a = 1.0 * 1.0;
        const double pd = (1.0 + wd * a - a) * 1.0;
        const double pt = (1.0 + wt * a - a) * 1.0;
        EXPECT_LT(pd, 0.2);  // a hair below the rounded figure
        EXPECT_EQ(rowOf(context, 0), (std::vector<double>{1.0 * 1.0 * 1.0 * pd, 1.0 * 1.0 * 1.0 * pt}));
    }

    network.parameters[Parameter::gamma][2] = 1.0;
    network.parameters[Parameter::alpha][0] = 0.5;
    {
        AnalysisContext context(network);
        filled(context);
        EXPECT_EQ(rowOf(context, 0), (std::vector<double>{0.5, 0.5}));
        EXPECT_EQ(rowOf(context, 1), (std::vector<double>{0.75, 0.25}));
    }
}

TEST_F(AnalysisFixture, FullTriangleContestsAlsoWhenTheTargetKeepsItsPointer) {
    load(k3);
    AnalysisContext context(network);
    filled(context);
    EXPECT_EQ(rowOf(context, 3), (std::vector<double>{0, 0, 0.25, 0, 0, 0.5, 0.25, 0}));
    EXPECT_EQ(context.successor[2], 5);
    EXPECT_EQ(context.successor[5], 2);
    for (int32_t s = 0; s < 8; ++s) EXPECT_EQ(context.sMarked[s], s == 2 || s == 5) << "state " << s;
}

TEST_F(AnalysisFixture, EveryRowAddsUpToOne) {
    load({"01101", "10110", "11011", "01101", "10110"});
    std::mt19937 generator(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (auto& column : network.parameters)
        for (double& value : column) value = unit(generator);
    network.parameters[Parameter::gamma][1] = 0.0;
    network.parameters[Parameter::gamma][2] = 0.0;  // a weight sum of exactly 0 where they meet
    AnalysisContext context(network);
    filled(context);
    for (int32_t r = 0; r < context.stateCount; ++r) {
        double sum = 0;
        for (double value : rowOf(context, r)) sum += value;
        EXPECT_NEAR(sum, 1.0, 1e-12) << "row " << r;
    }
}

// Successor chains on K3's states 0 = (1, 0, 0), 6 = (1, 2, 1), 7 = (2, 2, 1).
TEST_F(AnalysisFixture, MarksFollowTheSuccessorChains) {
    const struct {
        const char* name;
        std::vector<int32_t> successor;
        std::vector<bool> marked;
    } cases[] = {
        // 7 shares no pointer with 0, and the chain closes: both marked.
        {"closing pair", {7, -1, -1, -1, -1, -1, -1, 0}, {1, 0, 0, 0, 0, 0, 0, 1}},
        // 6 repeats node 0's pointer 1 of state 0, though the chain closes after it.
        {"repeat before closing", {7, -1, -1, -1, -1, -1, 0, 6}, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"own successor", {0, -1, -1, -1, -1, -1, -1, -1}, {1, 0, 0, 0, 0, 0, 0, 0}},
        {"chain into nothing", {7, -1, -1, -1, -1, -1, -1, -1}, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    load(k3);
    for (const auto& c : cases) {
        AnalysisContext context(network);
        context.successor = c.successor;
        context.markStates();
        EXPECT_EQ(context.sMarked, c.marked) << c.name;
    }
}

TEST_F(AnalysisFixture, LeavesTheNetworkAsItWas) {
    load(k3);
    network.pointer = {2, 0, 1};
    network.target = {1, 2, 0};
    const auto adjacency = network.adjacency;
    AnalysisContext context(network);
    filled(context);
    context.sumMarked(4, sparseRowProduct, [](int32_t, int32_t) {}, [](int32_t) {});
    EXPECT_EQ(network.adjacency, adjacency);
    EXPECT_EQ(network.pointer, (std::vector<int32_t>{2, 0, 1}));
    EXPECT_EQ(network.target, (std::vector<int32_t>{1, 2, 0}));
}


// Skipping P's zeros must change no bit: checked matrix by matrix up to H15
// on graphs with unequal parameters, exact zeros and ones among them.
TEST_F(AnalysisFixture, SparseProductAgreesBitForBitWithTheLiteralOne) {
    const std::vector<std::vector<std::string>> graphs = {
        {"0111", "1011", "1101", "1110"},
        {"0110", "1011", "1101", "0110"},
        {"010001", "101000", "010100", "001010", "000101", "100010"},
        {"01001", "10100", "01011", "00101", "10110"},
    };
    std::mt19937 generator(2024);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (size_t g = 0; g < graphs.size(); ++g) {
        load(graphs[g]);
        for (auto& column : network.parameters)
            for (double& value : column) value = unit(generator);
        network.parameters[Parameter::alpha][0] = 1.0;
        network.parameters[Parameter::beta][1] = 0.0;
        network.parameters[Parameter::gamma][2] = 0.0;

        AnalysisContext context(network);
        filled(context);
        const size_t count = static_cast<size_t>(context.stateCount);
        std::vector<double> literal = context.transition;
        std::vector<double> sparse = context.transition;
        std::vector<double> literalNext(count * count);
        std::vector<double> sparseNext(count * count);
        for (int32_t k = 1; k < 16; ++k) {
            for (size_t r = 0; r < count; ++r) {
                literalRowProduct(context, &literal[r * count], &literalNext[r * count]);
                sparseRowProduct(context, &sparse[r * count], &sparseNext[r * count]);
            }
            ASSERT_EQ(std::memcmp(literalNext.data(), sparseNext.data(), count * count * sizeof(double)), 0)
                << "graph " << g << ", H" << k;
            literal.swap(literalNext);
            sparse.swap(sparseNext);
        }
    }
}

}  // namespace
