/*
 * Runs three batch experiments against a real Network and checks what they print, the report files
 * they write and the model they leave. The base fixture gives each test a fresh directory and
 * captures std::cout; the fixture for the failure tests first records a good run, then repeats the
 * experiment under a provoked file error and compares. The table-driven part at the end forks a
 * child, because changing user and directory would otherwise spoil the test process. These tests
 * share process-wide state (std::cout's buffer, signal handlers, the file size limit and the
 * umask), so the order of setting and restoring it matters.
 */
#include "app/batch_experiments.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/statistics_file.h"
#include "graphics/image.h"
#include "network/network.h"
#include "tests/scratch_directory.h"
#include "tests/test_font.h"

namespace {
// Counts from program start, so a reading means something only after a reset to 0; the forked
// child resets its own copy just before it runs the experiment.
int umaskCalls = 0;
}  // namespace

// Every call to umask in this program comes here first, so a test sees
// whether an experiment touched the process's umask.
extern "C" mode_t umask(mode_t mask) noexcept {
    ++umaskCalls;
    // Goes straight to the kernel, since calling umask by name here would call this same function
    // again without end.
    return static_cast<mode_t>(syscall(SYS_umask, mask));
}

namespace {

namespace fs = std::filesystem;

// Blank lines stay as empty strings, which dataBlockSizes needs to find the end of a block. A
// newline at the very end of the text adds no extra element.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// What an experiment leaves in the model, for comparing two runs.
struct ModelState {
    int32_t nodeCount;
    std::vector<std::vector<uint32_t>> adjacency;
    std::array<std::vector<double>, 3> parameters;
    std::vector<int32_t> pointer;
    std::vector<int32_t> target;
    // Compares the doubles exactly, so two runs must reach bit-for-bit equal results or differ by
    // no more than the sign of a zero.
    bool operator==(const ModelState&) const = default;
};

// Each test runs in a fresh directory of its own and sees standard output as text.
class BatchExperiments : public ::testing::Test {
protected:
    // The tests open files by relative name but list them through workDirectory, so both must
    // refer to the same place.
    void SetUp() override { workDirectory = scratch.emplace("brivoke-batch-").path(); }

    void TearDown() override { scratch.reset(); }

    // Runs the experiment and returns what it wrote to standard output.
    std::string run(void (*experiment)(Network&)) {
        std::ostringstream captured;
        std::streambuf* original = std::cout.rdbuf(captured.rdbuf());
        experiment(network);
        // The old buffer must go back before captured is destroyed, because std::cout outlives
        // this function and would keep a dangling pointer.
        std::cout.rdbuf(original);
        return captured.str();
    }

    // Takes a copy, so a snapshot stays as it was while later runs change the network. The order
    // of the values must match the fields of ModelState.
    ModelState model() const {
        return {network.nodeCount, network.adjacency, network.parameters, network.pointer,
                network.target};
    }

    // Declaration order is construction order: canvas and font take the address of image, and
    // network takes canvas and font, so these four must stay in this sequence.
    Image image{64, 64};
    Canvas canvas{&image};
    TestFont font{&image, BRIVOKE_TEST_FONT, 20};
    Network network{canvas, font, font};
    std::optional<ScratchDirectory> scratch;
    fs::path workDirectory;
};

// The row counts of the "DATA:" blocks of a report file, in order.
std::vector<size_t> dataBlockSizes(const std::vector<std::string>& lines) {
    // A block runs from the line after "DATA:" to the next empty line or the end of the text. For
    // the lines "DATA:", "011 ...", "101 ...", "", the count starts at index 1, stops at index 3
    // and gives 2.
    std::vector<size_t> sizes;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] != "DATA:") {
            continue;
        }
        size_t rows = 0;
        // The bound is tested before the element, so a block that ends with the file does not read
        // past the vector.
        while (i + 1 + rows < lines.size() && !lines[i + 1 + rows].empty()) {
            ++rows;
        }
        sizes.push_back(rows);
    }
    return sizes;
}

