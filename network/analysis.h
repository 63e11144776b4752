// AnalysisContext: the working record of one exact analysis of the network as
// a Markov chain over every joint pointer state.
//
// It owns the state list, the one-step matrix P, the successors and the marks,
// and computes the k-step matrices H0..H(horizon-1) (Hk = P to the power k+1)
// two at a time as lists of their nonzero entries, keeping of each only its
// sums over the marked states, which is all the report reads. It refers to the
// network without changing it. The analysis' transition model is its own, not
// the random step's.
//
// AnalysisCost bounds what an analysis will take before any of it runs, so that
// one that cannot finish in seconds is refused instead of freezing the program.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

class Network;

// A matrix as the nonzero entries of each row, columns increasing within a row,
// built one row after another.
struct SparseRows {
    std::vector<int32_t> start{0};  // row r holds entries start[r] .. start[r+1]-1
    std::vector<int32_t> column;
    std::vector<double> value;

    void clear() {
        start.assign(1, 0);
        column.clear();
        value.clear();
    }
    void add(int32_t c, double v) {
        column.push_back(c);
        value.push_back(v);
    }
    void endRow() { start.push_back(static_cast<int32_t>(column.size())); }
};

// Sums of Hm[r][W] over the marked states W, for m from 0 to horizon-1.
struct MarkedSums {
    int32_t horizon = 0;
    std::vector<long double> perState;  // [r * horizon + m], W increasing
    std::vector<long double> total;     // [m], one running total, r outer, W inner
};

class AnalysisContext;

// Appends row `row` of H(k-1) times P to `next`, as its nonzero entries: each
// entry the sum over i, increasing, of H(k-1)[row][i]*P[i][c], the product
// formed in double and the running total held in extended precision.
using RowProduct = void (*)(AnalysisContext& context, const SparseRows& previous, int32_t row, SparseRows& next);

// The chances of a contest between node d and the lower node t it targets.
struct ContestShares {
    double moveD;     // d moves
    double moveT;     // t moves
    double moveNone;  // neither moves
};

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
    // P's nonzero entries by row and by column, and the k-step product's
    // scratch sized for them; findSuccessors and sumMarked read them.
    void buildSparseTransition();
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

    // What the work took, for checking AnalysisCost and the product's choice of form.
    int64_t outcomes = 0;      // complete outcomes enumerated
    int64_t multiplyAdds = 0;  // terms of the k-step products, by the form each row took
    int64_t gatheredRows = 0;  // rows of the k-step products that took the gather

    SparseRows transitionRows;     // P's nonzero entries by row
    SparseRows transitionColumns;  // by column: line c lists the rows i and P[i][c]

    // The k-step product's scratch, back to all zeros between rows: per-column
    // totals, the columns touched in the current row, the row spread out.
    std::vector<long double> columnTotals;
    std::vector<uint64_t> touchedColumns;
    std::vector<double> expandedRow;

private:
    void descend();
    void descendWith(int32_t d, int32_t next, bool moves, double chance);
    void addOutcome();
    void enumerateContest(int32_t d, int32_t i, int32_t t);
    void enumeratePlain(int32_t d, int32_t i, int32_t t);
    int32_t numberOf(const std::vector<int32_t>& pointers) const;
    bool repeatsPointer(int32_t j, int32_t x) const;

    std::vector<int32_t> radix;     // per node; 0 for a node of degree 0
    std::vector<int32_t> position;  // [l * n + m]: m's place in l's neighbour list, or -1
};

ContestShares contestShares(const Network& network, int32_t d, int32_t t);

// With more states than this, the progress writes a line after every row of
// every k-step matrix.
constexpr int32_t maxStatesWithoutRowProgress = 256;

// The two forms of a row of the k-step product: the row's entries times P's
// rows, or P's columns over the row spread out in full.
enum class ProductForm { scatter, gather };

// The cheaper form for a row that takes `scatterTerms` multiply-adds by
// scattering and `gatherTerms` by gathering, a scattered term costing two and
// a half gathered ones (it goes to a total in memory); the scatter on a tie.
ProductForm cheaperForm(double scatterTerms, double gatherTerms);
// The form that sparseRowProduct takes for row `row` of `previous`.
ProductForm productFormFor(const AnalysisContext& context, const SparseRows& previous, int32_t row);

// The k-step product over the nonzero entries of both factors, or, for a row
// of H(k-1) with so many that this is cheaper, over P's nonzero entries alone
// (productFormFor).
// Every term is finite and not negative and each total starts at +0, so a
// skipped zero term would have changed no bit: each entry comes out as the
// literal product gives it.
void sparseRowProduct(AnalysisContext& context, const SparseRows& previous, int32_t row, SparseRows& next);

// Upper bounds of an analysis' work, from the network, the options and the
// horizon alone, and the time they take on a machine like the one the
// benchmark calibrated them on (bench/analysis_bench).
struct AnalysisCost {
    double outcomes = 0;        // complete outcomes enumerated for the one-step matrix
    double multiplyAdds = 0;    // terms of the k-step products
    double productSeconds = 0;  // their time, by the form each row takes
    double storedEntries = 0;   // nonzero entries the k-step products store
    double values = 0;          // numbers written, report and progress
    double lines = 0;           // lines written, each one flushed
    int32_t nodeCount = 0;

    double seconds() const;
};

AnalysisCost estimateCost(const Network& network, int32_t options, int32_t horizon, int32_t blockColumns);

// The time the largest accepted analysis may take; beyond it the analysis is refused.
constexpr double maxAnalysisSeconds = 10.0;
