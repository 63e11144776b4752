// StatisticsFile: the file a batch experiment writes its analyses to.
//
// The name is opened for writing without truncation, so the kernel decides,
// as for any program, whether an existing file (or a link's final target) may
// be written; a refusal is named at once and the file is left untouched.
//
// A regular file is then replaced in one of two ways, and a run that fails
// before its last step leaves the previous file exactly as it was:
// - written under a temporary name beside it and renamed over it, where the
//   new file can differ from the old in its inode number alone: one link, no
//   extended attributes (an access control list among them), and an owner,
//   group and permission bits (0777) the process can give the temporary, in a
//   directory where it can create one;
// - otherwise kept in memory and written in place, truncated and written in
//   one go once the report is complete. Only a failure of that last write
//   loses the previous content, and it is named.
// A missing file is created under a temporary name too. A dangling link
// creates its target, and a device or a pipe is written through as it goes.
//
// The first failure is named on standard output with its reason, once;
// whatever is written after it is discarded.
#pragma once

#include <sys/stat.h>

#include <array>
#include <ostream>
#include <streambuf>
#include <string>

class StatisticsFile : private std::streambuf {
public:
    explicit StatisticsFile(const char* fileName);
    ~StatisticsFile() override;
    StatisticsFile(const StatisticsFile&) = delete;
    StatisticsFile& operator=(const StatisticsFile&) = delete;

    // Records the process's umask for the files created later. Reading it
    // means setting it for a moment, so this is called before any thread
    // exists (first thing in main).
    static void readUmask();

    std::ostream& stream() { return out; }
    // Writes what is left, closes the file and puts it in place; false after
    // any failure, which has then been named.
    bool close();

private:
    void createMissing();
    bool startReplacement(const struct stat& previous);
    int overflow(int c) override;
    int sync() override;
    bool emptyBuffer();
    bool writeAll(const char* data, size_t size);
    void writeStaged();
    void fail(int reason);
    void report();
    void discardTemporary();

    std::string fileName;
    std::string temporaryName;  // empty unless a rename puts the file in place
    std::string replacedName;   // what the rename replaces: the name, or a link's target
    bool staging;               // the report waits in memory to be written in place
    std::string staged;
    int descriptor;
    int failure;  // errno of the first failure, 0 while all went well
    bool reported;
    std::array<char, 16384> buffer;
    std::ostream out;
};
