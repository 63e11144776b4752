#include "tests/literal_product.h"
#include "network/analysis.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "network/network.h"
#include "tests/network_fixture.h"

namespace {

using AnalysisFixture = NetworkFixture;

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

// Each step reads what the ones before it left: sparse rows come from the filled transitions,
// marks from the successors. The order must stay. Returns the same context, not a copy.
AnalysisContext& filled(AnalysisContext& context) {
    context.fillTransition([](int32_t) {});
    context.buildSparseTransition();
    context.findSuccessors();
    context.markStates();
    return context;
}

TEST_F(AnalysisFixture, CountsStatesAsTheProductOfTheDegrees) {
    // A node without neighbours counts as a factor of 1, not 0, so the edgeless graph still has
    // one state. p3 gives 1 * 2 * 1 = 2, k3 gives 2^3 = 8, and the complete graphs on 5 and 7
    // nodes give 4^5 and 6^7.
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
        loadDigits(c.rows);
        EXPECT_EQ(AnalysisContext::countStates(network), c.states) << c.rows.size() << " nodes";
    }
}

TEST_F(AnalysisFixture, StateCountSaturatesInsteadOfWrapping) {
    // 40 fully joined nodes: 39 to the 40th, far past 64 bits.
    std::vector<std::string> rows(40, std::string(40, '1'));
    for (int i = 0; i < 40; ++i) rows[i][i] = '0';
    loadDigits(rows);
    // No context is built here, as no table could hold that many states. UINT64_MAX means this
    // many or more, not an exact count.
    EXPECT_EQ(AnalysisContext::countStates(network), UINT64_MAX);
}

// A state number is read in mixed radix with node 0 as the lowest digit, and each digit picks
// among that node's neighbours in ascending order. State 3 of k3 is binary 011: nodes 0 and 1 take
// their second neighbour, 2 for both, and node 2 takes its first, 0.
TEST_F(AnalysisFixture, NumbersStatesWithNodeZeroFastest) {
    loadDigits(k3);
    AnalysisContext context(network);
    ASSERT_EQ(context.stateCount, 8);
    EXPECT_EQ(pointersOf(context, 0), (std::vector<int32_t>{1, 0, 0}));
    EXPECT_EQ(pointersOf(context, 1), (std::vector<int32_t>{2, 0, 0}));
    EXPECT_EQ(pointersOf(context, 2), (std::vector<int32_t>{1, 2, 0}));
    EXPECT_EQ(pointersOf(context, 3), (std::vector<int32_t>{2, 2, 0}));
    EXPECT_EQ(pointersOf(context, 7), (std::vector<int32_t>{2, 2, 1}));
}

