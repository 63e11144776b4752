/*
 * Checks the network's state without drawing: its start-up values, what loading a graph keeps or
 * clears, the counter reset, the symmetrised links and the neighbour search. Each test starts with
 * a fresh network of four nodes from the fixture, writes straight into its members or loads rows
 * of links, calls one operation and compares whole vectors, so a wrong length fails as well as a
 * wrong value. Pointers and targets are node numbers with -1 for none, and must name an existing
 * node after the count drops. That rule is tested through both a smaller graph and a drag of the
 * grid's grip.
 */
#include "network/network.h"

#include "tests/network_fixture.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace {

using Matrix = std::vector<std::vector<uint32_t>>;

TEST_F(NetworkFixture, StartsWithFourUnjoinedNodesAndEveryParameterOne) {
    EXPECT_EQ(&network.canvas, &canvas);
    EXPECT_EQ(&network.bigFont, &font);
    EXPECT_EQ(&network.smallFont, &font);
    EXPECT_EQ(network.nodeCount, 4);
    EXPECT_EQ(network.adjacency, Matrix(4, std::vector<uint32_t>(4, 0)));
    EXPECT_EQ(network.pointer, std::vector<int32_t>(4, -1));
    EXPECT_EQ(network.target, std::vector<int32_t>(4, -1));
    EXPECT_EQ(network.moved, std::vector<bool>(4, false));
    EXPECT_EQ(network.moveCount, std::vector<uint32_t>(4, 0));
    EXPECT_EQ(network.stepCount, 0u);
    for (const auto& column : network.parameters) EXPECT_EQ(column, std::vector<double>(4, 1.0));
    EXPECT_FALSE(network.resizeDrag);
    EXPECT_FALSE(network.sliderDrag);
    EXPECT_FALSE(network.speedDrag);
    EXPECT_EQ(network.speed, 0.0);
    EXPECT_EQ(network.stepAccumulator, 0.0);
}

// Four nodes with pointers, targets, flags and counters that a reload must keep
// or clear.
struct SetGraphFixture : NetworkFixture {
    // GoogleTest runs this before each test of the fixture, on the four start-up nodes, so each
    // vector needs exactly four entries. The values differ from the start-up ones, so a reload
    // that resets something it should keep is noticed.
    void SetUp() override {
        network.pointer = {1, 3, -1, 0};
        network.target = {2, 0, 3, -1};
        network.moved = {true, false, true, false};
        network.moveCount = {5, 6, 7, 8};
        network.stepCount = 42;
        network.speed = 3.5;
        network.stepAccumulator = 0.25;
        network.sliderDrag = true;
    }

    // Gives node i three different parameters, so swapped columns or shifted nodes show up: node 0
    // gets 0, 0.2 and 0.3, node 1 gets 0.1, 0.3 and 0.4.
    static std::vector<NodeSpec> specs(const Matrix& rows) {
        std::vector<NodeSpec> result;
        for (size_t i = 0; i < rows.size(); ++i)
            result.push_back(NodeSpec{rows[i], 0.1 * i, 0.2 + 0.1 * i, 0.3 + 0.1 * i});
        return result;
    }

    // Exact comparison of doubles is right here, because the expected values are the very records
    // passed to setGraph, which must be stored without arithmetic. The trace adds the node's index
    // to a failure message.
    void expectParametersOf(const std::vector<NodeSpec>& records) const {
        for (size_t i = 0; i < records.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(network.parameters[Parameter::alpha][i], records[i].alpha);
            EXPECT_EQ(network.parameters[Parameter::beta][i], records[i].beta);
            EXPECT_EQ(network.parameters[Parameter::gamma][i], records[i].gamma);
        }
    }
};