// Each string is one row of the adjacency matrix: "011" as row 0 links node 0 to nodes 1 and 2.
// Alpha and beta are expected to be 1 throughout, so only gamma is passed in, one value for each
// node.
void expectGraph(const Network& network, const std::vector<std::string>& rows,
                 const std::vector<double>& gamma) {
    // Stops this helper on a wrong size, so that the loops do not index past the network's
    // vectors; the calling test still carries on.
    ASSERT_EQ(network.nodeCount, static_cast<int32_t>(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
        for (size_t k = 0; k < rows.size(); ++k) {
            EXPECT_EQ(network.adjacency[i][k], rows[i][k] == '1' ? 1u : 0u) << i << "," << k;
        }
        EXPECT_EQ(network.parameters[Parameter::alpha][i], 1.0) << "alpha of node " << i;
        EXPECT_EQ(network.parameters[Parameter::beta][i], 1.0) << "beta of node " << i;
        EXPECT_EQ(network.parameters[Parameter::gamma][i], gamma[i]) << "gamma of node " << i;
    }
}

TEST_F(BatchExperiments, Stat1WritesNineReportsAndLeavesK3) {
    const std::string out = run(runStat1);

    EXPECT_EQ(out,
              "COMPLETED 0\\9\nCOMPLETED 1\\9\nCOMPLETED 2\\9\nCOMPLETED 3\\9\nCOMPLETED 4\\9\n"
              "COMPLETED 5\\9\nCOMPLETED 6\\9\nCOMPLETED 7\\9\nCOMPLETED 8\\9\nCOMPLETED 9\\9\n");
    const std::vector<std::string> lines = linesOf(readFile("stat1.txt"));
    // Nine blocks go with ten progress lines because the progress count starts at 0.
    EXPECT_EQ(dataBlockSizes(lines), (std::vector<size_t>{2, 3, 3, 4, 4, 4, 5, 6, 7}));
    // The D4 block shows the graph that lacks the edge 1-3.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "1101 1.000 1.000 1.000"), lines.end());
    expectGraph(network, {"011", "101", "110"}, {1.0, 1.0, 1.0});
}

TEST_F(BatchExperiments, Stat2SweepsGammaOverTenConfigurations) {
    const std::string out = run(runStat2);

    EXPECT_EQ(out,
              "COMPLETED  0\\10\nCOMPLETED  1\\10\nCOMPLETED  2\\10\nCOMPLETED  3\\10\n"
              "COMPLETED  4\\10\nCOMPLETED  5\\10\nCOMPLETED  6\\10\nCOMPLETED  7\\10\n"
              "COMPLETED  8\\10\nCOMPLETED  9\\10\nCOMPLETED 10\\10\n");

    // Each value is the one before divided by the square root of 2, so entry i is 2 to the power
    // -i/2: entry 2 is 0.5 and entry 13 is 0.01104854. The fifteenth entry breaks the pattern with
    // a plain 0.
    const std::vector<std::string> sweep = {
        "1.00000000", "0.70710678", "0.50000000", "0.35355339", "0.25000000",
        "0.17677670", "0.12500000", "0.08838835", "0.06250000", "0.04419417",
        "0.03125000", "0.02209709", "0.01562500", "0.01104854", "0.00000000"};
    const std::vector<std::string> lines = linesOf(readFile("stat2.txt"));
    std::vector<std::string> values;
    for (const std::string& line : lines) {
        const size_t mark = line.find(" :: ");
        if (mark != std::string::npos) {
            // A value such as "0.70710678" takes ten characters: one digit, the point and eight
            // decimals.
            EXPECT_EQ(mark, 10u) << line;
            values.push_back(line.substr(0, mark));
        }
    }
    ASSERT_EQ(values.size(), 150u);
    for (size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(values[i], sweep[i % 15]) << "sweep line " << i;
    }
    EXPECT_EQ(dataBlockSizes(lines), (std::vector<size_t>{3, 3, 4, 4, 4, 4, 4, 4, 5, 6}));

    // Each configuration's block carries 0.123 on its swept nodes.
    const std::vector<std::string> blockRows = {
        "011 1.000 1.000 1.000", "101 1.000 1.000 1.000", "110 1.000 1.000 0.123"};
    auto first = std::find(lines.begin(), lines.end(), "DATA:");
    ASSERT_NE(first, lines.end());
    EXPECT_TRUE(std::equal(blockRows.begin(), blockRows.end(), first + 1));
    EXPECT_NE(std::find(lines.begin(), lines.end(), "101000 1.000 1.000 0.123"), lines.end());

    // The six nodes form a ring in which nodes 1, 3 and 5 are the swept ones. They end with gamma
    // 0, the last value of the sweep, and not with the 0.123 shown in the block.
    expectGraph(network, {"010001", "101000", "010100", "001010", "000101", "100010"},
                {1.0, 0.0, 1.0, 0.0, 1.0, 0.0});
}

TEST_F(BatchExperiments, Stat3AnalysesK5WithProgressOnStandardOutput) {
    const std::string out = run(runStat3);

    const std::vector<std::string> progress = linesOf(out);
    ASSERT_FALSE(progress.empty());
    for (const std::string& line : progress) {
        // Searching backwards from position 0 can match only at the start of the line, so this is
        // a prefix test. The assertion ends the test at the first bad line instead of reporting
        // each one.
        ASSERT_EQ(line.rfind("analize: ", 0), 0u) << "not an analysis progress line: " << line;
    }
    EXPECT_EQ(progress.back(), "analize: 100%; calculation: 100.000%");

    const std::vector<std::string> lines = linesOf(readFile("stat3.txt"));
    // One heading, five node rows and at least one line after them; it also guards the two index
    // reads below.
    ASSERT_GE(lines.size(), 7u);
    EXPECT_EQ(lines[0], "DATA:");
    EXPECT_EQ(lines[1], "01111 1.000 1.000 1.000");
    EXPECT_EQ(dataBlockSizes(lines), (std::vector<size_t>{5}));
    expectGraph(network, {"01111", "10111", "11011", "11101", "11110"}, {1, 1, 1, 1, 1});
}

TEST_F(BatchExperiments, RunsAgainRewriteIdenticalFiles) {
    const std::pair<void (*)(Network&), const char*> cases[] = {{runStat1, "stat1.txt"},
                                                                {runStat2, "stat2.txt"}};
    for (auto [experiment, fileName] : cases) {
        // The second run starts from the model the first one left, so equal files show that a
        // report depends neither on the earlier graph nor on the earlier file's content.
        run(experiment);
        const std::string first = readFile(fileName);
        run(experiment);
        EXPECT_EQ(readFile(fileName), first) << fileName;
        // Two empty texts would compare equal as well, so the match above needs this check.
        EXPECT_FALSE(first.empty());
    }
}

// One experiment and its file. A failure found when the file is closed is
// named there: after every line but the text that follows the close.
struct ExperimentCase {
    // The afterClose text must be the exact end of the experiment's normal output, since
    // outWithFailureAtClose cuts it off by length alone. It is empty where closing the file is
    // followed by no more output.
    void (*experiment)(Network&);
    const char* fileName;
    const char* afterClose;
};

void PrintTo(const ExperimentCase& c, std::ostream* out) {
    *out << c.fileName;
}

const ExperimentCase experimentCases[] = {
    {runStat1, "stat1.txt", ""},
    {runStat2, "stat2.txt", "COMPLETED 10\\10\n"},
    {runStat3, "stat3.txt", ""},
};

std::string caseName(const ::testing::TestParamInfo<ExperimentCase>& info) {
    // Takes the first five characters, "stat1" from "stat1.txt", because googletest does not
    // accept a dot in a parameter name.
    return std::string(info.param.fileName, 5);
}

class EachExperiment : public BatchExperiments,
                       public ::testing::WithParamInterface<ExperimentCase> {
protected:
    // A run in the fresh directory: what a good run prints, leaves and writes.
    void SetUp() override {
        // The base set-up comes first because it makes the directory the run writes into.
        BatchExperiments::SetUp();
        normalOut = run(GetParam().experiment);
        normalModel = model();
        normalFile = readFile(GetParam().fileName);
        fs::remove(GetParam().fileName);
        // Puts in a two-node graph, a size none of the experiments leaves behind. A later match
        // with normalModel therefore proves that the run under test built its model again, and is
        // not left over from the good run.
        network.setGraph(2, {NodeSpec{{0, 1}}, NodeSpec{{1, 0}}});
    }

    std::string outWithFailureAtClose(const std::string& reason) const {
        const ExperimentCase& c = GetParam();
        const std::string tail = c.afterClose;
        // For stat2.txt the message lands between "COMPLETED  9\10" and "COMPLETED 10\10"; for the
        // other two it is the last line.
        return normalOut.substr(0, normalOut.size() - tail.size()) + c.fileName +
               ": cannot write: " + reason + "\n" + tail;
    }

    // The names in the working directory, sorted.
    std::vector<std::string> directoryEntries() const {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(workDirectory)) {
            names.push_back(entry.path().filename().string());
        }
        // Directory iteration has no defined order, so the names are sorted; expected lists in the
        // tests must be sorted too.
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string normalOut;
    ModelState normalModel;
    std::string normalFile;
};

// A statistics file that cannot be created: a directory already holds its name.
using UnwritableStatistics = EachExperiment;

TEST_P(UnwritableStatistics, NamesTheFileThenRunsAsUsual) {
    const ExperimentCase& c = GetParam();
    // A directory cannot be opened for writing even by root, whereas permission bits would not
    // stop root.
    fs::create_directory(c.fileName);
    const std::string failedOut = run(c.experiment);

    // The failure is met on opening, so its line comes before all progress output, unlike the
    // close failures built by outWithFailureAtClose.
    EXPECT_EQ(failedOut, std::string(c.fileName) + ": cannot write: Is a directory\n" + normalOut);
    EXPECT_TRUE(model() == normalModel);
    EXPECT_TRUE(fs::is_directory(c.fileName));
    EXPECT_TRUE(fs::is_empty(c.fileName));
}

INSTANTIATE_TEST_SUITE_P(EachExperiment, UnwritableStatistics,
                         ::testing::ValuesIn(experimentCases), caseName);

const std::string previousText = "the previous run's statistics\n";

// Files bigger than the limit cannot be written, as on a full disk; the
// signal that would end the process is ignored, so the write fails instead.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        // The signal is ignored before the limit takes effect, and the destructor undoes the two
        // in reverse, so no write over the limit can meet the default action, which ends the
        // process.
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous);
        rlimit limited = previous;
        // Lowers only the soft limit. The hard limit stays, so the destructor can raise the soft
        // one again without privileges.
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);
    }