// Nodes 0 and 2 point at each other; the isolated nodes 1 and 3 hold -1. Their radix is 1, so they
// neither multiply the count nor shift later digits.
TEST_F(AnalysisFixture, NodesWithoutNeighboursPointNowhereAndKeepTheRadix) {
    loadDigits({"0010", "0000", "1000", "0000"});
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

// In state 0 of p3 node 1 points at node 0, in state 1 at node 2; the ends have no choice. Each
// parameter set gets a new context.
TEST_F(AnalysisFixture, PathRowsFollowTheFormulasAsWritten) {
    loadDigits(p3);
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
        // EXPECT_EQ on doubles demands the last bit, so the order of operations matters. Here s =
        // 1.25, wd = 0.2 and wt = 0.8, but 1.0 + wd * a - a rounds to slightly less than wd;
        // shortening it to wd would break the comparison.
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
    loadDigits(k3);
    AnalysisContext context(network);
    filled(context);
    EXPECT_EQ(rowOf(context, 3), (std::vector<double>{0, 0, 0.25, 0, 0, 0.5, 0.25, 0}));
    // States 2 = (1, 2, 0) and 5 = (2, 0, 1) turn round the triangle in opposite directions and
    // lead to each other. They differ at every node, so both are marked.
    EXPECT_EQ(context.successor[2], 5);
    EXPECT_EQ(context.successor[5], 2);
    for (int32_t s = 0; s < 8; ++s) EXPECT_EQ(context.sMarked[s], s == 2 || s == 5) << "state " << s;
}

TEST_F(AnalysisFixture, EveryRowAddsUpToOne) {
    loadDigits({"01101", "10110", "11011", "01101", "10110"});
    std::mt19937 generator(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (auto& column : network.parameters)
        for (double& value : column) value = unit(generator);
    network.parameters[Parameter::gamma][1] = 0.0;
    network.parameters[Parameter::gamma][2] = 0.0;  // a weight sum of exactly 0 where they meet
    AnalysisContext context(network);
    filled(context);
    // A division 0 / 0 where nodes 1 and 2 meet would turn the sum into NaN, which EXPECT_NEAR
    // rejects. The tolerance is there for rounding alone.
    for (int32_t r = 0; r < context.stateCount; ++r) {
        double sum = 0;
        for (double value : rowOf(context, r)) sum += value;
        EXPECT_NEAR(sum, 1.0, 1e-12) << "row " << r;
    }
}

// Successor chains on K3's states 0 = (1, 0, 0), 6 = (1, 2, 1), 7 = (2, 2, 1).
TEST_F(AnalysisFixture, MarksFollowTheSuccessorChains) {
    // The lists are indexed by state, with -1 for no successor. State 0 as its own successor is
    // marked although all its pointers repeat, so a repeated pointer spoils only chains of two or
    // more states.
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
    loadDigits(k3);
    for (const auto& c : cases) {
        AnalysisContext context(network);
        context.successor = c.successor;
        context.markStates();
        EXPECT_EQ(context.sMarked, c.marked) << c.name;
    }
}

TEST_F(AnalysisFixture, LeavesTheNetworkAsItWas) {
    loadDigits(k3);
    // Pointer and target get values that differ from each other, so an analysis that used either
    // vector as scratch space would show. The adjacency is copied before the constructor runs,
    // which is thus covered too.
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


// ---------------------------------------------------------------------------
// Small networks worked out on paper. States of a path 0-1-2: s0 = (1, 0, 1)
// and s1 = (1, 2, 1); nodes 0 and 2 have one neighbour and always point at 1.
// ---------------------------------------------------------------------------

struct NodeValues {
    double alpha, beta, gamma;
};

void setParameters(Network& network, const std::vector<NodeValues>& values) {
    for (size_t i = 0; i < values.size(); ++i) {
        network.parameters[Parameter::alpha][i] = values[i].alpha;
        network.parameters[Parameter::beta][i] = values[i].beta;
        network.parameters[Parameter::gamma][i] = values[i].gamma;
    }
}

std::vector<std::string> reportLines(Network& network, int32_t options, int32_t horizon) {
    std::ostringstream out;
    network.analyze(out, options, horizon, 16);
    std::vector<std::string> lines;
    std::istringstream in(out.str());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Sliders at 0.90625, 0.0625, 0.234375 and 0.65625, 0.015625, 0.625. K2 has
// the one state (1, 0): node 0 moves onto 1 or keeps 1, and node 1 then
// contests with node 0 and keeps 0 in all three branches, so every outcome
// is that state. Its six outcomes, in the order they are added:
//   (a0 b0) Pt, (a0 b0) Pd, (a0 b0) Pn, (1 - a0 b0) Pt, (1 - a0 b0) Pd, (1 - a0 b0) Pn
// with, for d = 1 and t = 0, s = 0.859375, wd = 8/11, wt = 3/11,
// a = a1 a0 = 0.5947265625. On paper they add up to 1; in doubles to
// 1 + 2^-52, which is not exactly 1: the state has no successor, is not
// marked, and the report prints it as 1.000000 with a table row of zeros.
TEST_F(AnalysisFixture, TwoSliderNodesAddUpToAHairAboveOne) {
    loadDigits({"01", "10"});
    setParameters(network, {{0.90625, 0.0625, 0.234375}, {0.65625, 0.015625, 0.625}});
    AnalysisContext context(network);
    filled(context);

    const ContestShares shares = contestShares(network, 1, 0);
    const double s = 0.625 + 0.234375;
    const double a = 0.65625 * 0.90625;
    EXPECT_EQ(shares.moveD, (0.65625 + 0.625 / s * a - a) * 0.015625);
    EXPECT_EQ(shares.moveT, (0.90625 + 0.234375 / s * a - a) * 0.0625);
    EXPECT_EQ(shares.moveNone, 1 - shares.moveD - shares.moveT);

    const double moves = 0.90625 * 0.0625;
    const double keeps = 1 - 0.90625 * 0.0625;
    double sum = 0.0;
    for (const double branch : {moves, keeps})
        for (const double share : {shares.moveT, shares.moveD, shares.moveNone}) sum += branch * share;
    EXPECT_EQ(sum, 1.0000000000000002);
    EXPECT_EQ(context.transitionAt(0, 0), sum);
    EXPECT_EQ(context.successor[0], -1);
    EXPECT_FALSE(context.sMarked[0]);

    const std::vector<std::string> lines = reportLines(network, ReportOption::matrix | ReportOption::table, 2);
    EXPECT_EQ(lines, (std::vector<std::string>{"             1 0      ", " 1 0 C  1.000000  ", "",
                                               "               0         1         2  ",
                                               " 1 0 C  0.000000  0.000000  0.000000  ", ""}));
}

// Path, alpha 0.5 on node 1, every other parameter 1. From s0 node 1 points
// at 0 and targets 2, a plain move with 0.5; node 2 then contests with node 1
// (wd = wt = 0.5, a = 0.5: Pd = 1 + 0.25 - 0.5 = 0.75, Pt = 0.5 + 0.25 - 0.5
// = 0.25, Pn = 0), and only "node 1 moved and wins" reaches s1:
//   P[s0][s1] = 0.5 * 0.25 = 0.125, P[s0][s0] = 0.375 + 0.125 + 0.375 = 0.875.
// From s1 node 1 points at 2 and targets 0, which moved onto 1: a contest
// (a = 0.5: Pd = 0.25, Pt = 0.75). If node 0 wins, node 1 keeps 2 and node 2
// contests with it as above, staying in s1 (0.75 * 0.25 + 0.75 * 0.75). If
// node 1 wins it now points at 0, so node 2's target moved elsewhere: no
// contest but a plain move, and the outcome is s0 with 0.25.
TEST_F(AnalysisFixture, PathWithAHesitantMiddleNode) {
    loadDigits(p3);
    setParameters(network, {{1.0, 1.0, 1.0}, {0.5, 1.0, 1.0}, {1.0, 1.0, 1.0}});
    AnalysisContext context(network);
    filled(context);
    EXPECT_EQ(rowOf(context, 0), (std::vector<double>{0.875, 0.125}));
    EXPECT_EQ(rowOf(context, 1), (std::vector<double>{0.25, 0.75}));
    EXPECT_EQ(context.successor, (std::vector<int32_t>{-1, -1}));
}

// Path, every alpha and beta 1, gamma 0, 1 and 3. From s0 node 2 contests
// with node 1 with weights 3/4 and 1/4: the row is 0.75, 0.25. From s1 node 1
// contests with node 0, whose gamma 0 gives node 1 the weight 1: Pd = 1,
// Pt = 0, and node 2 then moves plainly onto 1: s0 with certainty. s1's
// successor s0 repeats node 0's pointer, so neither state is marked.
TEST_F(AnalysisFixture, PathWhereOneStateLeadsToTheOtherWithCertainty) {
    loadDigits(p3);
    setParameters(network, {{1.0, 1.0, 0.0}, {1.0, 1.0, 1.0}, {1.0, 1.0, 3.0}});
    AnalysisContext context(network);
    filled(context);
    EXPECT_EQ(rowOf(context, 0), (std::vector<double>{0.75, 0.25}));
    EXPECT_EQ(rowOf(context, 1), (std::vector<double>{1.0, 0.0}));
    EXPECT_EQ(context.successor, (std::vector<int32_t>{-1, 0}));
    EXPECT_FALSE(context.sMarked[0] || context.sMarked[1]);
}

// Path, alpha 0.3 0.6 1, beta 0.3 0.8 1, gamma 1. s0 reaches s1 only when
// node 1 moves and wins node 2's contest (Pt = (0.6 + 0.5 * 0.6 - 0.6) * 0.8
// = 0.24), after either of node 0's branches:
//   P[s0][s1] = (a0 b0) a1 b1 Pt + (1 - a0 b0) a1 b1 Pt
// On paper 0.48 * 0.24 = 0.1152; in doubles, with each product formed left to
// right as written, 0.11520000000000001.
TEST_F(AnalysisFixture, PathProductsAreFormedLeftToRight) {
    loadDigits(p3);
    setParameters(network, {{0.3, 0.3, 1.0}, {0.6, 0.8, 1.0}, {1.0, 1.0, 1.0}});
    AnalysisContext context(network);
    filled(context);
    const double pt = contestShares(network, 2, 1).moveT;
    EXPECT_EQ(pt, (0.6 + 0.5 * (1.0 * 0.6) - 1.0 * 0.6) * 0.8);
    const double moved = 1.0 * 0.3 * 0.3;
    const double kept = 1.0 * (1 - 0.3 * 0.3);
    EXPECT_EQ(context.transitionAt(0, 1), moved * 0.6 * 0.8 * pt + kept * 0.6 * 0.8 * pt);
    EXPECT_EQ(context.transitionAt(0, 1), 0.11520000000000001);
}

// Triangle, every alpha and beta 1, gamma 1, 1 and 3. States: node 0 the
// fastest digit, its neighbours 1, 2; node 1's 0, 2; node 2's 0, 1. So
// 2 = (1, 2, 0), 3 = (2, 2, 0), 5 = (2, 0, 1), 6 = (1, 2, 1), 0 = (1, 0, 0).
//   2 and 5: each node targets a higher node, or a lower one that has just
//   moved elsewhere, so every move is plain and certain: 2 -> 5 -> 2,
//   whatever the gammas. They share no pointer, so both are marked.
//   3: node 0 moves onto 1; node 1 (target 0) contests with it, 0.5 each.
//   Node 0 wins: node 1 keeps 2, and node 2 contests with node 1 (weights
//   3/4, 1/4): 0.125 to 2, 0.375 to 6. Node 1 wins: it points at 0, node 2's
//   move is plain: 0.5 to 5.
//   6: node 0 moves onto 2, node 1 onto 0 (plain: node 0 moved elsewhere),
//   node 2 (target 0, which moved onto 2) contests with node 0: 0.25 to 5,
//   0.75 to 0.
// Table row 3: H0 over the marked states 0.125 + 0.5 = 0.625; H1 adds row 3
// of P times the marked sums of H0's rows: 0.125 * 1 + 0.5 * 1 + 0.375 * 0.25
// = 0.71875.
TEST_F(AnalysisFixture, TriangleWithAHeavyNode) {
    loadDigits(k3);
    setParameters(network, {{1.0, 1.0, 1.0}, {1.0, 1.0, 1.0}, {1.0, 1.0, 3.0}});
    AnalysisContext context(network);
    filled(context);
    EXPECT_EQ(rowOf(context, 2), (std::vector<double>{0, 0, 0, 0, 0, 1, 0, 0}));
    EXPECT_EQ(rowOf(context, 5), (std::vector<double>{0, 0, 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(rowOf(context, 3), (std::vector<double>{0, 0, 0.125, 0, 0, 0.5, 0.375, 0}));
    EXPECT_EQ(rowOf(context, 6), (std::vector<double>{0.75, 0, 0, 0, 0, 0.25, 0, 0}));
    EXPECT_EQ(context.successor[2], 5);
    EXPECT_EQ(context.successor[5], 2);
    EXPECT_EQ(context.successor[3], -1);
    for (int32_t s = 0; s < 8; ++s) EXPECT_EQ(context.sMarked[s], s == 2 || s == 5) << "state " << s;

    const MarkedSums sums = context.sumMarked(2, sparseRowProduct, [](int32_t, int32_t) {}, [](int32_t) {});
    EXPECT_EQ(sums.perState[3 * 2 + 0], 0.625L);
    EXPECT_EQ(sums.perState[3 * 2 + 1], 0.71875L);
    EXPECT_EQ(sums.perState[2 * 2 + 0], 1.0L);
    EXPECT_EQ(sums.perState[2 * 2 + 1], 1.0L);

    const std::vector<std::string> lines = reportLines(network, ReportOption::table | ReportOption::summary, 2);
    // The header, the rows of states 0 to 7, an empty line, the summary and its empty line.
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[3], " 1 2 0 S  1.000000  1.000000  1.000000  ");
    EXPECT_EQ(lines[4], " 2 2 0 C  0.000000  0.625000  0.718750  ");
    EXPECT_EQ(lines[10].substr(0, 20), "          0.250000  ") << "2 of 8 states marked";
}


// Values depend on every earlier draw from the caller's generator, so an added graph shifts the
// parameters of all later ones. The range excludes 1.0; tests that need it set it themselves.
void randomizeParameters(Network& network, std::mt19937& generator) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (auto& column : network.parameters)
        for (double& value : column) value = unit(generator);
}

// Checks one product of the sparse kernel against the literal one, bit for
// bit, and returns the kernel's result.
SparseRows expectLiteralProduct(AnalysisContext& context, const SparseRows& previous, const std::string& what) {
    const int32_t count = context.stateCount;
    SparseRows next;
    for (int32_t r = 0; r < count; ++r) {
        // The kernel appends row r to next and closes it, so r must rise from 0 and next must
        // start empty. Row r of the product needs only row r of previous.
        sparseRowProduct(context, previous, r, next);
        const std::vector<double> previousRow = denseRow(previous, r, count);
        std::vector<double> literal(count);
        literalRowProduct(context, previousRow.data(), literal.data());
        const std::vector<double> sparse = denseRow(next, r, count);
        EXPECT_EQ(std::memcmp(literal.data(), sparse.data(), count * sizeof(double)), 0) << what << ", row " << r;
        // Row r occupies start[r] up to, but not including, start[r + 1]. Columns must rise
        // strictly, which also rules out storing one twice. The memcmp above compares even the
        // sign of zeros, which == would ignore.
        for (int32_t e = next.start[r]; e < next.start[r + 1]; ++e) {
            EXPECT_NE(next.value[e], 0.0) << what << ", row " << r << ": a zero kept";
            if (e > next.start[r]) {
                EXPECT_LT(next.column[e - 1], next.column[e]) << what << ", row " << r;
            }
        }
    }
    return next;
}

// Six separate paths of three nodes: 64 states, and with the ends always
// moving, every state reaches every other in one step.
std::vector<std::string> sixPaths() {
    std::vector<std::string> rows(18, std::string(18, '0'));
    // Nodes b, b + 1 and b + 2 are joined both ways. Only the middle one has two neighbours, hence
    // 2^6 = 64 states.
    for (int b = 0; b < 18; b += 3) rows[b][b + 1] = rows[b + 1][b] = rows[b + 1][b + 2] = rows[b + 2][b + 1] = '1';
    return rows;
}

// Skipping the zeros of both factors must change no bit: checked matrix by
// matrix up to H15 on graphs with unequal parameters, exact zeros and ones
// among them, and on a one-step matrix without a single zero.
TEST_F(AnalysisFixture, SparseProductAgreesBitForBitWithTheLiteralOne) {
    const struct {
        std::vector<std::string> rows;
        bool dense;
    } cases[] = {
        {{"0111", "1011", "1101", "1110"}, false},
        {{"0110", "1011", "1101", "0110"}, false},
        {{"010001", "101000", "010100", "001010", "000101", "100010"}, false},
        {{"01001", "10100", "01011", "00101", "10110"}, false},
        {sixPaths(), true},
    };
    std::mt19937 generator(2024);
    for (size_t g = 0; g < std::size(cases); ++g) {
        loadDigits(cases[g].rows);
        randomizeParameters(network, generator);
        for (int32_t node = 0; node < network.nodeCount; ++node) {
            if (cases[g].dense && node % 3 != 1)
                network.parameters[Parameter::alpha][node] = network.parameters[Parameter::beta][node] = 1.0;
        }
        if (!cases[g].dense) {
            network.parameters[Parameter::alpha][0] = 1.0;
            network.parameters[Parameter::beta][1] = 0.0;
            network.parameters[Parameter::gamma][2] = 0.0;
        }
        AnalysisContext context(network);
        filled(context);
        const size_t count = static_cast<size_t>(context.stateCount);
        if (cases[g].dense) {
            ASSERT_EQ(context.transitionRows.column.size(), count * count) << "P is not dense";
        }

        // Starts from a copy of P, since P stays the other factor in every product. Each h is the
        // kernel's own result, so a wrong matrix would spoil all that follow; the loop ends at the
        // first failure.
        SparseRows h = context.transitionRows;
        for (int32_t k = 1; k < 16 && !HasFailure(); ++k)
            h = expectLiteralProduct(context, h, "graph " + std::to_string(g) + ", H" + std::to_string(k));
    }
}

// Rows of H(k-1) without a nonzero entry, and terms that underflow to 0, both
// leave the kernel's totals at +0 for the next row.
TEST_F(AnalysisFixture, SparseProductOfEmptyAndVanishingRows) {
    loadDigits({"0111", "1011", "1101", "1110"});
    std::mt19937 generator(5);
    randomizeParameters(network, generator);
    AnalysisContext context(network);
    filled(context);

    SparseRows h;
    const SparseRows& p = context.transitionRows;
    for (int32_t r = 0; r < context.stateCount; ++r) {
        // Rows with remainder 1 stay empty, those with remainder 0 equal P's and those with
        // remainder 2 are tiny. The kinds alternate, so totals left over from one row would show
        // in the next.
        if (r % 3 != 1) {
            // Every third row keeps P's entries, scaled so far down that many products vanish.
            const double scale = r % 3 == 0 ? 1.0 : 1e-300;
            for (int32_t e = p.start[r]; e < p.start[r + 1]; ++e) h.add(p.column[e], p.value[e] * scale);
        }
        // Closes the row even when nothing was added; otherwise later rows would move up and no
        // longer match their states.
        h.endRow();
    }
    const SparseRows next = expectLiteralProduct(context, h, "empty and vanishing rows");
    EXPECT_EQ(next.start[2], next.start[1]) << "row 1 of the product is not empty";
}

// A hundred random graphs from a fixed seed: 2 to 7 nodes, each pair joined
// at random, parameters random with exact 0s and 1s among them. From 16
// states up, rows have enough terms for their order to show in the last bit;
// up to 128, the literal product stays quick.
TEST_F(AnalysisFixture, SparseProductAgreesWithTheLiteralOneOnRandomGraphs) {
    std::mt19937 generator(17);
    std::uniform_int_distribution<int32_t> nodes(2, 7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const auto parameter = [&]() {
        const double x = unit(generator);
        if (x < 0.1) return 0.0;
        if (x < 0.25) return 1.0;
        return unit(generator);
    };
    int32_t graphs = 0;
    while (graphs < 100 && !HasFailure()) {
        const int32_t n = nodes(generator);
        const double density = unit(generator);
        std::vector<std::string> rows(n, std::string(n, '0'));
        for (int32_t i = 0; i < n; ++i)
            for (int32_t j = 0; j < i; ++j)
                if (unit(generator) < density) rows[i][j] = rows[j][i] = '1';
        loadDigits(rows);
        const uint64_t states = AnalysisContext::countStates(network);
        if (states < 16 || states > 128) continue;
        for (auto& column : network.parameters)
            for (double& value : column) value = parameter();

        AnalysisContext context(network);
        filled(context);
        SparseRows h = context.transitionRows;
        for (int32_t k = 1; k < 16 && !HasFailure(); ++k)
            h = expectLiteralProduct(context, h, "random graph " + std::to_string(graphs) + ", H" + std::to_string(k));
        ++graphs;
    }
}

// Rows of H(k-1) scaled down to about 1e-200 meet entries of P of about
// 1e-170 (node 1 nearly never moves): their products lie below the smallest
// subnormal and round to 0, and a column reached only through them is 0.
TEST_F(AnalysisFixture, SparseProductDropsColumnsWhoseTermsAllUnderflow) {
    loadDigits({"0111", "1011", "1101", "1110"});
    std::mt19937 generator(23);
    randomizeParameters(network, generator);
    network.parameters[Parameter::alpha][1] = 1e-170;
    AnalysisContext context(network);
    filled(context);

    const SparseRows& p = context.transitionRows;
    SparseRows h;
    int32_t vanishing = 0;  // nonzero h times nonzero P that come out 0
    for (int32_t r = 0; r < context.stateCount; ++r) {
        // One entry per row: the row's largest, scaled down.
        int32_t largest = p.start[r];
        for (int32_t e = p.start[r]; e < p.start[r + 1]; ++e)
            if (p.value[e] > p.value[largest]) largest = e;
        const double scaled = p.value[largest] * 1e-200;
        h.add(p.column[largest], scaled);
        h.endRow();
        const int32_t i = p.column[largest];
        for (int32_t f = p.start[i]; f < p.start[i + 1]; ++f)
            if (scaled * p.value[f] == 0.0) ++vanishing;
    }
    ASSERT_GT(vanishing, 0) << "no product underflows; the fixture tests nothing";
    expectLiteralProduct(context, h, "rows of about 1e-200");
}

// The estimate must never fall short of the work it bounds: the outcomes
// enumerated and the nonzero entries the k-step products store.
TEST_F(AnalysisFixture, CostBoundsTheOutcomesAndTheStoredEntries) {
    const struct {
        std::vector<std::string> rows;
        double alpha;  // negative: mixed parameters
    } cases[] = {
        {k3, 1.0}, {p3, 0.5}, {{"01001", "10100", "01010", "00101", "10010"}, -1.0},
        {{"0111", "1010", "1101", "1010"}, -1.0}, {{"010001", "101000", "010100", "001010", "000101", "100010"}, 1.0},
        {{"0111", "1011", "1101", "1110"}, 0.0},
    };
    std::mt19937 generator(11);
    for (const auto& c : cases) {
        loadDigits(c.rows);
        if (c.alpha < 0) {
            randomizeParameters(network, generator);
            network.parameters[Parameter::beta][1] = 0.0;
        } else {
            for (double& alpha : network.parameters[Parameter::alpha]) alpha = c.alpha;
        }
        const AnalysisCost cost = estimateCost(network, 0, 16, 16);
        AnalysisContext context(network);
        filled(context);
        EXPECT_LE(static_cast<double>(context.outcomes), cost.outcomes) << c.rows.size() << " nodes";

        double stored = 0.0;
        SparseRows h = context.transitionRows;
        for (int32_t k = 1; k < 16; ++k) {
            // Must be new for each k because the kernel appends. The swap then makes it the left
            // factor of the following product without a copy.
            SparseRows next;
            for (int32_t r = 0; r < context.stateCount; ++r) sparseRowProduct(context, h, r, next);
            stored += static_cast<double>(next.column.size());
            std::swap(h, next);
        }
        EXPECT_LE(stored, cost.storedEntries) << c.rows.size() << " nodes";
    }
}

}  // namespace
