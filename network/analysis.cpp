// The exact analysis, in the order it runs:
//   1. state count and state list (countStates, the constructor)
//   2. one-step matrix (fillTransition, enumerate)
//   3. successors (findSuccessors)
//   4. marks (markStates)
//   5. k-step matrices and their sums over the marked states (sumMarked)
// Every formula is evaluated in the order and the types it is written in:
// the report prints the results to their last digit.
#include "network/analysis.h"

#include <limits>
#include <utility>

#include "network/network.h"

namespace {

// Only an entry equal to 1 makes a neighbour for the state list.
int32_t degreeOf(const Network& network, int32_t node) {
    int32_t degree = 0;
    for (int32_t m = 0; m < network.nodeCount; ++m)
        if (network.adjacency[node][m] == 1) ++degree;
    return degree;
}

}  // namespace

// ---------------------------------------------------------------- 1. states

uint64_t AnalysisContext::countStates(const Network& network) {
    uint64_t count = 1;
    for (int32_t l = 0; l < network.nodeCount; ++l) {
        const uint64_t degree = static_cast<uint64_t>(degreeOf(network, l));
        if (degree == 0) continue;
        if (count > std::numeric_limits<uint64_t>::max() / degree) return std::numeric_limits<uint64_t>::max();
        count *= degree;
    }
    return count;
}

AnalysisContext::AnalysisContext(const Network& network)
    : network(network),
      nodeCount(network.nodeCount),
      stateCount(static_cast<int32_t>(countStates(network))),
      states(static_cast<size_t>(stateCount) * nodeCount),
      source(0),
      nextState(nodeCount, 0),
      successor(stateCount, -1),
      moving(nodeCount, false),
      sMarked(stateCount, false),
      transition(static_cast<size_t>(stateCount) * stateCount, 0.0),
      depth(0),
      probability(1.0),
      radix(nodeCount, 0),
      position(static_cast<size_t>(nodeCount) * nodeCount, -1) {
    const int32_t n = nodeCount;
    int32_t nextRadix = 1;
    for (int32_t l = 0; l < n; ++l) {
        std::vector<int32_t> neighbours;
        for (int32_t m = 0; m < n; ++m) {
            if (network.adjacency[l][m] != 1) continue;
            position[static_cast<size_t>(l) * n + m] = static_cast<int32_t>(neighbours.size());
            neighbours.push_back(m);
        }
        const int32_t degree = static_cast<int32_t>(neighbours.size());
        if (degree == 0) {
            for (int32_t s = 0; s < stateCount; ++s) states[static_cast<size_t>(s) * n + l] = -1;
            continue;
        }
        radix[l] = nextRadix;
        for (int32_t s = 0; s < stateCount; ++s)
            states[static_cast<size_t>(s) * n + l] = neighbours[(s / nextRadix) % degree];
        nextRadix *= degree;
    }
}

// The numbering gives an outcome's state directly; -1 when it is no state
// (a pointer that is not a neighbour by the state list's rule).
int32_t AnalysisContext::numberOf(const std::vector<int32_t>& pointers) const {
    int32_t number = 0;
    for (int32_t l = 0; l < nodeCount; ++l) {
        if (radix[l] == 0) {
            if (pointers[l] != -1) return -1;
            continue;
        }
        if (pointers[l] < 0 || pointers[l] >= nodeCount) return -1;
        const int32_t place = position[static_cast<size_t>(l) * nodeCount + pointers[l]];
        if (place < 0) return -1;
        number += place * radix[l];
    }
    return number;
}

// ------------------------------------------------------ 2. one-step matrix

void AnalysisContext::enumerate() {
    const int32_t d = depth;
    const double p = probability;
    const auto descend = [this, d] {
        depth = d + 1;
        enumerate();
        depth = d;
    };

    if (d == nodeCount) {
        const int32_t reached = numberOf(nextState);
        if (reached >= 0) transition[static_cast<size_t>(source) * stateCount + reached] += p;
        return;
    }

    const int32_t i = state(source)[d];
    if (i == -1) {
        nextState[d] = -1;
        moving[d] = true;
        descend();
        return;
    }

    const int32_t t = network.nextNeighbour(d, i);
    nextState[d] = t;
    const double alphaD = network.parameters[Parameter::alpha][d];
    const double betaD = network.parameters[Parameter::beta][d];

    if (t < d && (!moving[t] || nextState[t] == d)) {
        const double alphaT = network.parameters[Parameter::alpha][t];
        const double betaT = network.parameters[Parameter::beta][t];
        const double gammaD = network.parameters[Parameter::gamma][d];
        const double gammaT = network.parameters[Parameter::gamma][t];
        const double s = gammaD + gammaT;
        double wd = 0.5;
        double wt = 0.5;
        if (s != 0.0) {
            wd = gammaD / s;
            wt = gammaT / s;
        }
        const double a = alphaD * alphaT;
        const double pd = (alphaD + wd * a - a) * betaD;
        const double pt = (alphaT + wt * a - a) * betaT;
        const double pn = 1 - pd - pt;

        const int32_t keptNextT = nextState[t];
        const bool keptMovingT = moving[t];

        nextState[d] = i;
        moving[d] = false;
        moving[t] = true;
        probability = p * pt;
        descend();

        nextState[d] = t;
        nextState[t] = state(source)[t];
        moving[d] = true;
        moving[t] = false;
        probability = p * pd;
        descend();

        if (pn > 0) {
            nextState[d] = i;
            nextState[t] = state(source)[t];
            moving[d] = false;
            moving[t] = false;
            probability = p * pn;
            descend();
        }

        probability = p;
        nextState[t] = keptNextT;
        moving[t] = keptMovingT;
        return;
    }

    nextState[d] = t;
    moving[d] = true;
    probability = p * alphaD * betaD;
    descend();

    if (1 - alphaD * betaD > 0) {
        nextState[d] = i;
        moving[d] = false;
        probability = p * (1 - alphaD * betaD);
        descend();
    }
    probability = p;
}

