/*
 * Runs the network's dump, analysis and cost estimate on small graphs and compares the text they
 * write with literal lines. A test first loads a graph given as rows of digits, then calls the
 * fixture's analyze, which returns the report text and keeps what went to standard output in
 * `progress`. Reports are mostly split into lines, so an index such as lines[10] depends on the
 * line counts of the sections before it. Tests that pass their own stream or std::cout call the
 * network directly.
 */
#include "network/report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "network/network.h"
#include "tests/network_fixture.h"

namespace {

// Catches what is written to standard output, and puts its settings back.
class CaptureStdout {
public:
    // Swapping the buffer returns the old one, so `saved` is what the destructor must put back.
    // Flags and precision belong to std::cout and not to its buffer, so they are saved separately.
    CaptureStdout() : saved(std::cout.rdbuf(text.rdbuf())), flags(std::cout.flags()), precision(std::cout.precision()) {}
    ~CaptureStdout() {
        // This runs before the members are destroyed, so std::cout never points at the buffer of a
        // dead `text`.
        std::cout.rdbuf(saved);
        std::cout.flags(flags);
        std::cout.precision(precision);
    }
    std::string str() const { return text.str(); }

private:
    // Must stay declared before `saved`: members are initialised in this order, and initialising
    // `saved` already uses this stream's buffer.
    std::ostringstream text;
    std::streambuf* saved;
    std::ios::fmtflags flags;
    std::streamsize precision;
};

// A final newline ends the last line and starts no new one: "a\n\n" gives "a" and "", and an empty
// text gives no lines at all.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string repeat(const std::string& piece, int times) {
    std::string result;
    for (int i = 0; i < times; ++i) result += piece;
    return result;
}

// The number is padded to seven characters, so 6.667 gets two leading spaces and 100.000 fills the
// field. The newline is left to the caller.
std::string calculationLine(double percent) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "analize: 100%%; calculation: %7.3f%%", percent);
    return buffer;
}

// Each string is one node's row of the adjacency matrix. k3 joins all three nodes; p3 is a path
// with node 1 in the middle, so only that node has two neighbours to choose from.
const std::vector<std::string> k3 = {"011", "101", "110"};
const std::vector<std::string> p3 = {"010", "101", "010"};

// Each call of analyze overwrites `progress`, so it describes the latest run only.
struct ReportFixture : NetworkFixture {
    // The report text; standard output goes to `progress`.
    std::string analyze(int32_t options, int32_t horizon = 16, int32_t blockColumns = 16) {
        std::ostringstream out;
        CaptureStdout capture;
        network.analyze(out, options, horizon, blockColumns);
        // Read while the capture is alive, since its text is gone once the function returns.
        progress = capture.str();
        return out.str();
    }

    std::string progress;
};

// The comparison is exact, so the cut value must be the very double that the short literal gives.
// Rounding would turn 0.98046875 into 0.980469, and 0.19999999999999996 into 0.2.
TEST(TruncateDigits, CutsInsteadOfRounding) {
    const struct {
        double x;
        int32_t digits;
        double expected;
    } cases[] = {
        {0.98046875, 6, 0.980468},
        {0.19999999999999996, 6, 0.199999},
        {1.0, 6, 1.0},
        {0.0, 12, 0.0},
        {0.5, 8, 0.5},
    };
    for (const auto& c : cases) EXPECT_EQ(truncateDigits(c.x, c.digits), c.expected) << c.x;
}

TEST_F(ReportFixture, DumpsTheStartUpNetwork) {
    std::ostringstream out;
    EXPECT_EQ(&network.dump(out), &out);
    EXPECT_EQ(out.str(), "DATA:\n" + repeat("0000 1.000 1.000 1.000\n", 4) + "\n");
}

TEST_F(ReportFixture, DumpsTheMatrixAsStoredWithItsParameters) {
    loadDigits(k3);
    network.parameters[Parameter::gamma][2] = 0.123;
    std::ostringstream out;
    network.dump(out);
    EXPECT_EQ(out.str(), "DATA:\n011 1.000 1.000 1.000\n101 1.000 1.000 1.000\n110 1.000 1.000 0.123\n\n");

    // Not symmetrised first, and any nonzero entry is an edge.
    network.adjacency[0][1] = 0;
    network.adjacency[1][0] = 2;
    std::ostringstream asymmetric;
    network.dump(asymmetric);
    EXPECT_EQ(linesOf(asymmetric.str())[1], "001 1.000 1.000 1.000");
    EXPECT_EQ(linesOf(asymmetric.str())[2], "101 1.000 1.000 1.000");
}

