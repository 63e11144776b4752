#include "app/statistics_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace {

// The mode a new file gets from open(0666) under the process's umask, or the
// mode of the file it replaces, so that a rename changes no permission.
mode_t modeFor(const struct stat* previous) {
    if (previous) return previous->st_mode & 07777;
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

StatisticsFile::StatisticsFile(const char* fileName)
    : fileName(fileName), descriptor(-1), failure(0), reported(false), out(this) {
    struct stat status;
    const bool exists = lstat(fileName, &status) == 0;
    if (exists && !S_ISREG(status.st_mode)) {
        descriptor = open(fileName, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } else {
        std::string name = this->fileName + ".XXXXXX";
        descriptor = mkostemp(name.data(), O_CLOEXEC);
        if (descriptor != -1) {
            temporaryName = name;
            if (fchmod(descriptor, modeFor(exists ? &status : nullptr)) != 0) fail(errno);
        }
    }
    if (descriptor == -1) fail(errno);
    // Today's order: an open failure is named before the experiment's first line.
    if (failure != 0) report();
    setp(buffer.data(), buffer.data() + buffer.size());
}

StatisticsFile::~StatisticsFile() {
    if (descriptor != -1) ::close(descriptor);
    discardTemporary();
}

bool StatisticsFile::close() {
    if (failure == 0) writeBuffered();
    if (descriptor != -1 && ::close(descriptor) != 0) fail(errno);
    descriptor = -1;
    if (failure == 0 && !temporaryName.empty()) {
        if (std::rename(temporaryName.c_str(), fileName.c_str()) != 0) {
            fail(errno);
        } else {
            temporaryName.clear();
        }
    }
    discardTemporary();
    if (failure != 0) report();
    return failure == 0;
}

int StatisticsFile::overflow(int c) {
    if (!writeBuffered()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

int StatisticsFile::sync() { return writeBuffered() ? 0 : -1; }

// The reason is taken where the write fails: a stream's state alone loses it
// to whatever runs before the file is closed.
bool StatisticsFile::writeBuffered() {
    if (failure != 0) return false;
    const char* next = pbase();
    while (next < pptr()) {
        const ssize_t written = write(descriptor, next, static_cast<size_t>(pptr() - next));
        if (written < 0) {
            if (errno == EINTR) continue;
            fail(errno);
            return false;
        }
        next += written;
    }
    setp(buffer.data(), buffer.data() + buffer.size());
    return true;
}

void StatisticsFile::fail(int reason) {
    if (failure == 0) failure = reason;
}

void StatisticsFile::report() {
    if (reported) return;
    reported = true;
    std::cout << fileName << ": cannot write: " << std::strerror(failure) << std::endl;
}

void StatisticsFile::discardTemporary() {
    if (temporaryName.empty()) return;
    unlink(temporaryName.c_str());
    temporaryName.clear();
}
