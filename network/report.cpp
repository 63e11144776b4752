// Network::analyze, Network::dump and the report's sections:
//   - truncateDigits
//   - the "DATA:" block (Network::dump)
//   - progress lines (standard output)
//   - matrix section, table section, summary line
//   - the order of work (analyzeWith, Network::analyze)
#include "network/report.h"

#include <cmath>
#include <cstdio>
#include <iomanip>
#include <iostream>
#include <limits>
#include <ostream>
#include <string>

#include "network/network.h"

// Cuts toward minus infinity instead of rounding, so a probability just short of 1 never shows as
// 1: 0.9999999 at 6 digits gives 0.999999, where the stream's own rounding would print 1.000000.
double truncateDigits(double x, int32_t digits) {
    const double t = std::pow(10.0, digits);
    return std::floor(x * t) / t;
}

// ------------------------------------------------------------ "DATA:" block

std::ostream& Network::dump(std::ostream& out) const {
    // One line per node: its adjacency row as digits without gaps, then alpha, beta and gamma. The
    // whole matrix is read, not just the lower triangle.
    out << "DATA:" << std::endl;
    for (int32_t i = 0; i < nodeCount; ++i) {
        for (int32_t j = 0; j < nodeCount; ++j) out << (adjacency[i][j] != 0 ? "1" : "0");
        // The width holds for alpha alone, while fixed and the precision stay set on the caller's
        // stream after the return. The later sections therefore set their own format before each
        // fractional number.
        out << " " << std::fixed << std::setprecision(3) << std::setw(5) << parameters[Parameter::alpha][i] << " "
            << parameters[Parameter::beta][i] << " " << parameters[Parameter::gamma][i] << std::endl;
    }
    out << std::endl;
    return out;
}

// ---------------------------------------------------------- progress lines

namespace {

// The first figure is a constant 100% because these lines come after the transition matrix is
// filled; only the second figure still moves. Width 7 fits "100.000".
void writeCalculationProgress(double percent) {
    std::cout << "analize: 100%" << "; calculation: " << std::fixed << std::setprecision(3) << std::setw(7)
              << percent << "%" << std::endl;
}

void writeRefusal(uint64_t stateCount) {
    std::cout << "analize: refused, the network has ";
    // The largest 64-bit value is reported as a lower bound, not as an exact count.
    if (stateCount == std::numeric_limits<uint64_t>::max()) std::cout << "more than ";
    std::cout << stateCount << " states and the limit is " << maxAnalysisStates << std::endl;
}

// 16.8e6: one decimal and an exponent that is a multiple of 3, none below 1000.
std::string engineering(double x) {
    if (!std::isfinite(x)) return "inf";  // the bounds of a network of some 700 nodes
    int exponent = 0;
    // Values below 1000, zero included, skip the logarithm and keep exponent 0. For 25000, log10
    // is about 4.4, a third of it floors to 1, so the exponent is 3 and the text "25.0e3".
    if (x >= 1000.0) exponent = static_cast<int>(std::floor(std::log10(x) / 3)) * 3;
    double mantissa = x / std::pow(10.0, exponent);
    // 999.96 would print as 1000.0
    if (std::round(mantissa * 10) >= 10000) {
        // 999960 arrives here as 999.96 with exponent 3 and leaves as 0.99996 with exponent 6,
        // printed "1.0e6".
        exponent += 3;
        mantissa /= 1000;
    }
    char text[32];
    if (exponent == 0)
        std::snprintf(text, sizeof text, "%.1f", mantissa);
    else
        std::snprintf(text, sizeof text, "%.1fe%d", mantissa, exponent);
    return text;
}

void writeRefusal(const AnalysisCost& cost) {
    std::cout << "analize: refused, the analysis needs about " << engineering(cost.outcomes) << " outcomes, "
              << engineering(cost.multiplyAdds) << " multiply-adds and " << engineering(cost.values)
              << " printed values, about " << engineering(cost.seconds()) << " s; the limit is "
              << static_cast<int>(maxAnalysisSeconds) << " s" << std::endl;
}

void writeMark(std::ostream& out, const AnalysisContext& context, int32_t s) {
    // Four characters for either mark; the header indents in the matrix and table sections count
    // on that width.
    out << (context.sMarked[s] ? " S  " : " C  ");
}

}  // namespace

