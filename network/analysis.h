// AnalysisContext: the working record of one exact analysis of the network as
// a Markov chain over every joint pointer state.
//
// It owns the state list, the one-step matrix P, the successors and the marks,
// and computes the k-step matrices H0..H(horizon-1) (Hk = P to the power k+1)
// two at a time, keeping of each only its sums over the marked states, which
// is all the report reads. It refers to the network without changing it.
// The analysis' transition model is its own, not the random step's.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

class Network;

// The one-step matrix by columns, only its nonzero entries, rows increasing
// within each column: what a k-step product needs, in the order it reads it.
struct SparseColumns {
    std::vector<int32_t> start;  // column c holds entries start[c] .. start[c+1]-1
    std::vector<int32_t> row;
    std::vector<double> value;
};

// Sums of Hm[r][W] over the marked states W, for m from 0 to horizon-1.
struct MarkedSums {
    int32_t horizon = 0;
    std::vector<long double> perState;  // [r * horizon + m], W increasing
    std::vector<long double> total;     // [m], one running total, r outer, W inner
};

class AnalysisContext;

// Row r of Hk from row r of H(k-1): nextRow[c] = sum over i, increasing, of
// previousRow[i]*P[i][c], the running total in extended precision.
using RowProduct = void (*)(const AnalysisContext& context, const double* previousRow, double* nextRow);

class AnalysisContext {
public:
    // The state count of the network, the product of the nonzero degrees, in
    // 64 bits and saturating: large grids overflow any narrower count.
    static uint64_t countStates(const Network& network);

    // Builds the state list; the caller has checked countStates first.
    explicit AnalysisContext(const Network& network);

    // The pointers of state s, n entries.
    const int32_t* state(int32_t s) const { return &states[static_cast<size_t>(s) * nodeCount]; }
    double transitionAt(int32_t from, int32_t to) const {
        return transition[static_cast<size_t>(from) * stateCount + to];
    }

    // Lists every outcome of one step from `source` for the nodes from `depth`
    // on and adds each one's probability to row `source` of P.
    void enumerate();

    // The phases of the analysis, in the order they run.
    void fillTransition(const std::function<void(int32_t source)>& afterSource);
    void findSuccessors();
    void markStates();
    MarkedSums sumMarked(int32_t horizon, RowProduct product,
                         const std::function<void(int32_t k, int32_t row)>& afterRow,
                         const std::function<void(int32_t k)>& afterMatrix);

    const Network& network;
    int32_t nodeCount;
    int32_t stateCount;
    std::vector<int32_t> states;  // S rows of n pointers
    int32_t source;
    std::vector<int32_t> nextState;
    std::vector<int32_t> successor;
    std::vector<bool> moving;
    std::vector<bool> sMarked;
    std::vector<double> transition;  // S by S, row = from, column = to
    int32_t depth;
    double probability;

    SparseColumns columns;  // P's nonzero entries, built by fillTransition

private:
    int32_t numberOf(const std::vector<int32_t>& pointers) const;
    bool repeatsPointer(int32_t j, int32_t x) const;

    std::vector<int32_t> radix;     // per node; 0 for a node of degree 0
    std::vector<int32_t> position;  // [l * n + m]: m's place in l's neighbour list, or -1
};

// The k-step product over only P's nonzero entries. Every term is finite and not
// negative, and a zero term adds nothing to a total that is never -0, so each
// entry comes out bit for bit as the literal product gives it.
void sparseRowProduct(const AnalysisContext& context, const double* previousRow, double* nextRow);