TEST_F(ReportFixture, SummaryOfTheTriangleCutsItsValues) {
    loadDigits(k3);
    // Seventeen values, for 0 to 16 steps. The fifth is 0.98046875 cut to six decimals, and the
    // last ones stay at 0.999999 because a cut value below one can't reach 1.000000.
    EXPECT_EQ(analyze(ReportOption::summary),
              "0.250000  0.687500  0.875000  0.953125  0.980468  0.992187  0.997070  0.998779  0.999511  "
              "0.999816  0.999923  0.999969  0.999988  0.999995  0.999998  0.999999  0.999999  \n\n");
    EXPECT_EQ(progress, "");
}

TEST_F(ReportFixture, MatrixSectionOfTheTriangle) {
    loadDigits(k3);
    const std::vector<std::string> lines = linesOf(analyze(ReportOption::matrix));
    // One header, a row for each of the 2 * 2 * 2 = 8 states, and a blank line.
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[0], std::string(12, ' ') +
                            " 1 0 0     2 0 0     1 2 0     2 2 0     1 0 1     2 0 1     1 2 1     2 2 1    ");
    // Node 0 changes fastest in the order of states, so " 1 2 0" is the third row. Its single
    // 1.000000 stands in the sixth column, which the header names " 2 0 1".
    EXPECT_EQ(lines[3], " 1 2 0 S  " + repeat("0.000000  ", 5) + "1.000000  " + repeat("0.000000  ", 2));
    EXPECT_EQ(lines[4], " 2 2 0 C  0.000000  0.000000  0.250000  0.000000  0.000000  0.500000  0.250000  0.000000  ");
    EXPECT_EQ(lines[9], "");
}

TEST_F(ReportFixture, MatrixBlocksSplitTheColumns) {
    loadDigits(k3);
    const std::vector<std::string> lines = linesOf(analyze(ReportOption::matrix, 16, 3));
    ASSERT_EQ(lines.size(), 30u);  // blocks of 3, 3 and 2 columns
    EXPECT_EQ(lines[0], std::string(12, ' ') + " 1 0 0     2 0 0     1 2 0    ");
    EXPECT_EQ(lines[20], std::string(12, ' ') + " 1 2 1     2 2 1    ");
    EXPECT_EQ(lines[24], " 2 2 0 C  0.250000  0.000000  ");
}

// Only the middle node of the path has a choice, so there are two states and four lines: header,
// two rows, blank.
TEST_F(ReportFixture, PathRowsPrintTheFormulasAsWrittenCut) {
    const struct {
        int parameter;
        int node;
        double value;
        std::string row0;
        std::string row1;
    } cases[] = {
        // ((1 + 0.2) - 1) * 1 is a hair below 0.2, and the cut shows it.
        {2, 2, 0.25, " 1 0 1 C  0.199999  0.800000  ", " 1 2 1 C  0.500000  0.500000  "},
        {0, 0, 0.5, " 1 0 1 C  0.500000  0.500000  ", " 1 2 1 C  0.750000  0.250000  "},
    };
    for (const auto& c : cases) {
        loadDigits(p3);
        network.parameters[c.parameter][c.node] = c.value;
        const std::vector<std::string> lines = linesOf(analyze(ReportOption::matrix));
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(lines[1], c.row0);
        EXPECT_EQ(lines[2], c.row1);
    }
}

