// The exact analysis, in the order it runs:
//   1. state count and state list (countStates, the constructor)
//   2. one-step matrix (fillTransition, enumerate) and its nonzero entries
//      (buildSparseTransition)
//   3. successors (findSuccessors)
//   4. marks (markStates)
//   5. k-step matrices and their sums over the marked states (sumMarked)
//   6. the bound of all this work, taken before any of it (estimateCost)
// Every formula is evaluated in the order and the types it is written in:
// the report prints the results to their last digit.
#include "network/analysis.h"

#include <algorithm>
#include <bit>
#include <cmath>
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

// The chance that a node outside a contest keeps its pointer.
double keepChance(double alpha, double beta) { return 1 - alpha * beta; }

// Seconds per unit, rounded up from the slowest that bench/analysis_bench
// measured on a busy machine, the text going to a file, a pipe or a
// terminal; the counts they multiply are bounds themselves, so that the
// estimate stays above the time an analysis takes. An outcome's cost grows
// with the levels of its tree, so it counts per node. A value may be a double
// of 22 decimals, and every line is flushed.
constexpr double secondsPerOutcomeNode = 4.5e-9;
constexpr double secondsPerGatherTerm = 2.0e-9;
constexpr double secondsPerScatterTerm = 2.5 * secondsPerGatherTerm;
constexpr double secondsPerStoredEntry = 8.0e-9;
constexpr double secondsPerValue = 9.0e-7;
constexpr double secondsPerLine = 5.0e-6;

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

void AnalysisContext::descend() {
    const int32_t d = depth;
    depth = d + 1;
    enumerate();
    depth = d;
}

// One branch of level d: node d's pointer after the step, whether it moved,
// and the chance of the partial outcome with it.
void AnalysisContext::descendWith(int32_t d, int32_t next, bool moves, double chance) {
    nextState[d] = next;
    moving[d] = moves;
    probability = chance;
    descend();
}

void AnalysisContext::addOutcome() {
    ++outcomes;
    const int32_t reached = numberOf(nextState);
    if (reached >= 0) transition[static_cast<size_t>(source) * stateCount + reached] += probability;
}

void AnalysisContext::enumerate() {
    const int32_t d = depth;
    if (d == nodeCount) {
        addOutcome();
        return;
    }

    const int32_t i = state(source)[d];
    if (i == -1) {
        descendWith(d, -1, true, probability);
        return;
    }

    const int32_t t = network.nextNeighbour(d, i);
    nextState[d] = t;
    if (t < d && (!moving[t] || nextState[t] == d))
        enumerateContest(d, i, t);
    else
        enumeratePlain(d, i, t);
}

ContestShares contestShares(const Network& network, int32_t d, int32_t t) {
    const double alphaD = network.parameters[Parameter::alpha][d];
    const double betaD = network.parameters[Parameter::beta][d];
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
    return {pd, pt, 1 - pd - pt};
}

// d's target t was decided at a lower level; at most one of the two moves.
void AnalysisContext::enumerateContest(int32_t d, int32_t i, int32_t t) {
    const double p = probability;
    const ContestShares shares = contestShares(network, d, t);
    const int32_t keptNextT = nextState[t];
    const bool keptMovingT = moving[t];

    // t moves: d keeps its pointer.
    moving[t] = true;
    descendWith(d, i, false, p * shares.moveT);

    // d moves, t keeps its pointer; and, where it can happen, neither moves.
    // The deeper levels leave t's entries as they found them.
    nextState[t] = state(source)[t];
    moving[t] = false;
    descendWith(d, t, true, p * shares.moveD);
    if (shares.moveNone > 0) descendWith(d, i, false, p * shares.moveNone);

    probability = p;
    nextState[t] = keptNextT;
    moving[t] = keptMovingT;
}

void AnalysisContext::enumeratePlain(int32_t d, int32_t i, int32_t t) {
    const double p = probability;
    const double alphaD = network.parameters[Parameter::alpha][d];
    const double betaD = network.parameters[Parameter::beta][d];

    descendWith(d, t, true, p * alphaD * betaD);
    if (keepChance(alphaD, betaD) > 0) descendWith(d, i, false, p * keepChance(alphaD, betaD));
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
}

// ----------------------------------------------------------- 3. successors

