#include "network/network.h"
#include "network/random.h"

#include "tests/network_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <vector>

// Every heap allocation of this program is counted, so that a test can show
// that a step makes none. Not inlined: inlined into a caller, the pairing of
// malloc and free below looks to the compiler like new paired with free.
namespace {
size_t allocationCount = 0;
}

[[gnu::noinline]] void* operator new(std::size_t size) {
    ++allocationCount;
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* block) noexcept { std::free(block); }
[[gnu::noinline]] void operator delete(void* block, std::size_t) noexcept { std::free(block); }

namespace {

using Matrix = std::vector<std::vector<uint32_t>>;

const Matrix pair = {{0, 1}, {1, 0}};
const Matrix triangle = {{0, 1, 1}, {1, 0, 1}, {1, 1, 0}};

// A node's three draws: the attempt, one that is thrown away, the success.
struct NodeDraws {
    int32_t attempt = 0;
    int32_t success = 0;
};

// The draws of one step: every node's three, then the contests' draws.
// The thrown-away draw is 0, so a step that took it for the success draw
// would pass a success test that is meant to fail.
std::vector<int32_t> drawsOf(const std::vector<NodeDraws>& nodes, const std::vector<int32_t>& contests = {}) {
    std::vector<int32_t> draws;
    for (const NodeDraws& node : nodes) draws.insert(draws.end(), {node.attempt, 0, node.success});
    draws.insert(draws.end(), contests.begin(), contests.end());
    return draws;
}

std::vector<int32_t> drawsOf(size_t nodeCount, const std::vector<int32_t>& contests = {}) {
    return drawsOf(std::vector<NodeDraws>(nodeCount), contests);
}

struct StepFixture : NetworkFixture {
    // One step with exactly these draws: taking fewer or more fails the test.
    void stepWith(const std::vector<int32_t>& draws) {
        size_t taken = 0;
        network.step([&]() -> int32_t {
            if (taken == draws.size()) {
                ++taken;
                ADD_FAILURE() << "draw " << taken << " taken, only " << draws.size() << " scripted";
                return 0;
            }
            return draws[taken++];
        });
        EXPECT_EQ(taken, draws.size()) << "draws taken in the step";
    }

    void loadFresh(const Matrix& rows) {
        load(rows);
        network.pointer.assign(rows.size(), -1);
        network.target.assign(rows.size(), -1);
        network.moveCount.assign(rows.size(), 0);
    }