// Here the report goes to std::cout as well, so this fixes how report and progress text
// interleave. The start-up network has no edges, so its one state has -1 for each of the four
// nodes.
TEST_F(ReportFixture, KeyAOnTheStartUpNetwork) {
    std::ostringstream expected;
    expected << "DATA:\n" << repeat("0000 1.000 1.000 1.000\n", 4) << "\n";
    // The second newline belongs to the report, as does the one after the calculation lines; they
    // are the "\n\n" that the progress option writes when the streams are separate.
    expected << "analize: 100%; calculation:   0%\n\n";
    // A horizon of 16 gives 15 calculation lines, one fewer than the steps.
    for (int k = 1; k <= 15; ++k) expected << calculationLine(100.0 * k / 15) << "\n";
    expected << "\n";
    expected << std::string(12, ' ') << "-1-1-1-1  \n";
    expected << "-1-1-1-1 S  1.000000  \n\n";
    expected << std::string(12, ' ');
    // The column number ends at the eighth character and two spaces follow, which keeps it in line
    // with values such as "1.000000  ".
    for (int c = 0; c <= 16; ++c) expected << std::string(c < 10 ? 7 : 6, ' ') << c << "  ";
    expected << "\n-1-1-1-1 S  " << repeat("1.000000  ", 17) << "\n\n";
    expected << std::string(12, ' ') << repeat("1.000000  ", 17) << "\n\n";

    std::string written;
    {
        CaptureStdout capture;
        network.analyze(std::cout, 31, 16, 16);
        written = capture.str();
    }
    EXPECT_EQ(written, expected.str());
    // Checks the helper against a literal, since the expected text above was built with it.
    EXPECT_EQ(calculationLine(100.0 / 15), "analize: 100%; calculation:   6.667%");
}

TEST_F(ReportFixture, ProgressLinesOfEightStates) {
    loadDigits(k3);
    EXPECT_EQ(analyze(ReportOption::progress), "\n\n");
    const std::vector<std::string> lines = linesOf(progress);
    ASSERT_EQ(lines.size(), 8u + 15u);
    // Whole percents are cut too: 1 of 8 states is 12.5 and shows as 12, 3 of 8 is 37.5 and shows
    // as 37.
    const char* percents[] = {" 12", " 25", " 37", " 50", " 62", " 75", " 87", "100"};
    for (int l = 0; l < 8; ++l)
        EXPECT_EQ(lines[l], std::string("analize: ") + percents[l] + "%; calculation:   0%");
    EXPECT_EQ(lines[8], "analize: 100%; calculation:   6.667%");
    EXPECT_EQ(lines[22], "analize: 100%; calculation: 100.000%");
}

TEST_F(ReportFixture, RowProgressAboveTwoHundredFiftySixStates) {
    // Five fully joined nodes without the edges 0-1 and 2-3: 3*3*3*3*4 = 324 states.
    std::vector<std::string> rows = completeRows(5);
    // Both mirror entries of an edge are cleared. Nodes 0 to 3 keep three neighbours each and node
    // 4 keeps four.
    rows[0][1] = rows[1][0] = rows[2][3] = rows[3][2] = '0';
    loadDigits(rows);
    EXPECT_EQ(analyze(ReportOption::progress, 3), "\n\n");
    const std::vector<std::string> lines = linesOf(progress);
    // Horizon 3 gives two rounds of calculation, each with one line for each of the 324 rows and a
    // closing line.
    ASSERT_EQ(lines.size(), 324u + 2 * 325u);
    EXPECT_EQ(lines[323], "analize: 100%; calculation:   0%");
    EXPECT_EQ(lines[324], "analize: 100%; calculation:   0.000%");
    // Row r of round m shows 100 * (m + r / 324) / 2, so the last row of the first round gives
    // 49.846. The closing line of that round and row 0 of the next both give 50.000, hence the
    // repeated line.
    EXPECT_EQ(lines[324 + 323], calculationLine(100 * (0 + 323.0 / 324) / 2));
    EXPECT_EQ(lines[324 + 324], "analize: 100%; calculation:  50.000%");
    EXPECT_EQ(lines[324 + 325], "analize: 100%; calculation:  50.000%");
    EXPECT_EQ(lines.back(), "analize: 100%; calculation: 100.000%");
}

TEST_F(ReportFixture, HorizonOneHasOneProbabilityColumn) {
    loadDigits(k3);
    const std::vector<std::string> lines =
        linesOf(analyze(ReportOption::progress | ReportOption::table | ReportOption::summary, 1));
    // Two blank lines from the progress option, then the table with header, eight rows and a
    // blank, then the summary and its blank.
    ASSERT_EQ(lines.size(), 2u + 10u + 2u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], std::string(10, ' ') + "       0         1  ");
    EXPECT_EQ(lines[5], " 1 2 0 S  1.000000  1.000000  ");
    // After a table the summary is indented by the ten characters of a row label, so its values
    // stand under the table's columns; printed alone it has no indent.
    EXPECT_EQ(lines[12], std::string(10, ' ') + "0.250000  0.687500  ");
    EXPECT_EQ(linesOf(progress).size(), 8u);  // no matrix was computed
}

