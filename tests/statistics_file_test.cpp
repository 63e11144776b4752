#include "app/statistics_file.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/scratch_directory.h"

namespace {

namespace fs = std::filesystem;

// The descriptor this process holds on a file whose path starts with prefix, or -1.
int descriptorOn(const std::string& prefix) {
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const fs::path target = fs::read_symlink(entry.path(), error);
        if (!error && target.string().rfind(prefix, 0) == 0) {
            return std::stoi(entry.path().filename().string());
        }
    }
    return -1;
}

class StatisticsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        workDirectory = scratch.emplace("brivoke-statistics-").path();
        original = std::cout.rdbuf(captured.rdbuf());
    }

    void TearDown() override {
        std::cout.rdbuf(original);
        scratch.reset();
    }

    std::vector<std::string> directoryEntries() const {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(workDirectory)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    std::optional<ScratchDirectory> scratch;
    fs::path workDirectory;
    std::ostringstream captured;
    std::streambuf* original = nullptr;
};

// The close of the temporary is what tells whether its content reached the
// file system; a close that fails must not let the rename go ahead. Closing
// the descriptor behind the file's back makes its own close fail for real.
TEST_F(StatisticsFileTest, AFailingCloseIsNamedAndThePreviousFileStays) {
    std::ofstream("stat.txt") << "the previous run's statistics\n";
    bool closed = true;
    {
        StatisticsFile file("stat.txt");
        file.stream() << "the new report\n" << std::flush;
        const int descriptor = descriptorOn((workDirectory / "stat.txt.").string());
        ASSERT_NE(descriptor, -1) << "no temporary beside the file";
        ASSERT_EQ(::close(descriptor), 0);
        closed = file.close();
    }

    EXPECT_FALSE(closed);
    EXPECT_EQ(captured.str(), "stat.txt: cannot write: Bad file descriptor\n");
    EXPECT_EQ(readFile("stat.txt"), "the previous run's statistics\n");
    EXPECT_EQ(directoryEntries(), std::vector<std::string>{"stat.txt"});
}

}  // namespace