private:
    rlimit previous;
    void (*previousHandler)(int);
};

using FailingStatistics = EachExperiment;

TEST_P(FailingStatistics, AFailedWriteIsNamedAndThePreviousFileStays) {
    const ExperimentCase& c = GetParam();
    const std::string previous = "the previous run's statistics\n";
    std::ofstream(c.fileName) << previous;
    // A report of 4096 bytes or fewer would fit under the limit, and the failure this test expects
    // would not happen.
    ASSERT_GT(normalFile.size(), 4096u);

    std::string failedOut;
    {
        // The inner block ends the limit before the checks run, so it covers the experiment alone.
        FileSizeLimit limit(4096);
        failedOut = run(c.experiment);
    }

    EXPECT_EQ(failedOut, outWithFailureAtClose("File too large"));
    // A failed write must not stop the experiment: the model has to end as after a good run.
    EXPECT_TRUE(model() == normalModel);
    EXPECT_EQ(readFile(c.fileName), previous);
    EXPECT_EQ(directoryEntries(), std::vector<std::string>{c.fileName}) << "a temporary file is left";
}

TEST_P(FailingStatistics, ALinkToAFullDeviceIsNamedAndStaysALink) {
    const ExperimentCase& c = GetParam();
    // This device opens normally and refuses each write with ENOSPC, so the error appears after
    // opening. Replacing the name would turn the link into a regular file, which the checks below
    // would notice.
    fs::create_symlink("/dev/full", c.fileName);

    const std::string failedOut = run(c.experiment);

    EXPECT_EQ(failedOut, outWithFailureAtClose("No space left on device"));
    EXPECT_TRUE(model() == normalModel);
    ASSERT_TRUE(fs::is_symlink(c.fileName));
    EXPECT_EQ(fs::read_symlink(c.fileName), "/dev/full");
    EXPECT_EQ(directoryEntries(), std::vector<std::string>{c.fileName});
}

