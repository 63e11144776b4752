// The k-step product as it reads: every i for every c, P read by column. The
// reference that the sparse product must match bit for bit, in the tests and
// as the benchmark's baseline.
#pragma once

#include <cstdint>
#include <vector>

#include "network/analysis.h"

inline void literalRowProduct(const AnalysisContext& context, const double* previousRow, double* nextRow) {
    const int32_t count = context.stateCount;
    for (int32_t c = 0; c < count; ++c) {
        long double total = 0.0L;
        for (int32_t i = 0; i < count; ++i) total += previousRow[i] * context.transitionAt(i, c);
        nextRow[c] = static_cast<double>(total);
    }
}

// Row r of a matrix kept as its nonzero entries, with its zeros back in place.
inline std::vector<double> denseRow(const SparseRows& matrix, int32_t r, int32_t count) {
    std::vector<double> row(count, 0.0);
    for (int32_t e = matrix.start[r]; e < matrix.start[r + 1]; ++e) row[matrix.column[e]] = matrix.value[e];
    return row;
}

// The literal product in the analysis' own row form, so that a whole analysis
// can run on it.
inline void literalSparseRowProduct(AnalysisContext& context, const SparseRows& previous, int32_t row,
                                    SparseRows& next) {
    const std::vector<double> previousRow = denseRow(previous, row, context.stateCount);
    std::vector<double> nextRow(context.stateCount);
    literalRowProduct(context, previousRow.data(), nextRow.data());
    for (int32_t c = 0; c < context.stateCount; ++c)
        if (nextRow[c] != 0.0) next.add(c, nextRow[c]);
    next.endRow();
}
