// StatisticsFile: the file a batch experiment writes its analyses to.
//
// A regular file, or a missing one, is written under a temporary name beside
// it and renamed over it only once every write and the close have succeeded,
// so a run that fails leaves the previous file exactly as it was. A name that
// is a link, a device or a pipe is written through in place, so that a link a
// user made stays a link. The first failure is named on standard output with
// its reason, once; whatever is written after it is discarded.
#pragma once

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

    std::ostream& stream() { return out; }
    // Writes what is buffered, closes the file and puts it in place; false
    // after any failure, which has then been named.
    bool close();

private:
    int overflow(int c) override;
    int sync() override;
    bool writeBuffered();
    void fail(int reason);
    void report();
    void discardTemporary();

    std::string fileName;
    std::string temporaryName;  // empty when the file is written in place
    int descriptor;
    int failure;  // errno of the first failure, 0 while all went well
    bool reported;
    std::array<char, 16384> buffer;
    std::ostream out;
};