void AnalysisContext::findSuccessors() {
    // P's rows by their nonzero entries, columns increasing: the first entry
    // equal to 1 is the one the full row gives.
    for (int32_t l = 0; l < stateCount; ++l) {
        successor[l] = -1;
        for (int32_t e = transitionRows.start[l]; e < transitionRows.start[l + 1]; ++e) {
            // Exactly 1.0: only a certain step makes a successor.
            if (transitionRows.value[e] == 1.0) {
                successor[l] = transitionRows.column[e];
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

void AnalysisContext::buildSparseTransition() {
    transitionRows.clear();
    for (int32_t r = 0; r < stateCount; ++r) {
        for (int32_t c = 0; c < stateCount; ++c) {
            const double value = transitionAt(r, c);
            if (value != 0.0) transitionRows.add(c, value);
        }
        transitionRows.endRow();
    }

    // The rows are read in order, so the rows within each column increase.
    const size_t nonzeros = transitionRows.column.size();
    SparseRows& byColumn = transitionColumns;
    byColumn.start.assign(static_cast<size_t>(stateCount) + 1, 0);
    for (const int32_t c : transitionRows.column) ++byColumn.start[c + 1];
    for (int32_t c = 0; c < stateCount; ++c) byColumn.start[c + 1] += byColumn.start[c];
    byColumn.column.assign(nonzeros, 0);
    byColumn.value.assign(nonzeros, 0.0);
    std::vector<int32_t> fill(byColumn.start.begin(), byColumn.start.end() - 1);
    for (int32_t r = 0; r < stateCount; ++r) {
        for (int32_t e = transitionRows.start[r]; e < transitionRows.start[r + 1]; ++e) {
            const int32_t place = fill[transitionRows.column[e]]++;
            byColumn.column[place] = r;
            byColumn.value[place] = transitionRows.value[e];
        }
    }
    columnTotals.assign(stateCount, 0.0L);
    touchedColumns.assign((static_cast<size_t>(stateCount) + 63) / 64, 0);
    expandedRow.assign(stateCount, 0.0);
}

namespace {

// Each nonzero H(k-1)[row][i]*P[i][c] goes into column c's total in memory.
void scatterRow(AnalysisContext& context, const SparseRows& previous, int32_t row, SparseRows& next) {
    const SparseRows& p = context.transitionRows;
    long double* totals = context.columnTotals.data();
    uint64_t* touched = context.touchedColumns.data();
    const int32_t* pColumns = p.column.data();
    const double* pValues = p.value.data();

    // i increases along the row, so every column's terms arrive in increasing i.
    const int32_t end = previous.start[row + 1];
    for (int32_t e = previous.start[row]; e < end; ++e) {
        const int32_t i = previous.column[e];
        const double h = previous.value[e];
        const int32_t rowEnd = p.start[i + 1];
        for (int32_t f = p.start[i]; f < rowEnd; ++f) {
            const int32_t c = pColumns[f];
            totals[c] += h * pValues[f];
            touched[c >> 6] |= uint64_t{1} << (c & 63);
        }
    }

    const size_t words = context.touchedColumns.size();
    for (size_t word = 0; word < words; ++word) {
        uint64_t bits = touched[word];
        touched[word] = 0;
        while (bits != 0) {
            const int32_t c = static_cast<int32_t>(word * 64) + std::countr_zero(bits);
            bits &= bits - 1;
            const double value = static_cast<double>(totals[c]);
            totals[c] = 0.0L;
            // A touched total can still be 0: a product of two tiny values underflows.
            if (value != 0.0) next.add(c, value);
        }
    }
    next.endRow();
}

// Each column's total stays in a register while it runs down P's column c
// over the row spread out in full; the zeros of the row it meets add +0.
void gatherRow(AnalysisContext& context, const SparseRows& previous, int32_t row, SparseRows& next) {
    const SparseRows& p = context.transitionColumns;
    double* spread = context.expandedRow.data();
    const int32_t end = previous.start[row + 1];
    for (int32_t e = previous.start[row]; e < end; ++e) spread[previous.column[e]] = previous.value[e];

    const int32_t* pRows = p.column.data();
    const double* pValues = p.value.data();
    for (int32_t c = 0; c < context.stateCount; ++c) {
        long double total = 0.0L;
        const int32_t columnEnd = p.start[c + 1];
        for (int32_t f = p.start[c]; f < columnEnd; ++f) total += spread[pRows[f]] * pValues[f];
        const double value = static_cast<double>(total);
        if (value != 0.0) next.add(c, value);
    }

    for (int32_t e = previous.start[row]; e < end; ++e) spread[previous.column[e]] = 0.0;
    next.endRow();
}

}  // namespace

ProductForm cheaperForm(double scatterTerms, double gatherTerms) {
    return scatterTerms * secondsPerScatterTerm > gatherTerms * secondsPerGatherTerm ? ProductForm::gather
                                                                                     : ProductForm::scatter;
}

namespace {

// The multiply-adds of each form for a row: the scatter takes the P rows of
// the row's entries, the gather every nonzero of P and spreads the row out
// in full.
int64_t scatterTermsOf(const AnalysisContext& context, const SparseRows& previous, int32_t row) {
    const std::vector<int32_t>& pStart = context.transitionRows.start;
    int64_t terms = 0;
    for (int32_t e = previous.start[row]; e < previous.start[row + 1]; ++e) {
        const int32_t i = previous.column[e];
        terms += pStart[i + 1] - pStart[i];
    }
    return terms;
}

int64_t gatherTermsOf(const AnalysisContext& context) {
    return static_cast<int64_t>(context.transitionRows.column.size()) + context.stateCount;
}

}  // namespace

ProductForm productFormFor(const AnalysisContext& context, const SparseRows& previous, int32_t row) {
    return cheaperForm(static_cast<double>(scatterTermsOf(context, previous, row)),
                       static_cast<double>(gatherTermsOf(context)));
}

void sparseRowProduct(AnalysisContext& context, const SparseRows& previous, int32_t row, SparseRows& next) {
    const int64_t scatterTerms = scatterTermsOf(context, previous, row);
    const int64_t gatherTerms = gatherTermsOf(context);
    if (cheaperForm(static_cast<double>(scatterTerms), static_cast<double>(gatherTerms)) == ProductForm::gather) {
        ++context.gatheredRows;
        context.multiplyAdds += gatherTerms;
        gatherRow(context, previous, row, next);
    } else {
        context.multiplyAdds += scatterTerms;
        scatterRow(context, previous, row, next);
    }
}

MarkedSums AnalysisContext::sumMarked(int32_t horizon, RowProduct product,
                                      const std::function<void(int32_t k, int32_t row)>& afterRow,
                                      const std::function<void(int32_t k)>& afterMatrix) {
    MarkedSums sums;
    if (horizon < 1) return sums;
    const int32_t count = stateCount;
    sums.horizon = horizon;
    sums.perState.assign(static_cast<size_t>(count) * horizon, 0.0L);
    sums.total.assign(horizon, 0.0L);

    // The report reads Hm only through these sums, so Hm can go once they are
    // taken. Its zeros are left out, as they add +0; so does an entry of an
    // unmarked state once multiplied by 0, which spares a branch that the
    // marks make unpredictable.
    std::vector<double> markWeight(count);
    for (int32_t w = 0; w < count; ++w) markWeight[w] = sMarked[w] ? 1.0 : 0.0;
    const auto takeRowSums = [&](const SparseRows& matrix, int32_t r, int32_t m) {
        long double perState = 0.0L;
        long double total = sums.total[m];  // in a register, not stored back on every term
        for (int32_t e = matrix.start[r]; e < matrix.start[r + 1]; ++e) {
            const double term = matrix.value[e] * markWeight[matrix.column[e]];
            perState += term;
            total += term;
        }
        sums.total[m] = total;
        sums.perState[static_cast<size_t>(r) * horizon + m] = perState;
    };

    for (int32_t r = 0; r < count; ++r) takeRowSums(transitionRows, r, 0);  // H0 is P itself

    SparseRows previous;
    SparseRows next;
    for (int32_t k = 1; k < horizon; ++k) {
        const SparseRows& from = k == 1 ? transitionRows : previous;
        next.clear();
        for (int32_t r = 0; r < count; ++r) {
            product(*this, from, r, next);
            takeRowSums(next, r, k);
            afterRow(k, r);
        }
        afterMatrix(k);
        std::swap(previous, next);
    }
    return sums;
}

// ------------------------------------------------------------ 6. the cost

double AnalysisCost::seconds() const {
    return outcomes * (nodeCount + 1) * secondsPerOutcomeNode + productSeconds +
           storedEntries * secondsPerStoredEntry + values * secondsPerValue + lines * secondsPerLine;
}

namespace {

// The numbers and lines the chosen sections and the progress write.
void countText(AnalysisCost& cost, double count, int32_t n, int32_t options, int32_t horizon, int32_t blockColumns) {
    const double columnsWritten = std::max(horizon, 0) + 1.0;
    const double labels = count * n;  // a label is n numbers
    if ((options & ReportOption::data) != 0) {
        cost.values += 3.0 * n;
        cost.lines += n + 2.0;
    }
    if ((options & ReportOption::progress) != 0) {
        const double products = std::max(horizon - 1, 0);
        const double rowLines = count > maxStatesWithoutRowProgress ? products * count : 0.0;
        cost.values += count + rowLines + products;
        cost.lines += count + rowLines + products + 2.0;
    }
    if ((options & ReportOption::matrix) != 0) {
        const double blocks = std::ceil(count / std::max(blockColumns, 1));
        cost.values += count * count + blocks * labels + labels;
        cost.lines += blocks * (count + 2.0);
    }
    if ((options & ReportOption::table) != 0) {
        cost.values += count * columnsWritten + labels + columnsWritten;
        cost.lines += count + 2.0;
    }
    if ((options & ReportOption::summary) != 0) {
        cost.values += columnsWritten;
        cost.lines += 2.0;
    }
}

}  // namespace

AnalysisCost estimateCost(const Network& network, int32_t options, int32_t horizon, int32_t blockColumns) {
    AnalysisCost cost;
    const int32_t n = network.nodeCount;
    const double count = static_cast<double>(AnalysisContext::countStates(network));
    cost.nodeCount = n;

    // Every level of an outcome tree has one branch per choice its node may
    // make: a contest needs a target below the node, and only a chance
    // strictly between 0 and 1 leaves two ways out of a plain level. A node's
    // branches depend on its own pointer alone, so their product summed over
    // all states is the product of each node's sum over its pointers. Each
    // pointer ends on itself or on the node's target, and stays put with a
    // chance of 0 if its alpha or beta is 0.
    double outcomes = 1.0;
    double mostLeaves = 1.0;
    double pointerChoices = 1.0;
    for (int32_t d = 0; d < n; ++d) {
        const int32_t degree = degreeOf(network, d);
        if (degree == 0) continue;
        const double alpha = network.parameters[Parameter::alpha][d];
        const double beta = network.parameters[Parameter::beta][d];
        const double plain = keepChance(alpha, beta) > 0 ? 2.0 : 1.0;
        double sum = 0.0;
        double most = 0.0;
        for (int32_t i = 0; i < n; ++i) {
            if (network.adjacency[d][i] != 1) continue;
            const int32_t t = network.nextNeighbour(d, i);
            double branches = plain;
            if (t < d) branches = std::max(branches, contestShares(network, d, t).moveNone > 0 ? 3.0 : 2.0);
            sum += branches;
            most = std::max(most, branches);
        }
        outcomes *= sum;
        mostLeaves *= most;
        if (degree >= 2 && alpha != 0.0 && beta != 0.0) pointerChoices *= 2.0;
    }
    cost.outcomes = outcomes;

    // A row of Hk reaches at most `perRow` times as many columns as a row of
    // H(k-1), and no product takes more than all of P's nonzeros for a row;
    // each row takes the cheaper of the product's two forms.
    const double perRow = std::min({count, mostLeaves, pointerChoices});
    const double nonzeros = std::min({count * count, outcomes, count * pointerChoices});
    const double gatherTerms = nonzeros + count;
    double reached = perRow;
    for (int32_t k = 1; k < horizon; ++k) {
        const double scatterTerms = std::min(reached * perRow, nonzeros);
        const bool scatter = cheaperForm(scatterTerms, gatherTerms) == ProductForm::scatter;
        cost.multiplyAdds += count * (scatter ? scatterTerms : gatherTerms);
        cost.productSeconds +=
            count * (scatter ? scatterTerms * secondsPerScatterTerm : gatherTerms * secondsPerGatherTerm);
        reached = std::min(count, reached * perRow);
        cost.storedEntries += count * reached;
    }

    countText(cost, count, n, options, horizon, blockColumns);
    return cost;
}