TEST_P(FailingStatistics, AnExistingFileIsReplacedWithItsModeKept) {
    const ExperimentCase& c = GetParam();
    std::ofstream(c.fileName) << "the previous run's statistics\n";
    // Mode 0640 differs from the 0644 that a new file gets under the common umask 022, so a kept
    // mode can be told from a default one.
    fs::permissions(c.fileName, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    EXPECT_EQ(run(c.experiment), normalOut);

    EXPECT_EQ(readFile(c.fileName), normalFile);
    EXPECT_EQ(fs::status(c.fileName).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(directoryEntries(), std::vector<std::string>{c.fileName});
}

TEST_P(FailingStatistics, ALinkToAFileIsWrittenThrough) {
    const ExperimentCase& c = GetParam();
    std::ofstream("kept.txt") << "the previous run's statistics\n";
    fs::create_symlink("kept.txt", c.fileName);

    EXPECT_EQ(run(c.experiment), normalOut);

    ASSERT_TRUE(fs::is_symlink(c.fileName));
    EXPECT_EQ(readFile("kept.txt"), normalFile);
    EXPECT_EQ(directoryEntries(), (std::vector<std::string>{"kept.txt", c.fileName}));
}

INSTANTIATE_TEST_SUITE_P(EachExperiment, FailingStatistics, ::testing::ValuesIn(experimentCases),
                         caseName);


// A file mounted over the name: the kernel refuses to rename anything onto it.
class BindMount {
public:
    // The members must stay declared in this order: reason reads mounted, and errno has to be
    // taken right after the mount call. The target pointer is stored, not copied, and is used
    // again by the destructor, so the string must outlive this object.
    BindMount(const char* source, const char* target)
        : target(target), mounted(mount(source, target, nullptr, MS_BIND, nullptr) == 0),
          reason(mounted ? 0 : errno) {}
    ~BindMount() {
        // The lazy unmount detaches the name at once even if the file is still open. It happens
        // when the test body ends, before TearDown gives up the scratch directory.
        if (mounted) umount2(target, MNT_DETACH);
    }
    bool ok() const { return mounted; }
    const char* why() const { return std::strerror(reason); }

private:
    const char* target;
    bool mounted;
    int reason;
};

TEST_P(FailingStatistics, ARenameThatFailsIsNamedAndThePreviousFileStays) {
    const ExperimentCase& c = GetParam();
    std::ofstream("mounted.txt") << previousText;
    // A bind mount needs an existing target of the same kind, so an empty file is created and
    // closed here first.
    std::ofstream{c.fileName};
    BindMount mounted("mounted.txt", c.fileName);
    // Mounting needs privileges that an ordinary user or a container often lacks, so the test is
    // skipped then instead of failing.
    if (!mounted.ok()) GTEST_SKIP() << "cannot bind-mount a file here: " << mounted.why();

    EXPECT_EQ(run(c.experiment), outWithFailureAtClose("Device or resource busy"));

    EXPECT_TRUE(model() == normalModel);
    // The name now shows the mounted file, so this reads the text put into mounted.txt.
    EXPECT_EQ(readFile(c.fileName), previousText);
    EXPECT_EQ(directoryEntries(), (std::vector<std::string>{"mounted.txt", c.fileName}));
}

// Standard output whose reader went away: every flush fails with EPIPE, as
// the real one's would, and the text is still kept for the test.
class BrokenPipeOutput : public std::stringbuf {
public:
    BrokenPipeOutput() {
        previousHandler = std::signal(SIGPIPE, SIG_IGN);
        // With the reading end closed at once, a write to the other end fails with EPIPE; SIGPIPE
        // is ignored first because it would end the process.
        if (pipe(ends) == 0) ::close(ends[0]);
    }
    ~BrokenPipeOutput() override {
        ::close(ends[1]);
        std::signal(SIGPIPE, previousHandler);
    }

protected:
    // Runs on each flush of the stream. The failed write is there only to set errno; the base
    // result is returned, so std::cout stays in a good state and goes on collecting text.
    int sync() override {
        (void)!write(ends[1], "", 1);
        return std::stringbuf::sync();
    }

private:
    int ends[2] = {-1, -1};
    void (*previousHandler)(int);
};

TEST_P(FailingStatistics, TheReasonNamedIsTheFailedWritesNotALaterOnes) {
    const ExperimentCase& c = GetParam();
    std::ofstream(c.fileName) << previousText;
    BrokenPipeOutput output;
    // The buffer is swapped by hand because the one in run() never touches errno. As there, the
    // original must be back before output is destroyed.
    std::streambuf* original = std::cout.rdbuf(&output);
    {
        FileSizeLimit limit(4096);
        c.experiment(network);
    }
    std::cout << std::flush;
    // Read directly after the flush, before another call can change errno. The assertion below
    // then proves the premise: flushing does overwrite errno, so the reason in the message must
    // have been saved earlier.
    const int errnoAfterFlush = errno;
    std::cout.rdbuf(original);

    ASSERT_EQ(errnoAfterFlush, EPIPE) << "the progress lines did not overwrite errno";
    EXPECT_EQ(output.str(), outWithFailureAtClose("File too large"));
    EXPECT_EQ(readFile(c.fileName), previousText);
}

// A file with a second name is written in place; there the last write is
// the one that gives up the previous content.
TEST_P(FailingStatistics, AWriteInPlaceThatStopsPartWayIsNamed) {
    const ExperimentCase& c = GetParam();
    std::ofstream(c.fileName) << previousText;
    fs::create_hard_link(c.fileName, "second-name.txt");

    std::string failedOut;
    {
        FileSizeLimit limit(4096);
        failedOut = run(c.experiment);
    }

    EXPECT_EQ(failedOut, outWithFailureAtClose("File too large"));
    EXPECT_TRUE(model() == normalModel);
    // Writing in place stops exactly at the limit: the first 4096 bytes of the new report are
    // there and the old text is gone.
    EXPECT_EQ(readFile(c.fileName), normalFile.substr(0, 4096));
    EXPECT_EQ(fs::hard_link_count(c.fileName), 2u);
    EXPECT_EQ(directoryEntries(), (std::vector<std::string>{"second-name.txt", c.fileName}));
}

TEST_P(FailingStatistics, ALinkToAFileWrittenInPlaceLeavesNothingOfALongerOne) {
    const ExperimentCase& c = GetParam();
    // Twice the length of the report, so a file that was overwritten without being cut to size
    // would still end in x characters.
    std::ofstream("kept.txt") << std::string(normalFile.size() * 2, 'x');
    // The second name makes renaming a new file over kept.txt wrong, as it would part the two
    // names; the link count checked below would drop to 1.
    fs::create_hard_link("kept.txt", "kept-too.txt");
    fs::create_symlink("kept.txt", c.fileName);

    EXPECT_EQ(run(c.experiment), normalOut);

    ASSERT_TRUE(fs::is_symlink(c.fileName));
    EXPECT_EQ(readFile("kept.txt"), normalFile);
    EXPECT_EQ(fs::hard_link_count("kept.txt"), 2u);
    EXPECT_EQ(directoryEntries(),
              (std::vector<std::string>{"kept-too.txt", "kept.txt", c.fileName}));
}

// Used as bare numbers in chown and setuid, so no account with this name has to exist.
constexpr uid_t nobody = 65534;
constexpr gid_t nogroup = 65534;

// The umask as the kernel reports it, read without calling umask.
mode_t currentUmask() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("Umask:", 0) == 0) {
            // The number is octal text after a tab, which stoul skips: "0022" read in base 8 gives
            // 18, the same as 022.
            return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
        }
    }
    ADD_FAILURE() << "no Umask line in /proc/self/status";
    return 0;
}