    void setGamma(double first, double second) {
        network.parameters[Parameter::gamma][0] = first;
        network.parameters[Parameter::gamma][1] = second;
    }
};

TEST_F(StepFixture, WithoutEdgesEveryStepOnlyDrawsAndCounts) {
    for (int32_t n : {0, 1, 4, 7}) {
        SCOPED_TRACE(n);
        loadFresh(Matrix(n, std::vector<uint32_t>(n, 0)));
        network.moved.assign(n, true);
        const uint32_t before = network.stepCount;

        stepWith(drawsOf(n));

        EXPECT_EQ(network.pointer, std::vector<int32_t>(n, -1));
        EXPECT_EQ(network.target, std::vector<int32_t>(n, -1));
        EXPECT_EQ(network.moved, std::vector<bool>(n, false));
        EXPECT_EQ(network.stepCount, before + 1);
    }
}

TEST_F(StepFixture, StepCountWrapsAround) {
    network.stepCount = 4294967295u;
    stepWith(drawsOf(4));
    EXPECT_EQ(network.stepCount, 0u);
}

TEST_F(StepFixture, TwoJoinedNodesContestEveryStepAfterTheFirst) {
    struct Case {
        int32_t contest;
        int32_t winner;
    };
    // Node 0 wins while (r + 1) / 32768 is at most its share of one half.
    for (const Case c : {Case{0, 0}, Case{16383, 0}, Case{16384, 1}, Case{32767, 1}}) {
        SCOPED_TRACE(c.contest);
        loadFresh(pair);

        stepWith(drawsOf(2));
        EXPECT_EQ(network.pointer, (std::vector<int32_t>{-1, -1}));
        EXPECT_EQ(network.target, (std::vector<int32_t>{1, 0}));
        EXPECT_EQ(network.moved, (std::vector<bool>{false, false}));

        stepWith(drawsOf(2, {c.contest}));
        const int32_t loser = 1 - c.winner;
        EXPECT_EQ(network.pointer[c.winner], loser);
        EXPECT_EQ(network.pointer[loser], -1);
        EXPECT_TRUE(network.moved[c.winner]);
        EXPECT_FALSE(network.moved[loser]);
        EXPECT_EQ(network.moveCount[c.winner], 1u);
        EXPECT_EQ(network.moveCount[loser], 0u);
        EXPECT_EQ(network.target, (std::vector<int32_t>{1, 0}));
    }
}

TEST_F(StepFixture, AMoveOntoTheOnlyNeighbourCountsEveryTime) {
    loadFresh(pair);
    stepWith(drawsOf(2));
    for (uint32_t moves = 1; moves <= 3; ++moves) {
        stepWith(drawsOf(2, {0}));
        EXPECT_EQ(network.pointer[0], 1);
        EXPECT_EQ(network.target[0], 1);
        EXPECT_TRUE(network.moved[0]);
        EXPECT_EQ(network.moveCount[0], moves);
    }
    EXPECT_EQ(network.stepCount, 4u);
}

TEST_F(StepFixture, ThreeJoinedNodes) {
    struct Case {
        int32_t contest;
        std::vector<int32_t> pointer;
        std::vector<int32_t> target;
        std::vector<bool> moved;
    };
    const Case cases[] = {
        // Node 0 wins and moves onto 1; node 2 is not blocked, as 0 no longer
        // points at it.
        {0, {1, -1, 0}, {2, 0, 1}, {true, false, true}},
        // Node 1 wins; node 0 yielded, so it did not act and blocks nobody.
        {32767, {-1, 0, 0}, {1, 2, 1}, {false, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.contest);
        loadFresh(triangle);
        stepWith(drawsOf(3));
        EXPECT_EQ(network.target, (std::vector<int32_t>{1, 0, 0}));

        stepWith(drawsOf(3, {c.contest}));
        EXPECT_EQ(network.pointer, c.pointer);
        EXPECT_EQ(network.target, c.target);
        EXPECT_EQ(network.moved, c.moved);
    }
}

TEST_F(StepFixture, ContestWeightsAndTies) {
    struct Case {
        double gamma0;
        double gamma1;
        std::vector<int32_t> contestDraws;  // the contest's draw, then the tie's if any
        int32_t winner;
    };
    const Case cases[] = {
        {0.0, 1.0, {0}, 1},          // no weight never wins, even against the lowest draw
        {1.0, 0.0, {32767}, 0},      // against no weight, always wins
        {0.25, 0.75, {8191}, 0},     // share equal to the draw wins
        {0.25, 0.75, {8192}, 1},
        {0.0, 0.0, {5, 5}, 0},       // a tie of equal draws goes to the lower node
        {0.0, 0.0, {5, 4}, 1},
        {0.0, 0.0, {5, 6}, 0},
        {1e-7, 0.0, {32767, 0}, 1},  // a sum of exactly 1e-7 is still a tie
        {1e-7, 1e-7, {0}, 0},        // just above: decided by the weights alone
        {1e-7, 1e-7, {16384}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "gamma " << c.gamma0 << ", " << c.gamma1 << " draw " << c.contestDraws[0]);
        loadFresh(pair);
        setGamma(c.gamma0, c.gamma1);
        stepWith(drawsOf(2));

        stepWith(drawsOf(2, c.contestDraws));
        EXPECT_EQ(network.pointer[c.winner], 1 - c.winner);
        EXPECT_EQ(network.pointer[1 - c.winner], -1);
    }
}

TEST_F(StepFixture, ContestsDrawInTheOrderOfTheTurns) {
    // Pairs 0-1 and 2-3; the second pair has no weight, so it draws a tie too.
    loadFresh({{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}, {0, 0, 1, 0}});
    network.parameters[Parameter::gamma] = {1.0, 1.0, 0.0, 0.0};
    stepWith(drawsOf(4));
    EXPECT_EQ(network.target, (std::vector<int32_t>{1, 0, 3, 2}));

    // 3n draws, then 0-1's contest, then 2-3's contest and its tie.
    stepWith(drawsOf(4, {32767, 0, 32767}));
    EXPECT_EQ(network.pointer, (std::vector<int32_t>{-1, 0, 3, -1}));
    EXPECT_EQ(network.moved, (std::vector<bool>{false, true, true, false}));
}

TEST_F(StepFixture, NodesThatTargetEachOtherContestEvenWhenNotJoined) {
    loadFresh({{0, 0}, {0, 0}});
    network.pointer = {1, 0};
    network.target = {1, 0};

    stepWith(drawsOf(2, {0}));
    // The winner's target is no neighbour, so it drops its pointer; the loser
    // keeps its own.
    EXPECT_EQ(network.pointer, (std::vector<int32_t>{-1, 0}));
    EXPECT_EQ(network.target, (std::vector<int32_t>{-1, -1}));
}

TEST_F(StepFixture, ALowerTargetThatFailedItsSuccessBlocks) {
    struct Case {
        const char* name;
        double alpha0;
        double beta0;
        NodeDraws node0;
        bool blocked;
    };
    const Case cases[] = {
        {"target attempts and fails", 1.0, 0.5, {0, 32767}, true},
        {"target succeeds", 1.0, 1.0, {0, 32767}, false},
        {"target does not attempt", 0.5, 0.5, {32767, 32767}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadFresh(triangle);
        // 0 points at 1, and 1 targets 0; no two nodes target each other.
        network.pointer = {1, 2, 0};
        network.target = {2, 0, 1};
        network.parameters[Parameter::alpha] = {c.alpha0, 1.0, 0.0};
        network.parameters[Parameter::beta] = {c.beta0, 1.0, 1.0};

        stepWith(drawsOf({c.node0, {0, 0}, {32767, 0}}));

        EXPECT_EQ(network.moved[1], !c.blocked);
        EXPECT_EQ(network.pointer[1], c.blocked ? 2 : 0);
        EXPECT_EQ(network.target[1], c.blocked ? 0 : 2);
        EXPECT_EQ(network.moveCount[1], c.blocked ? 0u : 1u);
    }
}

TEST_F(StepFixture, AHigherTargetHasNotActedYetAndDoesNotBlock) {
    loadFresh(triangle);
    network.pointer = {2, 0, -1};
    network.target = {1, 2, 0};
    network.parameters[Parameter::alpha] = {1.0, 1.0, 0.0};
    network.parameters[Parameter::beta] = {1.0, 0.5, 1.0};

    // Node 1 points at 0 and will fail its success test, but only after 0's turn.
    stepWith(drawsOf({{0, 0}, {0, 32767}, {32767, 0}}));
    EXPECT_EQ(network.pointer[0], 1);
    EXPECT_TRUE(network.moved[0]);
    EXPECT_FALSE(network.moved[1]);
}

TEST_F(StepFixture, AttemptAndSuccessTestsCompareWithDrawOver32767) {
    struct Case {
        double alpha;
        double beta;
        NodeDraws node0;
        bool moves;
    };
    const Case cases[] = {
        // alpha and beta 0 still pass on a draw of 0.
        {0.0, 0.0, {0, 0}, true},
        {0.0, 0.0, {1, 0}, false},
        {0.0, 0.0, {0, 1}, false},
        // 16383 / 32767 is just below one half, 16384 / 32767 just above.
        {0.5, 1.0, {16383, 0}, true},
        {0.5, 1.0, {16384, 0}, false},
        {1.0, 0.5, {0, 16383}, true},
        {1.0, 0.5, {0, 16384}, false},
        {1.0, 1.0, {32767, 32767}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "alpha " << c.alpha << " beta " << c.beta << " draws "
                                        << c.node0.attempt << ", " << c.node0.success);
        loadFresh(pair);
        network.target = {1, -1};
        network.parameters[Parameter::alpha][0] = c.alpha;
        network.parameters[Parameter::beta][0] = c.beta;

        stepWith(drawsOf({c.node0, {}}));
        EXPECT_EQ(network.moved[0], c.moves);
        EXPECT_EQ(network.pointer[0], c.moves ? 1 : -1);
    }
}

TEST_F(StepFixture, APointerIsDroppedWhenItsTargetIsNoLongerJoined) {
    struct Case {
        const char* name;
        int32_t row;
        int32_t column;
        int32_t pointer;
    };
    const Case cases[] = {
        // The lower triangle is the master copy: cutting it cuts the edge, even
        // though the pointer's own node 2 is still joined.
        {"lower entry cut", 1, 0, -1},
        // The upper copy is restored before the step reads it.
        {"upper entry cut", 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadFresh(triangle);
        network.pointer[0] = 2;
        network.target[0] = 1;
        network.adjacency[c.row][c.column] = 0;

        stepWith(drawsOf(3));
        EXPECT_EQ(network.pointer[0], c.pointer);
        EXPECT_EQ(network.target[0], 2);
    }
}

TEST_F(StepFixture, TheGeneratorOverloadDrawsFromTheProcessGenerator) {
    // Two equal networks, one stepped by the process's generator and one by a
    // copy of it, stay equal and leave the generators in step.
    Network scripted(canvas, font, font);
    std::vector<NodeSpec> specs;
    for (const auto& row : std::vector<std::vector<uint32_t>>{{0, 1, 1, 0}, {1, 0, 1, 1}, {1, 1, 0, 1}, {0, 1, 1, 0}})
        specs.push_back(NodeSpec{row, 0.6, 0.5, 0.4});
    network.setGraph(4, specs);
    scripted.setGraph(4, specs);

    Random copy = processRandom();
    const DrawSource fromCopy = [&copy] { return copy.next(); };
    for (int i = 0; i < 200; ++i) {
        network.step();
        scripted.step(fromCopy);
        ASSERT_EQ(network.pointer, scripted.pointer) << "step " << i;
        ASSERT_EQ(network.target, scripted.target) << "step " << i;
    }
    EXPECT_EQ(network.moveCount, scripted.moveCount);
    EXPECT_EQ(processRandom().next(), copy.next());
}

TEST_F(StepFixture, AStepAllocatesNothing) {
    const DrawSource zero = [] { return 0; };
    for (int32_t n : {4, 100}) {
        SCOPED_TRACE(n);
        loadFresh(Matrix(n, std::vector<uint32_t>(n, 1)));
        // A large network's first step may size its reusable scratch.
        network.step(zero);

        const size_t before = allocationCount;
        for (int i = 0; i < 10; ++i) {
            network.step();
            network.step(zero);
        }
        EXPECT_EQ(allocationCount, before);
    }
}

}  // namespace
