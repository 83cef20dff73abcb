// POSIX file descriptors under Tcl file channels: the channel hands out the descriptor as its handle.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <memory>

#include "stowage/os_handle.h"

namespace quenlet::stowage::platform {

namespace {

// The handle is the descriptor's integer value carried in the pointer. NativeFile::open packs it
// the same way.
int Descriptor(ClientData handle) {
    return static_cast<int>(reinterpret_cast<std::intptr_t>(handle));
}

}  // namespace

// An interrupted read is retried, so -1 always carries a real errno.
long ReadSome(ClientData handle, unsigned char* buffer, std::size_t count) {
    for (;;) {
        ssize_t got = ::read(Descriptor(handle), buffer, count);
        if (got >= 0) return static_cast<long>(got);
        if (errno != EINTR) return -1;
    }
}

// Each pass writes only what remains. For example, if 4096 bytes are asked for and 1000 are taken,
// the next write starts at buffer+1000 with 3096 bytes.
std::size_t WriteAll(ClientData handle, const unsigned char* buffer, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        ssize_t put = ::write(Descriptor(handle), buffer + done, count - done);
        if (put < 0) {
            if (errno == EINTR) continue;
            return done;
        }
        if (put == 0) {
            // A regular file that accepts nothing is full; say so rather than loop forever.
            errno = ENOSPC;
            return done;
        }
        done += static_cast<std::size_t>(put);
    }
    return done;
}

std::size_t WriteAllAt(ClientData handle, long long offset, const unsigned char* buffer, std::size_t count) {
    const int fd = Descriptor(handle);
    // Linux's pwrite ignores the offset on a descriptor in append mode: leave that mode for this
    // write and return to it afterwards.
    const int flags = ::fcntl(fd, F_GETFL);
    // The call fails before writing anything, with fcntl's errno.
    if (flags < 0) return 0;
    const bool append = (flags & O_APPEND) != 0;
    if (append && ::fcntl(fd, F_SETFL, flags & ~O_APPEND) < 0) return 0;
    std::size_t done = 0;
    int error = 0;
    while (done < count) {
        // Each retry writes after the bytes already written. For example, at offset 100, a first
        // pwrite of 30 bytes leads to the next at 130.
        ssize_t put = ::pwrite(fd, buffer + done, count - done, static_cast<off_t>(offset + done));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            // A write that takes nothing is reported as a full device, as in WriteAll.
            error = put == 0 ? ENOSPC : errno;
            break;
        }
        done += static_cast<std::size_t>(put);
    }
    // The flags are restored even after a failed write. A failed restore is reported only when the
    // write itself succeeded, so the write's errno wins.
    if (append && ::fcntl(fd, F_SETFL, flags) < 0 && error == 0) {
        // Written, but later writes through the channel would no longer append: report it.
        error = errno;
        done = 0;
    }
    if (error != 0) errno = error;
    return done;
}

// Null offsets make copy_file_range use and advance both descriptors' own positions. Other systems
// return -1, and the caller copies through a buffer.
long CopyRange(ClientData from, ClientData to, std::size_t count) {
#ifdef __linux__
    for (;;) {
        ssize_t copied = ::copy_file_range(Descriptor(from), nullptr, Descriptor(to), nullptr, count, 0);
        if (copied >= 0) return static_cast<long>(copied);
        if (errno != EINTR) return -1;
    }
#else
    (void)from;
    (void)to;
    (void)count;
    return -1;
#endif
}

bool NextDataRun(ClientData handle, long long offset, long long end, long long* dataStart, long long* dataEnd) {
#if defined(SEEK_DATA) && defined(SEEK_HOLE)
    const int fd = Descriptor(handle);
    // The original position is saved so that every failure can put it back.
    const off_t position = ::lseek(fd, 0, SEEK_CUR);
    if (position < 0) return false;
    off_t data = ::lseek(fd, static_cast<off_t>(offset), SEEK_DATA);
    // ENXIO means no data at or after `offset`, so the range is one hole: data starts and ends at
    // `end`.
    if (data < 0 && errno == ENXIO) data = static_cast<off_t>(end);  // nothing but a hole up to the end
    if (data < 0) {
        ::lseek(fd, position, SEEK_SET);
        return false;
    }
    // The data start is clamped to `end`. For example, with offset 0 and end 100, data found at
    // 4096 gives both results 100, one hole.
    if (data > static_cast<off_t>(end)) data = static_cast<off_t>(end);
    // SEEK_HOLE also stops at the file's end, so a file without holes yields its size, then
    // clamped.
    off_t hole = data < static_cast<off_t>(end) ? ::lseek(fd, data, SEEK_HOLE) : data;
    if (hole < 0 || hole > static_cast<off_t>(end)) hole = static_cast<off_t>(end);
    // The contract leaves the position at the data's start.
    if (::lseek(fd, data, SEEK_SET) < 0) {
        ::lseek(fd, position, SEEK_SET);
        return false;
    }
    *dataStart = static_cast<long long>(data);
    *dataEnd = static_cast<long long>(hole);
    return true;
#else
    (void)handle, (void)offset, (void)end, (void)dataStart, (void)dataEnd;
    return false;
#endif
}