TEST_F(SetGraphFixture, GrowingKeepsOldNodesAndAddsEmptyOnes) {
    // Not symmetric and with a diagonal: stored as given, not symmetrised.
    const Matrix rows = {
        {0, 1, 0, 0, 0, 1}, {0, 0, 1, 0, 0, 0}, {1, 0, 2, 0, 1, 0},
        {0, 0, 0, 0, 0, 1}, {1, 1, 0, 0, 0, 0}, {0, 0, 0, 1, 0, 1},
    };
    const auto records = specs(rows);
    network.setGraph(6, records);

    EXPECT_EQ(network.nodeCount, 6);
    EXPECT_EQ(network.adjacency, rows);
    // The old entries stay in front, since every number below four is still valid among six nodes,
    // and the two new nodes start with none.
    EXPECT_EQ(network.pointer, (std::vector<int32_t>{1, 3, -1, 0, -1, -1}));
    EXPECT_EQ(network.target, (std::vector<int32_t>{2, 0, 3, -1, -1, -1}));
    EXPECT_EQ(network.moved, (std::vector<bool>{true, false, true, false, false, false}));
    EXPECT_EQ(network.moveCount, (std::vector<uint32_t>{5, 6, 7, 8, 0, 0}));
    EXPECT_EQ(network.stepCount, 42u);
    for (const auto& column : network.parameters) EXPECT_EQ(column.size(), 6u);
    expectParametersOf(records);
    EXPECT_EQ(network.speed, 3.5);
    EXPECT_EQ(network.stepAccumulator, 0.25);
    EXPECT_TRUE(network.sliderDrag);
}

TEST_F(SetGraphFixture, ShrinkingClearsOnlyReferencesToRemovedNodes) {
    const Matrix six(6, std::vector<uint32_t>(6, 0));
    // Growing to six first makes 4 and 5 valid names, so that the second load has references to
    // remove.
    network.setGraph(6, specs(six));
    network.pointer = {1, 4, 5, 0, 2, 3};
    network.target = {5, 2, 3, 4, 1, 0};
    network.moveCount = {1, 2, 3, 4, 5, 6};

    // Links past the node count are not read.
    const Matrix rows = {{0, 1, 0, 0, 9, 9}, {1, 0, 1, 0, 9}, {0, 1, 0, 1}, {0, 0, 1, 0, 9, 9, 9}};
    const auto records = specs(rows);
    network.setGraph(4, records);

    EXPECT_EQ(network.nodeCount, 4);
    EXPECT_EQ(network.adjacency, (Matrix{{0, 1, 0, 0}, {1, 0, 1, 0}, {0, 1, 0, 1}, {0, 0, 1, 0}}));
    // Nodes 1 and 2 pointed at 4 and 5, which are gone, so they now have none; nodes 0 and 3 keep
    // 1 and 0. The entries of nodes 4 and 5 themselves are cut off.
    EXPECT_EQ(network.pointer, (std::vector<int32_t>{1, -1, -1, 0}));
    EXPECT_EQ(network.target, (std::vector<int32_t>{-1, 2, 3, -1}));
    EXPECT_EQ(network.moved.size(), 4u);
    EXPECT_EQ(network.moveCount, (std::vector<uint32_t>{1, 2, 3, 4}));
    EXPECT_EQ(network.stepCount, 42u);
    for (const auto& column : network.parameters) EXPECT_EQ(column.size(), 4u);
    expectParametersOf(records);
}

