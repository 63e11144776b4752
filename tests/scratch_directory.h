// A fresh working directory for the running test, under the system's
// temporary directory and named after the process and the test: entered when
// made, removed whole when destroyed, the previous working directory restored.
// A forked child that ends with _exit leaves it to its parent.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

class ScratchDirectory {
public:
    explicit ScratchDirectory(const std::string& prefix)
        : previous(std::filesystem::current_path()), where(pathFor(prefix)) {
        std::filesystem::remove_all(where);
        std::filesystem::create_directories(where);
        std::filesystem::current_path(where);
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        std::filesystem::current_path(previous, ignored);
        std::filesystem::remove_all(where, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::filesystem::path& path() const { return where; }

private:
    static std::filesystem::path pathFor(const std::string& prefix) {
        // A parameterised test's name holds a "/", which would nest the directory.
        std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(test.begin(), test.end(), '/', '-');
        return std::filesystem::temp_directory_path() /
               (prefix + std::to_string(::getpid()) + "-" + test);
    }

    std::filesystem::path previous;
    std::filesystem::path where;
};

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