bool AtEndOfFile(ClientData handle) {
    const int fd = Descriptor(handle);
    struct stat status;
    const off_t position = ::lseek(fd, 0, SEEK_CUR);
    // This is true only for a regular file, and false when either call fails.
    return position >= 0 && ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && position >= status.st_size;
}

bool SkipAhead(ClientData handle, long long count) {
    const int fd = Descriptor(handle);
    // A seek past the end does not make the file longer. The ftruncate below does, so a trailing
    // hole still counts in the size.
    const off_t position = ::lseek(fd, static_cast<off_t>(count), SEEK_CUR);
    if (position < 0) return false;
    struct stat status;
    if (::fstat(fd, &status) != 0) return false;
    // The file only ever grows here, when the new position passes its size; it is never shrunk.
    if (status.st_size < position && ::ftruncate(fd, position) != 0) return false;
    return true;
}

// major and minor come from <sys/sysmacros.h>.
DeviceNumbers DeviceNumbersOf(const Tcl_StatBuf& status) {
    return {static_cast<long long>(major(status.st_rdev)), static_cast<long long>(minor(status.st_rdev))};
}

bool DirectFileAccess() {
    return true;
}

// The status is zeroed first, so Tcl_StatBuf fields without a counterpart stay zero.
bool PathStatus(const char* nativePath, bool followLinks, Tcl_StatBuf* status) {
    struct stat native;
    if ((followLinks ? ::stat(nativePath, &native) : ::lstat(nativePath, &native)) != 0) return false;
    *status = Tcl_StatBuf{};
    status->st_dev = native.st_dev;
    status->st_ino = native.st_ino;
    status->st_mode = native.st_mode;
    status->st_nlink = native.st_nlink;
    status->st_uid = native.st_uid;
    status->st_gid = native.st_gid;
    status->st_rdev = native.st_rdev;
    status->st_size = native.st_size;
    status->st_blksize = native.st_blksize;
    status->st_blocks = native.st_blocks;
    status->st_atim = native.st_atim;
    status->st_mtim = native.st_mtim;
    status->st_ctim = native.st_ctim;
    return true;
}

bool ReadLink(const char* nativePath, std::string& target) {
    char buffer[PATH_MAX];
    // readlink adds no terminating zero; the returned length bounds the copy.
    const ssize_t length = ::readlink(nativePath, buffer, sizeof buffer);
    if (length < 0) return false;
    target.assign(buffer, static_cast<std::size_t>(length));
    return true;
}

namespace {

const char* TypeOfMode(mode_t mode) {
    if (S_ISREG(mode)) return "file";
    if (S_ISDIR(mode)) return "directory";
    if (S_ISLNK(mode)) return "link";
    if (S_ISFIFO(mode)) return "fifo";
    if (S_ISCHR(mode)) return "characterSpecial";
    if (S_ISBLK(mode)) return "blockSpecial";
    if (S_ISSOCK(mode)) return "socket";
    return "unknown";
}

// DT_UNKNOWN and other codes fall back to fstatat on the name, relative to the open directory and
// without following links. The result is null when that fails.
const char* TypeOfListing(int descriptor, const dirent& entry) {
    switch (entry.d_type) {
        case DT_REG: return "file";
        case DT_DIR: return "directory";
        case DT_LNK: return "link";
        case DT_FIFO: return "fifo";
        case DT_CHR: return "characterSpecial";
        case DT_BLK: return "blockSpecial";
        case DT_SOCK: return "socket";
        default: break;
    }
    struct stat status;
    if (::fstatat(descriptor, entry.d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) return nullptr;
    return TypeOfMode(status.st_mode);
}

struct DirectoryCloser {
    void operator()(DIR* directory) const { ::closedir(directory); }
};

}  // namespace

bool ListDirectory(const char* nativePath, std::vector<DirectoryEntry>& entries) {
    const std::unique_ptr<DIR, DirectoryCloser> directory(::opendir(nativePath));
    if (!directory) return false;
    const int descriptor = ::dirfd(directory.get());
    for (;;) {
        // readdir returns null both at the end and on error, and only errno tells them apart.
        errno = 0;
        const dirent* entry = ::readdir(directory.get());
        if (entry == nullptr) return errno == 0;
        const char* name = entry->d_name;
        // Only "." and ".." are skipped; names such as ".a" or "..b" are kept.
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
        const char* type = TypeOfListing(descriptor, *entry);
        if (type == nullptr) continue;  // gone since the listing: as if it had not been there
        entries.push_back({name, type});
    }
}

// Any earlier file is closed first. O_CLOEXEC keeps the descriptor out of child processes, and
// interrupted opens are retried.
bool NativeFile::open(const char* nativePath) {
    close();
    int fd = -1;
    do {
        fd = ::open(nativePath, O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    handle_ = reinterpret_cast<ClientData>(static_cast<std::intptr_t>(fd));
    open_ = true;
    return true;
}

// A second call does nothing, so the destructor after an explicit close() is harmless.
void NativeFile::close() {
    if (!open_) return;
    ::close(Descriptor(handle_));
    open_ = false;
    handle_ = nullptr;
}

}  // namespace quenlet::stowage::platform