void makeDirectory(const char* path, mode_t mode, uid_t owner, gid_t group) {
    // The mode given to mkdir is reduced by the umask, so the wanted mode is set by chmod
    // afterwards. A failed assertion returns from this helper only; the test looks for it after
    // prepare().
    ASSERT_EQ(mkdir(path, 0700), 0) << path << ": " << std::strerror(errno);
    ASSERT_EQ(chown(path, owner, group), 0) << path;
    ASSERT_EQ(chmod(path, mode), 0) << path;
}

// Holds the previous run's statistics; the chmod follows the chown, which
// would clear setuid and setgid.
void makeFile(const char* path, mode_t mode, uid_t owner, gid_t group) {
    // The temporary stream closes at the end of this statement, so the text is on file before
    // owner and mode change.
    std::ofstream(path) << previousText;
    ASSERT_EQ(chown(path, owner, group), 0) << path;
    ASSERT_EQ(chmod(path, mode), 0) << path;
}

// How a statistics file that exists (or not) is met by key 1, run by root or
// by nobody in the directory "d", and what it is afterwards.
struct FileCase {
    const char* name;
    void (*prepare)();  // run as root in the test's directory
    uid_t user;
    rlim_t sizeLimit;     // the largest file the run may write
    const char* reason;   // the failure named, or null
    bool namedAtOpen;     // before the first progress line, not after the close
    const char* examined; // the file that "d/stat1.txt" names
    bool keepsPrevious;   // else it holds the new report
    mode_t mode;
    uid_t owner;
    gid_t group;
    // False means that the inode is not compared, not that it must differ.
    bool sameFile;  // the same inode, with as many names as before
};

