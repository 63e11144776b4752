// The k-step product as it reads: every i for every c, P read by column. The
// reference that the sparse product must match bit for bit, in the tests and
// as the benchmark's baseline.
#pragma once

#include <cstdint>

#include "network/analysis.h"

inline void literalRowProduct(const AnalysisContext& context, const double* previousRow, double* nextRow) {
    const int32_t count = context.stateCount;
    for (int32_t c = 0; c < count; ++c) {
        long double total = 0.0L;
        for (int32_t i = 0; i < count; ++i) total += previousRow[i] * context.transitionAt(i, c);
        nextRow[c] = static_cast<double>(total);
    }
}