void AnalysisContext::fillTransition(const std::function<void(int32_t source)>& afterSource) {
    for (int32_t s = 0; s < stateCount; ++s) {
        source = s;
        depth = 0;
        probability = 1.0;
        enumerate();
        afterSource(s);
    }

    // Rows increase within each column because the rows are read in order.
    const int32_t count = stateCount;
    columns.start.assign(count + 1, 0);
    for (int32_t r = 0; r < count; ++r)
        for (int32_t c = 0; c < count; ++c)
            if (transitionAt(r, c) != 0.0) ++columns.start[c + 1];
    for (int32_t c = 0; c < count; ++c) columns.start[c + 1] += columns.start[c];
    columns.row.assign(columns.start[count], 0);
    columns.value.assign(columns.start[count], 0.0);
    std::vector<int32_t> fill(columns.start.begin(), columns.start.end() - 1);
    for (int32_t r = 0; r < count; ++r) {
        for (int32_t c = 0; c < count; ++c) {
            const double value = transitionAt(r, c);
            if (value == 0.0) continue;
            columns.row[fill[c]] = r;
            columns.value[fill[c]] = value;
            ++fill[c];
        }
    }
}

// ----------------------------------------------------------- 3. successors

void AnalysisContext::findSuccessors() {
    for (int32_t l = 0; l < stateCount; ++l) {
        successor[l] = -1;
        for (int32_t m = 0; m < stateCount; ++m) {
            // Exactly 1.0: only a certain step makes a successor.
            if (transitionAt(l, m) == 1.0) {
                successor[l] = m;
                break;
            }
        }
    }
}

// ---------------------------------------------------------------- 4. marks

// State x repeats one of state j's pointers (nodes of degree 0 ignored).
bool AnalysisContext::repeatsPointer(int32_t j, int32_t x) const {
    const int32_t* from = state(j);
    const int32_t* reached = state(x);
    for (int32_t m = 0; m < nodeCount; ++m)
        if (from[m] != -1 && from[m] == reached[m]) return true;
    return false;
}

void AnalysisContext::markStates() {
    for (int32_t j = 0; j < stateCount; ++j) {
        if (successor[j] == -1 || sMarked[j]) continue;

        bool mark = false;
        int32_t x = successor[j];
        int32_t steps = 0;
        while (true) {
            if (x == j) {
                mark = true;
                break;
            }
            if (repeatsPointer(j, x)) break;
            ++steps;
            // A chain longer than S has closed on itself without a repeat.
            if (steps > stateCount || sMarked[x]) {
                mark = true;
                break;
            }
            x = successor[x];
            if (x == -1) break;
        }
        if (!mark) continue;

        sMarked[j] = true;
        for (int32_t y = successor[j]; y != -1 && !sMarked[y]; y = successor[y]) sMarked[y] = true;
    }
}

// ------------------------------------------------------ 5. k-step matrices

void sparseRowProduct(const AnalysisContext& context, const double* previousRow, double* nextRow) {
    const SparseColumns& columns = context.columns;
    const int32_t count = context.stateCount;
    const int32_t* rows = columns.row.data();
    const double* values = columns.value.data();
    for (int32_t c = 0; c < count; ++c) {
        long double total = 0.0L;
        const int32_t end = columns.start[c + 1];
        for (int32_t e = columns.start[c]; e < end; ++e) total += previousRow[rows[e]] * values[e];
        nextRow[c] = static_cast<double>(total);
    }
}

MarkedSums AnalysisContext::sumMarked(int32_t horizon, RowProduct product,
                                      const std::function<void(int32_t k, int32_t row)>& afterRow,
                                      const std::function<void(int32_t k)>& afterMatrix) {
    MarkedSums sums;
    if (horizon < 1) return sums;
    const int32_t count = stateCount;
    const size_t size = static_cast<size_t>(count) * count;
    sums.horizon = horizon;
    sums.perState.assign(static_cast<size_t>(count) * horizon, 0.0L);
    sums.total.assign(horizon, 0.0L);

    std::vector<int32_t> marked;
    for (int32_t w = 0; w < count; ++w)
        if (sMarked[w]) marked.push_back(w);

    // The report reads Hm only through these sums, so Hm can go once they are taken.
    const auto takeSums = [&](const double* matrix, int32_t m) {
        long double& total = sums.total[m];
        for (int32_t r = 0; r < count; ++r) {
            const double* row = matrix + static_cast<size_t>(r) * count;
            long double perState = 0.0L;
            for (const int32_t w : marked) {
                perState += row[w];
                total += row[w];
            }
            sums.perState[static_cast<size_t>(r) * horizon + m] = perState;
        }
    };

    takeSums(transition.data(), 0);  // H0 is P itself
    if (horizon < 2) return sums;

    std::vector<double> previous;
    std::vector<double> next(size);
    for (int32_t k = 1; k < horizon; ++k) {
        const double* from = k == 1 ? transition.data() : previous.data();
        for (int32_t r = 0; r < count; ++r) {
            product(*this, from + static_cast<size_t>(r) * count, next.data() + static_cast<size_t>(r) * count);
            afterRow(k, r);
        }
        takeSums(next.data(), k);
        afterMatrix(k);
        if (previous.empty()) previous.resize(size);
        std::swap(previous, next);
    }
    return sums;
}