TEST_F(ReportFixture, BatchOptionsWriteDataTableAndIndentedSummary) {
    loadDigits(k3);
    // 29 is 31 without the bit of value 2, and the matrix section is what is missing from the
    // output.
    const std::vector<std::string> lines = linesOf(analyze(29));
    ASSERT_EQ(lines.size(), 5u + 2u + 10u + 2u);
    EXPECT_EQ(lines[0], "DATA:");
    EXPECT_EQ(lines[4], "");
    EXPECT_EQ(lines[5], "");
    EXPECT_EQ(lines[6], "");
    EXPECT_EQ(lines[10], " 1 2 0 S  1.000000  " + repeat("1.000000  ", 16));
    EXPECT_EQ(lines[16], "");
    EXPECT_EQ(lines[17].substr(0, 30), std::string(10, ' ') + "0.250000  0.687500  ");
    EXPECT_EQ(lines[18], "");
    // The 15 calculation lines appear although no matrix is printed.
    EXPECT_EQ(linesOf(progress).size(), 8u + 15u);
}

TEST_F(ReportFixture, NoOptionsWriteNothing) {
    loadDigits(k3);
    EXPECT_EQ(analyze(0), "");
    EXPECT_EQ(progress, "");
}

TEST_F(ReportFixture, MoreNodesWidenTheMatrixValues) {
    const struct {
        int nodes;
        size_t width;
    } cases[] = {{5, 10}, {7, 14}};
    for (const auto& c : cases) {
        loadDigits(ringRows(c.nodes));
        // Each node of a ring has two neighbours, so n nodes have 2^n states: 32 and 128 here.
        // Both fit in one block of 1024 columns.
        const size_t count = size_t{1} << c.nodes;
        const std::vector<std::string> lines = linesOf(analyze(ReportOption::matrix, 16, 1024));
        ASSERT_EQ(lines.size(), count + 2);
        const size_t labelWidth = 2 * c.nodes;
        EXPECT_EQ(lines[0].size(), c.width + 4 + count * (c.width + 2));
        // The first column and the first row stand for the same state, so their labels must agree.
        EXPECT_EQ(lines[0].substr(0, c.width + 4 + labelWidth), std::string(c.width + 4, ' ') + lines[1].substr(0, labelWidth));
        for (size_t r = 1; r <= count; ++r) {
            ASSERT_EQ(lines[r].size(), labelWidth + 4 + count * (c.width + 2)) << "row " << r - 1;
            for (size_t column = 0; column < count; ++column) {
                const std::string field = lines[r].substr(labelWidth + 4 + column * (c.width + 2), c.width + 2);
                // The point at index 1 shows that the field starts with a single digit and no
                // padding, so a width of 10 leaves eight decimals.
                ASSERT_EQ(field.find('.'), 1u) << field;
                ASSERT_EQ(field.substr(c.width), "  ") << field;
            }
        }
        EXPECT_EQ(lines[1].substr(labelWidth + 4, c.width + 2), "0." + std::string(c.width - 2, '0') + "  ");
    }
}

// Callers that write doubles of their own after a report see what it left:
// fixed notation with the last section's precision, and on standard output
// fixed with 3 decimals only once a calculation line was written. Both
// streams start in scientific notation, so an untouched one shows it.
TEST_F(ReportFixture, LeavesTheLastSectionsSettingsOnItsStreams) {
    // With five nodes the matrix prints eight decimals, the table and summary six and the data
    // section three, so the result tells which section came last.
    const struct {
        int32_t options;
        int32_t horizon;
        std::string report;
        std::string standardOutput;
    } cases[] = {
        {ReportOption::data, 16, "0.123", "1.234568e-01"},
        {ReportOption::data | ReportOption::matrix, 16, "0.12345679", "1.234568e-01"},
        {ReportOption::matrix | ReportOption::table, 16, "0.123457", "1.234568e-01"},
        {ReportOption::summary, 16, "0.123457", "1.234568e-01"},
        {ReportOption::progress, 16, "1.234568e-01", "0.123"},
        {ReportOption::progress, 1, "1.234568e-01", "1.234568e-01"},
    };
    loadDigits(ringRows(5));
    for (const auto& c : cases) {
        std::ostringstream out;
        out << std::scientific;
        std::ostringstream after;
        {
            CaptureStdout capture;
            std::cout << std::scientific;
            network.analyze(out, c.options, c.horizon, 1024);
            // Taken inside the block, because the end of the capture restores the earlier
            // settings.
            after.flags(std::cout.flags());
            after.precision(std::cout.precision());
        }
        // Empties the text but keeps flags and precision, which are what the next line shows.
        out.str("");
        out << 0.123456789;
        after << 0.123456789;
        EXPECT_EQ(out.str(), c.report) << "options " << c.options << ", horizon " << c.horizon;
        EXPECT_EQ(after.str(), c.standardOutput) << "options " << c.options << ", horizon " << c.horizon;
    }
}

