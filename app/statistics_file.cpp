#include "app/statistics_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace {

// The usual umask, for a process that never called readUmask.
mode_t processUmask = 022;

// The final target of a link, by a path that names that very file, or empty.
std::string targetOf(const char* link, const struct stat& opened) {
    char* resolved = realpath(link, nullptr);
    if (resolved == nullptr) return {};
    std::string target = resolved;
    std::free(resolved);
    struct stat status;
    if (stat(target.c_str(), &status) != 0 || status.st_dev != opened.st_dev ||
        status.st_ino != opened.st_ino) {
        return {};
    }
    return target;
}

}  // namespace

void StatisticsFile::readUmask() {
    processUmask = umask(0);
    umask(processUmask);
}

StatisticsFile::StatisticsFile(const char* fileName)
    : fileName(fileName), staging(false), descriptor(-1), failure(0), reported(false),
      out(this) {
    // Without O_TRUNC: a file that is replaced by a rename keeps its content
    // until the rename, and one written in place until the report is complete.
    descriptor = open(fileName, O_WRONLY | O_CLOEXEC);
    if (descriptor == -1) {
        if (errno == ENOENT) {
            createMissing();
        } else {
            fail(errno);
        }
    } else {
        struct stat previous;
        if (fstat(descriptor, &previous) != 0) {
            fail(errno);
        } else if (S_ISREG(previous.st_mode) && !startReplacement(previous)) {
            staging = true;
        }
    }
    // An open failure is named before the experiment's first line.
    if (failure != 0) report();
    setp(buffer.data(), buffer.data() + buffer.size());
}

StatisticsFile::~StatisticsFile() {
    if (descriptor != -1) ::close(descriptor);
    discardTemporary();
}

void StatisticsFile::createMissing() {
    struct stat status;
    if (lstat(fileName.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
        descriptor = open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (descriptor == -1) fail(errno);
        return;
    }
    std::string name = fileName + ".XXXXXX";
    descriptor = mkostemp(name.data(), O_CLOEXEC);
    if (descriptor == -1) {
        fail(errno);
        return;
    }
    temporaryName = name;
    replacedName = fileName;
    // The mode open(0666) would give; mkostemp's own is 0600.
    if (fchmod(descriptor, 0666 & ~processUmask) != 0) fail(errno);
}

// Opens the temporary that will replace the file, if the rename can keep
// everything of the file but its inode; false where it cannot.
bool StatisticsFile::startReplacement(const struct stat& previous) {
    // A rename would split the file from its other names.
    if (previous.st_nlink != 1) return false;
    // Extended attributes, an access control list among them, stay with the
    // old inode; a file system without them has none to lose.
    const ssize_t attributes = flistxattr(descriptor, nullptr, 0);
    if (attributes > 0 || (attributes < 0 && errno != ENOTSUP)) return false;
    std::string target = fileName;
    struct stat name;
    if (lstat(fileName.c_str(), &name) != 0) return false;
    if (S_ISLNK(name.st_mode)) {
        target = targetOf(fileName.c_str(), previous);
        if (target.empty()) return false;
    }
    std::string temporary = target + ".XXXXXX";
    const int created = mkostemp(temporary.data(), O_CLOEXEC);
    if (created == -1) return false;
    // Giving the temporary the file's owner and group succeeds only for root
    // or for the file's owner, who is also whom a sticky directory lets rename.
    // The chown comes first: it may clear the bits the chmod then sets.
    if (fchown(created, previous.st_uid, previous.st_gid) != 0 ||
        fchmod(created, previous.st_mode & 0777) != 0) {
        ::close(created);
        unlink(temporary.c_str());
        return false;
    }
    // Nothing was written through it, so its close has nothing to report.
    ::close(descriptor);
    descriptor = created;
    temporaryName = temporary;
    replacedName = target;
    return true;
}

bool StatisticsFile::close() {
    if (failure == 0) emptyBuffer();
    if (failure == 0 && staging) writeStaged();
    if (descriptor != -1 && ::close(descriptor) != 0) fail(errno);
    descriptor = -1;
    if (failure == 0 && !temporaryName.empty()) {
        if (std::rename(temporaryName.c_str(), replacedName.c_str()) != 0) {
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
    if (!emptyBuffer()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

int StatisticsFile::sync() { return emptyBuffer() ? 0 : -1; }

bool StatisticsFile::emptyBuffer() {
    if (failure != 0) return false;
    const size_t size = static_cast<size_t>(pptr() - pbase());
    if (staging) {
        staged.append(pbase(), size);
    } else if (!writeAll(pbase(), size)) {
        return false;
    }
    setp(buffer.data(), buffer.data() + buffer.size());
    return true;
}

// The reason is taken where the write fails: a stream's state alone loses it
// to whatever runs before the file is closed.
bool StatisticsFile::writeAll(const char* data, size_t size) {
    const char* next = data;
    const char* end = data + size;
    while (next < end) {
        const ssize_t written = write(descriptor, next, static_cast<size_t>(end - next));
        if (written < 0) {
            if (errno == EINTR) continue;
            fail(errno);
            return false;
        }
        next += written;
    }
    return true;
}

// The previous content is given up here, for the whole report at once.
void StatisticsFile::writeStaged() {
    if (ftruncate(descriptor, 0) != 0) {
        fail(errno);
        return;
    }
    writeAll(staged.data(), staged.size());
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