// ---------------------------------------------------------------- sections

void writeLabel(std::ostream& out, const AnalysisContext& context, int32_t s) {
    // Two characters per node, so a label is 2n wide. The sections derive their indents and gaps
    // from this.
    const int32_t* pointers = context.state(s);
    for (int32_t l = 0; l < context.nodeCount; ++l) out << std::setw(2) << pointers[l];
}

void writeMatrixSection(std::ostream& out, const AnalysisContext& context, int32_t blockColumns) {
    const int32_t n = context.nodeCount;
    const int32_t count = context.stateCount;
    // A column is as wide as a label, but at least 8. Two characters go to the leading digit and
    // the point, the rest to decimals: 3 nodes give width 8 and 6 decimals, 5 nodes give 10 and 8.
    const int32_t width = 2 * n > 8 ? 2 * n : 8;
    const int32_t digits = width - 2;
    // Each label ends in the character column where the values below it end.
    const std::string labelGap(width + 2 - 2 * n, ' ');

    // Splits the columns into blocks that each repeat all rows: 8 states in blocks of 3 give
    // columns 0-2, 3-5 and 6-7. Needs blockColumns of at least 1, which analyzeWith ensures.
    for (int32_t start = 0; start < count; start += blockColumns) {
        const int32_t end = start + blockColumns < count ? start + blockColumns : count;
        // The indent uses width, not the label's 2n, because values are right-aligned. With 3
        // nodes the first header label ends at 12 + 6 = 18, and the first value at 6 + 4 + 8 = 18.
        out << std::string(width + 4, ' ');
        for (int32_t c = start; c < end; ++c) {
            writeLabel(out, context, c);
            out << labelGap;
        }
        out << std::endl;

        for (int32_t r = 0; r < count; ++r) {
            writeLabel(out, context, r);
            writeMark(out, context, r);
            for (int32_t c = start; c < end; ++c)
                out << std::fixed << std::setprecision(digits) << std::setw(width)
                    << truncateDigits(context.transitionAt(r, c), digits) << "  ";
            out << std::endl;
        }
        out << std::endl;
    }
}

void writeTableSection(std::ostream& out, const AnalysisContext& context, const MarkedSums& sums, int32_t horizon) {
    const int32_t n = context.nodeCount;
    // Skips the row label and the mark, so the step numbers stand over their values.
    out << std::string(2 * n + 4, ' ');
    for (int32_t c = 0; c <= horizon; ++c) out << std::setw(8) << c << "  ";
    out << std::endl;

    for (int32_t r = 0; r < context.stateCount; ++r) {
        writeLabel(out, context, r);
        writeMark(out, context, r);
        // Column 0 is the state before any step: 1 if it is marked itself, otherwise 0.
        out << std::fixed << std::setprecision(6) << std::setw(8) << (context.sMarked[r] ? 1.0 : 0.0) << "  ";
        // perState holds horizon entries per state, one state after another, and entry m belongs
        // under column m + 1. The index is formed in size_t so that the product cannot overflow 32
        // bits.
        for (int32_t m = 0; m < horizon; ++m)
            out << std::fixed << std::setprecision(6) << std::setw(8)
                << sums.perState[static_cast<size_t>(r) * horizon + m] << "  ";
        out << std::endl;
    }
    out << std::endl;
}

