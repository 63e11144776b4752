/*
 * Holds the analysis's cost estimate against what real runs do: the terms a row product takes, the
 * numbers, lines and flushes written, the outcomes enumerated, and the refusal line just past the
 * time limit. Most tests load a graph into the fixture's network, take estimateCost, then run the
 * analysis or drive an AnalysisContext by hand and compare the two. Text counts must match
 * exactly, while outcomes and multiply-adds need only stay within the estimate. Because progress
 * and refusals go to std::cout, two scope objects redirect it, one to keep the text and one to
 * count it, and they put it back when they end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <locale>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "network/analysis.h"
#include "network/network.h"
#include "network/report.h"
#include "tests/network_fixture.h"

namespace {

// Node `hub` joined to every other node: n - 1 states. The other nodes
// contest with a hub numbered below them; a hub numbered last contests with
// the node it targets.
std::vector<std::string> star(int n, int hub) {
    // The state count is the product of the degrees: star(22, 21) has a hub of degree 21 and 21
    // nodes of degree 1, so 21 states.
    std::vector<std::string> rows(n, std::string(n, '0'));
    for (int i = 0; i < n; ++i)
        if (i != hub) rows[hub][i] = rows[i][hub] = '1';
    return rows;
}

// Five fully joined nodes without the edges 0-1 and 2-3: 324 states.
std::vector<std::string> thinnedComplete() {
    std::vector<std::string> rows = completeRows(5);
    // Both halves of each pair are cleared to keep the matrix symmetric. Nodes 0 to 3 drop to
    // degree 3 and node 4 keeps 4, which gives 3 * 3 * 3 * 3 * 4 = 324 states, enough to pass the
    // 256 above which row progress is written.
    rows[0][1] = rows[1][0] = rows[2][3] = rows[3][2] = '0';
    return rows;
}

// Standard output into `text` while it lives, its settings put back after.
class StdoutInto {
public:
    // rdbuf(new) installs the new buffer and returns the old one, so a single call both redirects
    // and saves. `text` must outlive this object, since std::cout writes into its buffer until the
    // destructor runs.
    explicit StdoutInto(std::ostringstream& text)
        : saved(std::cout.rdbuf(text.rdbuf())), flags(std::cout.flags()), precision(std::cout.precision()) {}
    ~StdoutInto() {
        std::cout.rdbuf(saved);
        std::cout.flags(flags);
        std::cout.precision(precision);
    }
    // A copy would put the saved buffer back a second time, possibly over a later redirection.
    StdoutInto(const StdoutInto&) = delete;
    StdoutInto& operator=(const StdoutInto&) = delete;

private:
    std::streambuf* saved;
    std::ios::fmtflags flags;
    std::streamsize precision;
};

// Counts what the analysis writes: the newlines, the flushes and, through
// the facet below, the numbers.
class CountingBuffer : public std::streambuf {
public:
    int64_t newlines = 0;
    int64_t flushes = 0;

protected:
    // No put area is ever set, so single characters arrive here and strings in xsputn, and no
    // newline slips past uncounted. Returning eof would mean failure, so an eof argument is
    // answered with 0.
    int overflow(int c) override {
        if (c == '\n') ++newlines;
        return c == traits_type::eof() ? 0 : c;
    }
    // The text is dropped but reported as fully written; a smaller result would set the stream's
    // badbit, and the output after it would go uncounted.
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        for (std::streamsize i = 0; i < count; ++i)
            if (text[i] == '\n') ++newlines;
        return count;
    }
    // std::endl writes a newline and then flushes, so a line ended that way adds one to each of
    // the two tallies.
    int sync() override {
        ++flushes;
        return 0;
    }
};

// Every number a stream formats passes through its num_put facet.
class CountingNumPut : public std::num_put<char> {
public:
    explicit CountingNumPut(int64_t& numbers) : numbers(numbers) {}

protected:
    // operator<< widens int to long and float to double before it reaches the facet, so an int32_t
    // is counted here.
    iter_type do_put(iter_type out, std::ios_base& stream, char fill, long v) const override {
        ++numbers;
        // The qualified call bypasses virtual dispatch: the standard formatting is done once and
        // the number is not counted again.
        return std::num_put<char>::do_put(out, stream, fill, v);
    }
    iter_type do_put(iter_type out, std::ios_base& stream, char fill, unsigned long v) const override {
        ++numbers;
        return std::num_put<char>::do_put(out, stream, fill, v);
    }
    iter_type do_put(iter_type out, std::ios_base& stream, char fill, long long v) const override {
        ++numbers;
        return std::num_put<char>::do_put(out, stream, fill, v);
    }
    iter_type do_put(iter_type out, std::ios_base& stream, char fill, unsigned long long v) const override {
        ++numbers;
        return std::num_put<char>::do_put(out, stream, fill, v);
    }
    iter_type do_put(iter_type out, std::ios_base& stream, char fill, double v) const override {
        ++numbers;
        return std::num_put<char>::do_put(out, stream, fill, v);
    }
    iter_type do_put(iter_type out, std::ios_base& stream, char fill, long double v) const override {
        ++numbers;
        return std::num_put<char>::do_put(out, stream, fill, v);
    }

private:
    // A reference, because do_put is const and could not change a plain member. The tally must
    // outlive every locale that holds this facet.
    int64_t& numbers;
};

// The report stream and standard output, both counted, one tally for the two.
class CountedText {
public:
    // The locale owns the new facet and deletes it with its last copy. CountingNumPut declares no
    // id of its own, so it takes the place of num_put<char> in the locale instead of standing
    // beside it. Both rdbuf and imbue return the previous setting, which is what gets saved.
    CountedText()
        : locale(std::locale::classic(), new CountingNumPut(numbers)),
          savedBuffer(std::cout.rdbuf(&buffer)),
          savedLocale(std::cout.imbue(locale)),
          flags(std::cout.flags()),
          precision(std::cout.precision()) {
        // `report` was built with the global locale, so without this its numbers would not be
        // counted.
        report.imbue(locale);
    }
    // Runs before the members are destroyed, so std::cout has let go of `buffer` and of the
    // counting locale by the time they disappear.
    ~CountedText() {
        std::cout.rdbuf(savedBuffer);
        std::cout.imbue(savedLocale);
        std::cout.flags(flags);
        std::cout.precision(precision);
    }
    CountedText(const CountedText&) = delete;
    CountedText& operator=(const CountedText&) = delete;

    // Members are built in declaration order: `numbers` and `buffer` have to come before the
    // locale and the stream that refer to them.
    int64_t numbers = 0;
    CountingBuffer buffer;
    std::ostream report{&buffer};

private:
    std::locale locale;
    std::streambuf* savedBuffer;
    std::locale savedLocale;
    std::ios::fmtflags flags;
    std::streamsize precision;
};

using CostFixture = NetworkFixture;

// ------------------------------------------------ scatter or gather

TEST(ProductForm, TheCheaperOneByItsTerms) {
    // A scatter term costs two and a half gather terms.
    const struct {
        // 100 scatter terms weigh as much as 250 gather terms, so 260 gather terms lose to them
        // and 240 win. Likewise 1200 weigh 3000, under 3153, and 4000 weigh 10000, over it. With
        // no terms on either side the tie goes to scatter.
        double scatterTerms;
        double gatherTerms;
        ProductForm expected;
    } cases[] = {
        {0, 0, ProductForm::scatter},       {0, 5000, ProductForm::scatter},   {1, 0, ProductForm::gather},
        {100, 260, ProductForm::scatter},   {100, 240, ProductForm::gather},   {1e9, 2.6e9, ProductForm::scatter},
        {1e9, 2.4e9, ProductForm::gather},  {4000, 3153, ProductForm::gather}, {1200, 3153, ProductForm::scatter},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cheaperForm(c.scatterTerms, c.gatherTerms), c.expected)
            << c.scatterTerms << " scatter terms against " << c.gatherTerms << " gather terms";
}

// K5 has 1024 states and 2129 nonzeros in P, so a gather takes 3153 terms;
// a row of H(k-1) over the states 0 to m-1 scatters over their rows of P.
TEST_F(CostFixture, EachRowTakesTheFormItsTermsChoose) {
    loadDigits(completeRows(5));
    AnalysisContext context(network);
    context.fillTransition([](int32_t) {});
    context.buildSparseTransition();
    // Pinned because the 3153 below is a literal, 2129 nonzeros plus 1024 states; a different
    // count ends the test here.
    ASSERT_EQ(context.transitionRows.column.size(), 2129u);

    const struct {
        // 3153 gather terms weigh as much as 3153 / 2.5 = 1261.2 scatter terms, so the switch
        // falls somewhere between 300 and 700 entries. All 1024 entries together scatter over the
        // full 2129 nonzeros.
        int32_t entries;
        ProductForm expected;
    } cases[] = {
        {0, ProductForm::scatter},   {1, ProductForm::scatter},  {300, ProductForm::scatter},
        {700, ProductForm::gather},  {1024, ProductForm::gather},
    };
    for (const auto& c : cases) {
        SparseRows row;
        int64_t scatterTerms = 0;
        for (int32_t i = 0; i < c.entries; ++i) {
            row.add(i, 1.0 / 1024);
            // Entry i sits in column i, so scattering it walks row i of P; the difference of the
            // two starts is that row's length.
            scatterTerms += context.transitionRows.start[i + 1] - context.transitionRows.start[i];
        }
        // Closes the row even when nothing was added, which is how the case of 0 entries becomes a
        // valid empty row.
        row.endRow();
        EXPECT_EQ(productFormFor(context, row, 0), c.expected) << c.entries << " entries";

        const int64_t gatheredBefore = context.gatheredRows;
        const int64_t termsBefore = context.multiplyAdds;
        SparseRows next;
        sparseRowProduct(context, row, 0, next);
        const bool gathered = c.expected == ProductForm::gather;
        EXPECT_EQ(context.gatheredRows - gatheredBefore, gathered ? 1 : 0) << c.entries << " entries";
        EXPECT_EQ(context.multiplyAdds - termsBefore, gathered ? 3153 : scatterTerms) << c.entries << " entries";
    }
}

// ------------------------------------------------- near the limit

std::string firstLines(const std::string& text, int count) {
    // `end` stands just past the last newline found. For "a\nb\nc\n" and count 2 it goes 0, 2, 4
    // and the result is "a\nb\n". With too few newlines it becomes npos, and substr then returns
    // the whole text.
    size_t end = 0;
    for (int line = 0; line < count && end != std::string::npos; ++line) {
        end = text.find('\n', end);
        if (end != std::string::npos) ++end;
    }
    return text.substr(0, end);
}

// Each node's alpha: `most`, and `other` for the nodes first to last.
std::vector<double> alphas(int n, double most, int first = 0, int last = -1, double other = 1.0) {
    // The default last = -1 leaves the loop empty, so every node gets `most`. alphas(10, 1.0, 0,
    // 2, 0.5) gives three values of 0.5 and seven of 1.0; `last` must stay below n.
    std::vector<double> values(n, most);
    for (int i = first; i <= last; ++i) values[i] = other;
    return values;
}

// Networks a little above and a little below the limit, and the estimate
// that decides: a refused one writes its refusal line and nothing else, an
// accepted one has its estimate pinned, so that a unit cost or a count that
// moves takes one of them across the limit.
TEST_F(CostFixture, RefusesAndAcceptsNearTheLimit) {
    const struct {
        const char* network;
        std::vector<std::string> rows;
        // An alpha strictly between 0 and 1 adds branches: the ring of 10 goes from 52.5e3
        // outcomes to 291.6e3 when nodes 0 to 2 get 0.5.
        std::vector<double> alpha;
        // 31 and 29 differ only in the bit of value 2, the matrix section; without it the ring of
        // 11 falls from 7.2e6 printed values to 90.2e3.
        int32_t options;
        // Every block repeats the pointers of all states, so narrow blocks print more. The ring of
        // 10 at two columns has 1024 rows * 512 blocks * (10 pointers + 2 values), about 6.3e6
        // values.
        int32_t blockColumns;
        bool refused;
        const char* expected;  // the refusal line, or the estimate's seconds to one decimal
        const char* reason;
    } cases[] = {
        {"ring of 11", ringRows(11), alphas(11, 1.0), 31, 16, true,
         "analize: refused, the analysis needs about 157.5e3 outcomes, 4.9e9 multiply-adds and 7.2e6"
         " printed values, about 18.3 s; the limit is 10 s\n", "products and the matrix section"},
        {"ring of 11, table only", ringRows(11), alphas(11, 1.0), 29, 16, true,
         "analize: refused, the analysis needs about 157.5e3 outcomes, 4.9e9 multiply-adds and 90.2e3"
         " printed values, about 10.6 s; the limit is 10 s\n", "products"},
        {"ring of 10, nodes 0 to 2 alpha 0.5", ringRows(10), alphas(10, 1.0, 0, 2, 0.5), 31, 16, true,
         "analize: refused, the analysis needs about 291.6e3 outcomes, 4.5e9 multiply-adds and 1.8e6"
         " printed values, about 11.1 s; the limit is 10 s\n",
         "products, with contests of three branches"},
        {"ring of 10, nodes 0 to 2 alpha 0.5, table only", ringRows(10), alphas(10, 1.0, 0, 2, 0.5), 29, 16, false, "9.3",
         "products, with contests of three branches"},
        {"ring of 10, two columns a block", ringRows(10), alphas(10, 1.0), 31, 2, true,
         "analize: refused, the analysis needs about 52.5e3 outcomes, 821.9e6 multiply-adds and 6.3e6"
         " printed values, about 10.2 s; the limit is 10 s\n",
         "matrix values and lines, 512 blocks"},
        {"ring of 10, three columns a block", ringRows(10), alphas(10, 1.0), 31, 3, false, "7.8",
         "matrix values and lines, 342 blocks"},
        {"K5, every alpha 0.5, one column a block", completeRows(5), alphas(5, 0.5), 31, 1, true,
         "analize: refused, the analysis needs about 95.0e3 outcomes, 485.5e6 multiply-adds and 6.3e6"
         " printed values, about 12.1 s; the limit is 10 s\n",
         "matrix values and lines, 1024 blocks"},
        {"K5, every alpha 0.5, two columns a block", completeRows(5), alphas(5, 0.5), 31, 2, false, "7.2",
         "matrix values and lines, 512 blocks"},
        {"path of 12, node 0 alpha 0.5", pathRows(12), alphas(12, 1.0, 0, 0, 0.5), 31, 16, false, "9.5",
         "products, 22-decimal values"},
        {"star of 22, hub last, every alpha 0.5", star(22, 21), alphas(22, 0.5), 31, 16, true,
         "analize: refused, the analysis needs about 132.1e6 outcomes, 16.5e3 multiply-adds and 2.8e3"
         " printed values, about 13.7 s; the limit is 10 s\n",
         "outcomes: no contests but the hub's, every plain level of two branches"},
        {"star of 21, hub last, every alpha 0.5", star(21, 20), alphas(21, 0.5), 31, 16, false, "6.2",
         "outcomes: no contests but the hub's, every plain level of two branches"},
        {"star of 15, hub first, every alpha 0.5", star(15, 0), alphas(15, 0.5), 31, 16, false, "9.6",
         "outcomes: fourteen contests of three branches"},
        {"ring of 9, every alpha 0.5", ringRows(9), alphas(9, 0.5), 31, 16, false, "4.7", "products"},
        {"K5, the third batch experiment", completeRows(5), alphas(5, 1.0), 29, 16, false, "0.5", "products"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.network) + ", options " + std::to_string(c.options) + ": " + c.reason);
        loadDigits(c.rows);
        // Replaces the whole column after loading, so c.alpha needs one value per node of c.rows.
        network.parameters[Parameter::alpha] = c.alpha;
        const AnalysisCost cost = estimateCost(network, c.options, 16, c.blockColumns);
        if (!c.refused) {
            char seconds[32];
            // Comparing one decimal leaves room for small shifts: "9.5" covers roughly 9.45 to
            // 9.55.
            std::snprintf(seconds, sizeof seconds, "%.1f", cost.seconds());
            EXPECT_EQ(std::string(seconds), c.expected);
            EXPECT_LE(cost.seconds(), maxAnalysisSeconds);
            // Accepted networks are judged by their estimate alone; running them could take
            // seconds each.
            continue;
        }
        std::ostringstream report;
        std::ostringstream progress;
        {
            StdoutInto capture(progress);
            network.analyze(report, c.options, 16, c.blockColumns);
        }
        // An analysis that ran anyway wrote thousands of lines; two say enough.
        EXPECT_EQ(firstLines(report.str(), 2), "");
        // The expected text is a single line, so taking two lets any further output show up as a
        // mismatch.
        EXPECT_EQ(firstLines(progress.str(), 2), c.expected);
    }
}

// ------------------------------------------------------- the text

// The estimate's numbers and lines are those the analyses write, report and
// progress together, and every line is flushed, as its cost per line assumes.
TEST_F(CostFixture, CountsTheTextAnAnalysisWrites) {
    std::vector<std::string> withIsolatedNode = pathRows(4);
    withIsolatedNode.push_back("00000");
    // Widens the four path rows to five columns, making the matrix square. Node 4 has no neighbour
    // and adds no factor, so the states number 1 * 2 * 2 * 1 = 4.
    for (std::string& row : withIsolatedNode) row.resize(5, '0');
    const struct {
        const char* network;
        std::vector<std::string> rows;
        int32_t options;
        int32_t horizon;
        // K3 has 8 states: 3 columns leave blocks of 3, 3 and 2, 1 column makes eight blocks, and
        // 16 or 1024 put everything in one.
        int32_t blockColumns;
    } cases[] = {
        {"K3", completeRows(3), 31, 16, 16},
        {"K3", completeRows(3), 31, 16, 3},
        {"K3", completeRows(3), 2, 16, 1},
        {"K3", completeRows(3), 30, 16, 1024},
        {"K3", completeRows(3), 28, 5, 16},
        {"K3", completeRows(3), 24, 16, 16},
        {"K3", completeRows(3), 8, 16, 16},
        {"K3", completeRows(3), 1, 16, 16},
        {"K3", completeRows(3), 0, 16, 16},
        {"K3", completeRows(3), 31, 1, 16},
        {"K3", completeRows(3), 31, 0, 16},
        {"the start-up network", {"0000", "0000", "0000", "0000"}, 31, 16, 16},
        {"a path of four and a node without edges", withIsolatedNode, 31, 16, 7},
        {"324 states", thinnedComplete(), 29, 16, 16},
        {"324 states", thinnedComplete(), 31, 3, 100},
        {"324 states", thinnedComplete(), 1, 2, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.network) + ", options " + std::to_string(c.options) + ", horizon " +
                     std::to_string(c.horizon) + ", " + std::to_string(c.blockColumns) + " columns a block");
        loadDigits(c.rows);
        const AnalysisCost cost = estimateCost(network, c.options, c.horizon, c.blockColumns);
        // Built anew for each case so that the tallies start at 0, and only after the estimate is
        // taken.
        CountedText text;
        network.analyze(text.report, c.options, c.horizon, c.blockColumns);
        EXPECT_EQ(cost.values, static_cast<double>(text.numbers));
        EXPECT_EQ(cost.lines, static_cast<double>(text.buffer.newlines));
        EXPECT_EQ(text.buffer.flushes, text.buffer.newlines);
    }
}

// A row progress line follows every row of every k-step matrix only above
// 256 states: 256 states get the matrix lines alone.
TEST_F(CostFixture, WritesRowProgressOnlyAbove256States) {
    const struct {
        const char* network;
        std::vector<std::string> rows;
        // One enumeration line per state, then one line for each of the 15 matrices that follow P
        // itself at horizon 16. So 256 states give 271 lines, and 324 states, with their row
        // lines, give 324 + 4860 + 15 = 5199.
        int64_t lines;  // enumeration, row and matrix lines
    } cases[] = {
        {"ring of 8, 256 states", ringRows(8), 256 + 15},
        {"324 states", thinnedComplete(), 324 + 15 * 324 + 15},
    };
    for (const auto& c : cases) {
        loadDigits(c.rows);
        std::ostringstream report;
        std::ostringstream progress;
        {
            StdoutInto capture(progress);
            network.analyze(report, ReportOption::progress, 16, 16);
        }
        // Kept in a variable because each str() call returns a separate string, and begin() and
        // end() must come from the same one.
        const std::string text = progress.str();
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), c.lines) << c.network;
    }
}

// The outcomes and the multiply-adds of the k-step products, as the analysis
// takes them, stay within the estimate.
TEST_F(CostFixture, BoundsTheWorkOfTheProducts) {
    const struct {
        const char* network;
        std::vector<std::string> rows;
        std::vector<double> alpha;
    } cases[] = {
        {"K5", completeRows(5), alphas(5, 1.0)},
        {"K5, every alpha 0.5", completeRows(5), alphas(5, 0.5)},
        {"ring of 8, nodes 0 to 2 alpha 0.5", ringRows(8), alphas(8, 1.0, 0, 2, 0.5)},
        {"path of 9", pathRows(9), alphas(9, 1.0)},
        {"324 states, every alpha 0.25", thinnedComplete(), alphas(5, 0.25)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.network);
        loadDigits(c.rows);
        network.parameters[Parameter::alpha] = c.alpha;
        // Uses the same horizon of 16 as sumMarked below; a smaller one would bound fewer products
        // than are run.
        const AnalysisCost cost = estimateCost(network, 0, 16, 16);
        AnalysisContext context(network);
        // The order matters: the sparse rows are taken from the filled matrix, the marks follow
        // the successors, and the sums run over the marked states.
        context.fillTransition([](int32_t) {});
        context.buildSparseTransition();
        context.findSuccessors();
        context.markStates();
        context.sumMarked(16, sparseRowProduct, [](int32_t, int32_t) {}, [](int32_t) {});
        // Checked in one direction only: an estimate that is too high merely refuses more, while
        // one that is too low would let an analysis run past the limit.
        EXPECT_LE(static_cast<double>(context.outcomes), cost.outcomes);
        EXPECT_LE(static_cast<double>(context.multiplyAdds), cost.multiplyAdds);
    }
}

}  // namespace