void PrintTo(const FileCase& c, std::ostream* out) {
    *out << c.name;
}

const FileCase fileCases[] = {
    {"WriteProtectedIsRefused",
     [] {
         makeDirectory("d", 0755, nobody, nogroup);
         // The user owns the directory and could rename a new file over this one, so the refusal
         // has to come from the file's own mode.
         makeFile("d/stat1.txt", 0444, nobody, nogroup);
     },
     nobody, RLIM_INFINITY, "Permission denied", true, "d/stat1.txt", true, 0444, nobody, nogroup,
     true},
    {"AnotherUsersFileKeepsItsOwnerAndGroup",
     [] {
         makeDirectory("d", 0755, nobody, nogroup);
         makeFile("d/stat1.txt", 0640, nobody, nogroup);
     },
     0, RLIM_INFINITY, nullptr, false, "d/stat1.txt", false, 0640, nobody, nogroup, false},
    {"AGroupTheUserIsNotInIsKept",
     [] {
         makeDirectory("d", 0755, nobody, nogroup);
         // The child has no supplementary groups and could not give a new file group 0, so keeping
         // the group means writing into the same inode.
         makeFile("d/stat1.txt", 0640, nobody, 0);
     },
     nobody, RLIM_INFINITY, nullptr, false, "d/stat1.txt", false, 0640, nobody, 0, true},
    {"HardLinksStayOneFile",
     [] {
         makeDirectory("d", 0755, 0, 0);
         makeFile("d/stat1.txt", 0644, 0, 0);
         ASSERT_EQ(link("d/stat1.txt", "d/other-name.txt"), 0);
     },
     0, RLIM_INFINITY, nullptr, false, "d/stat1.txt", false, 0644, 0, 0, true},
    {"SetIdAndStickyBitsAreNotCarriedOver",
     [] {
         makeDirectory("d", 0755, nobody, nogroup);
         // Of 07775 only the lower bits, 0775, are expected afterwards.
         makeFile("d/stat1.txt", 07775, nobody, nogroup);
     },
     nobody, RLIM_INFINITY, nullptr, false, "d/stat1.txt", false, 0775, nobody, nogroup, false},
    {"ExtendedAttributesStayWithTheFile",
     [] {
         makeDirectory("d", 0755, 0, 0);
         makeFile("d/stat1.txt", 0644, 0, 0);
         // The attribute is not read back later; the unchanged inode stands for it.
         ASSERT_EQ(setxattr("d/stat1.txt", "user.origin", "lab", 3, 0), 0) << std::strerror(errno);
     },
     0, RLIM_INFINITY, nullptr, false, "d/stat1.txt", false, 0644, 0, 0, true},
    {"AWritableFileInADirectoryTheUserCannotWrite",
     [] {
         makeDirectory("d", 0755, nobody, nogroup);
         makeFile("d/stat1.txt", 0644, nobody, nogroup);
         // Without write permission on the directory no file can be created or renamed there,
         // while the file itself stays writable.
         ASSERT_EQ(chmod("d", 0555), 0);
     },
     nobody, RLIM_INFINITY, nullptr, false, "d/stat1.txt", false, 0644, nobody, nogroup, true},
    {"AnotherUsersFileInAStickyDirectory",
     [] {
         // In a sticky directory nobody may not rename over root's file, but mode 0666 still
         // allows writing to it.
         makeDirectory("d", 01777, 0, 0);
         makeFile("d/stat1.txt", 0666, 0, 0);
     },
     nobody, RLIM_INFINITY, nullptr, false, "d/stat1.txt", false, 0666, 0, 0, true},
    {"AFailedRunThroughALinkKeepsTheTarget",
     [] {
         makeDirectory("d", 0755, 0, 0);
         makeFile("kept.txt", 0644, 0, 0);
         // A link's relative target is resolved from the link's own directory, hence "../kept.txt"
         // although the file is created as "kept.txt".
         ASSERT_EQ(symlink("../kept.txt", "d/stat1.txt"), 0);
     },
     0, 4096, "File too large", false, "kept.txt", true, 0644, 0, 0, true},
    {"ANewFileHasTheUmaskReadAtStart",
     [] {
         makeDirectory("d", 0755, 0, 0);
         // The child inherits this mask, and 0666 without the bits of 027 gives the expected 0640.
         // The calls counted here do not matter, as the child resets its counter.
         umask(027);
         StatisticsFile::readUmask();
         EXPECT_EQ(currentUmask(), 027u) << "reading the umask changed it";
     },
     0, RLIM_INFINITY, nullptr, false, "d/stat1.txt", false, 0640, 0, 0, false},
};