TEST_F(ReportFixture, RefusesTooManyStatesAndLeavesTheNetwork) {
    loadDigits(completeRows(7));
    // Distinct pointers, so that a run which walked through states before refusing would be
    // noticed.
    network.pointer = {1, 2, 3, 4, 5, 6, 0};
    const auto adjacency = network.adjacency;
    EXPECT_EQ(analyze(31), "");
    // Each of the seven nodes can point at six others: 6^7 = 279936.
    EXPECT_EQ(progress, "analize: refused, the network has 279936 states and the limit is 4096\n");
    EXPECT_EQ(network.adjacency, adjacency);
    EXPECT_EQ(network.pointer, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 0}));
    EXPECT_EQ(network.nodeCount, 7);
}

// Twelve nodes in a ring with every alpha 0.5 would run for minutes: refused
// at once, with nothing on the report stream and the network as it was.
TEST_F(ReportFixture, RefusesTooMuchWorkBeforeWritingAnything) {
    // 2^12 = 4096 states is exactly the limit on states, so the refusal comes from the estimated
    // work. The multiply-adds are about 15 * 4096^3 = 1.03e12.
    loadDigits(ringRows(12));
    for (double& alpha : network.parameters[Parameter::alpha]) alpha = 0.5;
    const auto parameters = network.parameters;
    EXPECT_EQ(analyze(31), "");
    const std::string prefix =
        "analize: refused, the analysis needs about 234.4e6 outcomes, 1.0e12 multiply-adds and 29.6e6 printed "
        "values, about ";
    const std::string suffix = " s; the limit is 10 s\n";
    // Requires at least one character between prefix and suffix, so the two can't overlap; the
    // estimated seconds themselves are not compared.
    ASSERT_GT(progress.size(), prefix.size() + suffix.size()) << progress;
    EXPECT_EQ(progress.substr(0, prefix.size()), prefix);
    EXPECT_EQ(progress.substr(progress.size() - suffix.size()), suffix);
    EXPECT_EQ(std::count(progress.begin(), progress.end(), '\n'), 1);
    EXPECT_EQ(network.parameters, parameters);
    EXPECT_EQ(network.nodeCount, 12);
}

// What the batch experiments, the end-to-end tests and a user with a few
// hundred states ask for stays within the limit, with room to spare.
TEST_F(ReportFixture, KeepsAcceptingTheAnalysesInUse) {
    std::vector<std::string> thinned = completeRows(5);
    thinned[0][1] = thinned[1][0] = thinned[2][3] = thinned[3][2] = '0';
    const struct {
        std::vector<std::string> rows;
        double alpha;
        int32_t options;
        int32_t blockColumns;
    } cases[] = {
        {completeRows(5), 1.0, 29, 16}, {ringRows(7), 1.0, 24, 1024},   {completeRows(4), 1.0, 28, 1024},
        {k3, 1.0, 31, 16},          {ringRows(6), 0.5, 31, 16},     {thinned, 0.5, 31, 16},
        {ringRows(9), 0.5, 31, 16},     {ringRows(10), 1.0, 31, 16},
    };
    for (const auto& c : cases) {
        loadDigits(c.rows);
        for (double& alpha : network.parameters[Parameter::alpha]) alpha = c.alpha;
        // Only the estimate is made and no analysis runs, so the larger graphs cost the test
        // little. Half the limit is the margin demanded.
        const AnalysisCost cost = estimateCost(network, c.options, 16, c.blockColumns);
        EXPECT_LT(cost.seconds(), maxAnalysisSeconds / 2) << c.rows.size() << " nodes, alpha " << c.alpha;
    }
}

}  // namespace