// Both ways of lowering the node count, from six nodes to m.
struct LowerCase {
    const char* way;
    void (*lowerTo)(Network& network, int32_t m);
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LowerCase. It makes a failing case print its name instead of the struct's raw bytes.
void PrintTo(const LowerCase& c, std::ostream* out) { *out << c.way; }

void loadUnjoined(Network& network, int32_t m) {
    network.setGraph(m, std::vector<NodeSpec>(m, NodeSpec{std::vector<uint32_t>(m, 0)}));
}

// The grip of six nodes sits at (240, 272); the corner of m nodes is where
// the grid snaps to m.
void dragTheGrip(Network& network, int32_t m) {
    // A failed assertion here returns from this helper alone, not from the test calling it; the
    // test's own check of the node count then stops it.
    ASSERT_TRUE(network.mouseDown(32 * 6 + 48, 32 * 6 + 80));
    network.mouseMove(32 * m + 48, 32 * m + 80);
    network.mouseUp(0, 0);
}

class LowerNodeCount : public NetworkFixture, public ::testing::WithParamInterface<LowerCase> {};

// Every node points at and targets the same node v: names below m stay,
// every other one becomes none, the node numbered m itself included.
TEST_P(LowerNodeCount, ClearsEveryNameOfARemovedNode) {
    for (int32_t m = 2; m <= 5; ++m) {
        for (int32_t v = -1; v < 6; ++v) {
            // The previous round left m nodes, so six are loaded again before the names are
            // assigned.
            loadUnjoined(network, 6);
            network.pointer.assign(6, v);
            // Another name for the target, so that each is checked on its own.
            network.target.assign(6, 4 - v);
            GetParam().lowerTo(network, m);
            ASSERT_EQ(network.nodeCount, m);
            // With m = 3 and v = 3 the pointer becomes -1 while the target, 4 - 3 = 1, stays. A v
            // of -1 passes the comparison and remains none.
            const int32_t pointer = v < m ? v : -1;
            const int32_t target = 4 - v < m ? 4 - v : -1;
            EXPECT_EQ(network.pointer, std::vector<int32_t>(m, pointer)) << "to " << m << " nodes, pointers at " << v;
            EXPECT_EQ(network.target, std::vector<int32_t>(m, target)) << "to " << m << " nodes, targets at " << 4 - v;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothWays, LowerNodeCount,
                         ::testing::Values(LowerCase{"a smaller graph", loadUnjoined},
                                           LowerCase{"the grid's grip", dragTheGrip}));

TEST_F(SetGraphFixture, ResetCountersClearsOnlyTheCounters) {
    network.resetCounters();
    EXPECT_EQ(network.stepCount, 0u);
    EXPECT_EQ(network.moveCount, std::vector<uint32_t>(4, 0));
    EXPECT_EQ(network.pointer, (std::vector<int32_t>{1, 3, -1, 0}));
    EXPECT_EQ(network.target, (std::vector<int32_t>{2, 0, 3, -1}));
    EXPECT_EQ(network.moved, (std::vector<bool>{true, false, true, false}));
}

// Entry (0, 2) changes from 1 to the 2 held at (2, 0), and the 1 at (0, 1) is overwritten by the 0
// at (1, 0), so a link present only in the upper triangle is lost.
TEST_F(NetworkFixture, SymmetrizeCopiesTheLowerTriangleUpAndClearsTheDiagonalBelowTheFirstRow) {
    load({
        {7, 1, 1, 0},
        {0, 3, 0, 1},
        {2, 1, 1, 0},
        {1, 0, 0, 4},
    });
    network.symmetrize();
    // Lower triangle wins, values as they are; entry (0, 0) is never written.
    EXPECT_EQ(network.adjacency, (Matrix{
                                     {7, 0, 2, 1},
                                     {0, 0, 1, 0},
                                     {2, 1, 0, 0},
                                     {1, 0, 0, 0},
                                 }));
}

TEST_F(NetworkFixture, SymmetrizeLeavesASingleNodeAlone) {
    load({{5}});
    network.symmetrize();
    EXPECT_EQ(network.adjacency, (Matrix{{5}}));
}

// The start is a node number and need not be a neighbour: from 3, node 0 finds 4. The start itself
// is tried last, which is why a sole neighbour is found again, and -1 comes back when the row is
// all zeros.
TEST_F(NetworkFixture, NextNeighbourSearchesInCyclicOrderAfterTheStart) {
    load({
        {0, 0, 1, 0, 2},  // node 0: neighbours 2 and 4 (any nonzero entry counts)
        {0, 0, 0, 1, 0},  // node 1: only neighbour 3
        {1, 0, 0, 0, 0},
        {0, 1, 0, 0, 0},
        {0, 0, 0, 0, 0},  // node 4: none in its own row
    });
    struct Case {
        int32_t node;
        int32_t from;
        int32_t expected;
    };
    const Case cases[] = {
        {0, -1, 2},  // from -1: the lowest neighbour
        {0, 0, 2},   {0, 2, 4}, {0, 3, 4},
        {0, 4, 2},   // wraps past the last node
        {1, -1, 3},  {1, 3, 3},  // a single neighbour is found again from itself
        {1, 0, 3},   {4, -1, -1}, {4, 2, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(network.nextNeighbour(c.node, c.from), c.expected) << "node " << c.node << " from " << c.from;
    }
}

// From 0 the search tries 1, 2 and then 0; from 1 it tries 2 and then 0. Node 0 can really have
// such an entry, because symmetrize leaves (0, 0) as it was.
TEST_F(NetworkFixture, NextNeighbourCountsTheNodesOwnDiagonalLast) {
    load({{1, 0, 0}, {0, 0, 0}, {0, 0, 0}});
    EXPECT_EQ(network.nextNeighbour(0, 0), 0);
    EXPECT_EQ(network.nextNeighbour(0, 1), 0);
}

}  // namespace