std::string fileCaseName(const ::testing::TestParamInfo<FileCase>& info) {
    return info.param.name;
}

// The exit status of a child that ran an experiment: zero, or these bits.
enum ChildFailure { cannotBecomeUser = 1, umaskCalled = 2, umaskChanged = 4 };

class StatisticsFileCases : public BatchExperiments,
                            public ::testing::WithParamInterface<FileCase> {
protected:
    void SetUp() override {
        BatchExperiments::SetUp();
        savedUmask = currentUmask();
        normalOut = run(runStat1);
        normalFile = readFile("stat1.txt");
        fs::remove("stat1.txt");
    }

    void TearDown() override {
        umask(savedUmask);
        // Must follow the umask call above, so that the value read at start is the restored one;
        // otherwise later tests in this process would work with the case's mask.
        StatisticsFile::readUmask();
        BatchExperiments::TearDown();
    }

    // Runs key 1 in "d" in a child, as the case's user, and returns what it
    // printed; the child's exit status goes to childStatus.
    std::string runInChild() {
        const FileCase& c = GetParam();
        int ends[2];
        if (pipe(ends) != 0) {
            ADD_FAILURE() << "pipe: " << std::strerror(errno);
            return {};
        }
        const pid_t child = fork();
        if (child == 0) {
            ::close(ends[0]);
            // Entered before the user changes, so the directories above "d" need not admit that
            // user.
            if (chdir("d") != 0) _exit(cannotBecomeUser);
            // Groups go first, then the group id, then the user id: once setuid has given up root,
            // the other two calls would be refused.
            if (c.user != 0 && (setgroups(0, nullptr) != 0 || setgid(nogroup) != 0 ||
                                setuid(c.user) != 0)) {
                _exit(cannotBecomeUser);
            }
            FileSizeLimit limit(c.sizeLimit);
            const mode_t before = currentUmask();
            // Reset after fork, so calls made by the parent's set-up are not charged to the
            // experiment.
            umaskCalls = 0;
            const std::string out = run(runStat1);
            int status = 0;
            if (umaskCalls != 0) status |= umaskCalled;
            if (currentUmask() != before) status |= umaskChanged;
            (void)!write(ends[1], out.data(), out.size());
            // Leaves without running destructors, which would otherwise act on the scratch
            // directory the parent still uses, and without returning into googletest.
            _exit(status);
        }
        ::close(ends[1]);
        std::string out;
        char chunk[4096];
        // Ends when the last writing end is closed, which is why the parent closed its own copy
        // before this loop.
        for (ssize_t got; (got = read(ends[0], chunk, sizeof chunk)) > 0;) {
            out.append(chunk, static_cast<size_t>(got));
        }
        ::close(ends[0]);
        int status = 0;
        // Waits only after the pipe is drained: a child whose output filled the pipe would block
        // in write and never exit.
        waitpid(child, &status, 0);
        // A child ended by a signal gives -1, as does one that was never started.
        childStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return out;
    }

    // Every name under the test's directory, at any depth.
    std::vector<std::string> allNames() const {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(workDirectory)) {
            names.push_back(fs::relative(entry.path(), workDirectory).string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    mode_t savedUmask = 0;
    std::string normalOut;
    std::string normalFile;
    int childStatus = -1;
};

TEST_P(StatisticsFileCases, KeepWhatWritingInPlaceWouldKeep) {
    const FileCase& c = GetParam();
    c.prepare();
    // Assertions inside prepare() return only from the function they stand in, so a failed
    // preparation is caught here.
    ASSERT_FALSE(HasFailure());
    struct stat before {};
    // Follows links, so in the link case it describes the target. It is false only where the run
    // is to create the file.
    const bool existed = stat(c.examined, &before) == 0;
    const std::vector<std::string> namesBefore = allNames();

    const std::string out = runInChild();

    // Since -1 has each bit set, this also stops the test for a child that died from a signal.
    ASSERT_NE(childStatus & cannotBecomeUser, cannotBecomeUser) << "the child could not start";
    EXPECT_EQ(childStatus & umaskCalled, 0) << "the experiment called umask";
    EXPECT_EQ(childStatus & umaskChanged, 0) << "the experiment changed the umask";
    EXPECT_EQ(childStatus, 0);
    std::string expectedOut = normalOut;
    if (c.reason != nullptr) {
        const std::string line = std::string("stat1.txt: cannot write: ") + c.reason + "\n";
        // With "Permission denied" at opening the line precedes "COMPLETED 0\9"; with "File too
        // large" it follows "COMPLETED 9\9".
        expectedOut = c.namedAtOpen ? line + normalOut : normalOut + line;
    }
    EXPECT_EQ(out, expectedOut);

    struct stat after {};
    ASSERT_EQ(stat(c.examined, &after), 0) << c.examined;
    EXPECT_EQ(readFile(c.examined), c.keepsPrevious ? previousText : normalFile);
    EXPECT_EQ(after.st_mode & 07777, c.mode) << std::oct << (after.st_mode & 07777);
    EXPECT_EQ(after.st_uid, c.owner);
    EXPECT_EQ(after.st_gid, c.group);
    if (c.sameFile) {
        ASSERT_TRUE(existed);
        EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
        EXPECT_EQ(after.st_nlink, before.st_nlink);
    }
    if (std::string(c.examined) != "d/stat1.txt") {
        EXPECT_TRUE(fs::is_symlink("d/stat1.txt")) << "the link was replaced";
    }
    std::vector<std::string> namesExpected = namesBefore;
    // A newly created report is the one name the run may add.
    if (!existed) {
        namesExpected.push_back(c.examined);
        std::sort(namesExpected.begin(), namesExpected.end());
    }
    EXPECT_EQ(allNames(), namesExpected) << "a temporary file is left, or a name went";
}

INSTANTIATE_TEST_SUITE_P(EachCase, StatisticsFileCases, ::testing::ValuesIn(fileCases),
                         fileCaseName);

}  // namespace