void writeSummaryLine(std::ostream& out, const AnalysisContext& context, const MarkedSums& sums, int32_t horizon) {
    const int32_t count = context.stateCount;
    int32_t markedCount = 0;
    for (int32_t w = 0; w < count; ++w)
        if (context.sMarked[w]) ++markedCount;

    // Column 0 averages the table's ones and zeros: 2 marked states out of 8 give 0.250000.
    out << std::fixed << std::setprecision(6) << std::setw(8) << static_cast<double>(markedCount) / count << "  ";
    for (int32_t m = 0; m < horizon; ++m) {
        // The mean over all start states, each weighted equally.
        const double mean = static_cast<double>(sums.total[m] / count);
        out << std::fixed << std::setprecision(6) << std::setw(8) << truncateDigits(mean, 6) << "  ";
    }
    out << std::endl;
    out << std::endl;
}

// ----------------------------------------------------------- order of work

void analyzeWith(const Network& network, std::ostream& out, const int32_t& options, int32_t horizon,
                 int32_t blockColumns, RowProduct product) {
    // Refused before anything is written: the matrices grow with S squared.
    const uint64_t states = AnalysisContext::countStates(network);
    // This must precede the context, whose stateCount is a 32-bit number.
    if (states > maxAnalysisStates) {
        writeRefusal(states);
        return;
    }
    // Blocks advance by blockColumns; below 1 they would never end.
    if (blockColumns < 1) blockColumns = 1;
    // Refused before anything is written: a frozen window for minutes helps nobody.
    const AnalysisCost cost = estimateCost(network, options, horizon, blockColumns);
    // The estimate takes blockColumns, so it has to follow the correction above.
    if (cost.seconds() > maxAnalysisSeconds) {
        writeRefusal(cost);
        return;
    }

    const bool progress = (options & ReportOption::progress) != 0;
    // Reached only past both refusals, so a refused run leaves out untouched and explains itself
    // on standard output.
    if ((options & ReportOption::data) != 0) network.dump(out);

    AnalysisContext context(network);
    const int32_t count = context.stateCount;

    // s counts from 0, so s + 1 lets the last state report 100. The division is integral: state 2
    // of 8 shows 300 / 8 = 37.
    context.fillTransition([&](int32_t s) {
        if (!progress) return;
        std::cout << "analize: " << std::setw(3) << (100 * (s + 1)) / count << "%" << "; calculation:   0%"
                  << std::endl;
    });
    // This blank line goes to the report, not to standard output, so turning progress on also
    // changes the report.
    if (progress) out << std::endl;

    context.buildSparseTransition();
    context.findSuccessors();
    // The marks must be set before the sections below, which read sMarked for every row.
    context.markStates();

    // Runs whichever sections were chosen; the option bits only select what is printed.
    const MarkedSums sums = context.sumMarked(
        horizon, product,
        [&](int32_t k, int32_t r) {
            // Places row r within step k: with horizon 5, k = 2 and half the rows done, 100 * 1.5
            // / 4 = 37.5. The line after the step then shows 50.
            if (progress && count > maxStatesWithoutRowProgress)
                writeCalculationProgress(100 * ((k - 1) + static_cast<double>(r) / count) / (horizon - 1));
        },
        [&](int32_t k) {
            if (progress) writeCalculationProgress(100.0 * k / (horizon - 1));
        });
    if (progress) out << std::endl;

    if ((options & ReportOption::matrix) != 0) writeMatrixSection(out, context, blockColumns);
    const bool table = (options & ReportOption::table) != 0;
    if (table) writeTableSection(out, context, sums, horizon);
    if ((options & ReportOption::summary) != 0) {
        // Stands in for the label and mark, so the means line up under the table's columns;
        // without a table the line starts at the margin.
        if (table) out << std::string(2 * context.nodeCount + 4, ' ');
        writeSummaryLine(out, context, sums, horizon);
    }
}

void Network::analyze(std::ostream& out, const int32_t& options, int32_t horizon, int32_t blockColumns) {
    analyzeWith(*this, out, options, horizon, blockColumns, sparseRowProduct);
}
