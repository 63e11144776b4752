// The analysis report: Network::analyze's text, the "DATA:" block of
// Network::dump, and the progress lines, which always go to standard output.
//
// Numbers are written with the stream's own formatting in fixed-width fields;
// every line ends with std::endl, so a report interleaves correctly with the
// progress lines when both go to standard output.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "network/analysis.h"

class Network;

// The largest state count analysed. The one-step matrix takes S * S doubles,
// 128 MiB at this limit, and the k-step products 12 bytes per nonzero entry
// of P and of the two matrices kept at a time. Beyond it, or beyond the work
// limit of AnalysisCost, the analysis prints one line on standard output and
// writes nothing else.
constexpr uint64_t maxAnalysisStates = 4096;

// x cut, not rounded, after `digits` decimals.
double truncateDigits(double x, int32_t digits);

// Network::analyze with a chosen k-step product, so that the product can be
// checked against the literal one.
void analyzeWith(const Network& network, std::ostream& out, const int32_t& options, int32_t horizon,
                 int32_t blockColumns, RowProduct product);

// The sections of the report.
void writeLabel(std::ostream& out, const AnalysisContext& context, int32_t s);
void writeMatrixSection(std::ostream& out, const AnalysisContext& context, int32_t blockColumns);
void writeTableSection(std::ostream& out, const AnalysisContext& context, const MarkedSums& sums, int32_t horizon);
void writeSummaryLine(std::ostream& out, const AnalysisContext& context, const MarkedSums& sums, int32_t horizon);
