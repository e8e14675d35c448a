#include "platform/file_io.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <new>

#include "platform/exception.h"
#include "platform/file_errors_p.h"
#include "platform/text.h"

namespace trevolan {
namespace {

// The process umask, read without changing it (umask() itself would race with other threads).
mode_t CurrentUmask() {
    if (FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 022;
        while (std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "Umask: %o", &mask) == 1) break;
        std::fclose(status);
        return static_cast<mode_t>(mask);
    }
    return 022;
}

[[noreturn]] void TooLarge(const std::string& path, std::size_t maxBytes) {
    throw Exception("Não foi possível abrir o arquivo \"" + path + "\". Ele tem mais de " +
                    std::to_string(maxBytes) + " bytes.");
}

[[noreturn]] void NoMemoryToRead(const std::string& path) {
    throw Exception("Não foi possível abrir o arquivo \"" + path +
                    "\". Não há memória suficiente para lê-lo.");
}

// Appends what the descriptor still holds, stopping once more than limit bytes are in.
void ReadAll(int fd, const std::string& path, std::size_t limit, std::string& bytes) {
    char buffer[65536];
    while (bytes.size() <= limit) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR) continue;
            CannotOpen(path, errno);
        }
        if (count == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
}

// The bytes of a file just opened (a failed open raises its reason): only a regular file of at
// most maxBytes is read, so neither a device nor a file grown huge can exhaust the memory.
std::string ReadOpened(Descriptor file, const std::string& path, std::size_t maxBytes) {
    if (file.Get() < 0) CannotOpen(path, errno);
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0) CannotOpen(path, errno);
    if (!S_ISREG(info.st_mode)) NotARegularFile("abrir", path, info.st_mode);
    if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) TooLarge(path, maxBytes);
    std::string bytes;
    try {
        bytes.reserve(static_cast<std::size_t>(info.st_size));
        // The file may have grown since it was measured.
        ReadAll(file.Get(), path, maxBytes, bytes);
    } catch (const std::bad_alloc&) {
        NoMemoryToRead(path);
    }
    if (bytes.size() > maxBytes) TooLarge(path, maxBytes);
    return bytes;
}

// The bytes as UTF-8 text (DecodeTextBytes), a shortage of memory raised in our words.
std::string Decoded(const std::string& bytes, const std::string& path) {
    try {
        return DecodeTextBytes(bytes);
    } catch (const std::bad_alloc&) {
        NoMemoryToRead(path);
    }
}

// A replaced file keeps its owner and group where the process may set them (changing the
// owner needs privilege; the group may be any group the process is in), else the group alone.
void KeepOwner(int fd, const struct stat& existing) {
    if (existing.st_uid == ::geteuid() && existing.st_gid == ::getegid()) return;
    if (::fchown(fd, existing.st_uid, existing.st_gid) != 0) {
        [[maybe_unused]] const int ignored = ::fchown(fd, static_cast<uid_t>(-1), existing.st_gid);
    }
}

// A temporary file of its own in the folder held, under a short random name, so the final
// name may be as long as the file system allows. Its name goes into name.
Descriptor CreateTemporary(const WritePath& target, std::string& name) {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char random[6];
        if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random))
            CannotCreate(target.Path(), errno);
        name = ".trevolan-";
        for (const unsigned char byte : random) name += kLetters[byte % (sizeof kLetters - 1)];
        const int fd =
            ::openat(target.Folder(), name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
        if (fd >= 0) return Descriptor(fd);
        if (errno != EEXIST) CannotCreate(target.Path(), errno);
    }
    CannotCreate(target.Path(), EEXIST);
}

}  // namespace

std::string ReadFileBytes(const std::string& path, std::size_t maxBytes) {
    // Opened without blocking: opening a FIFO would otherwise wait for a writer forever.
    return ReadOpened(
        Descriptor(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)), path,
        maxBytes);
}

std::string ReadFileBytes(const WritePath& place, std::size_t maxBytes) {
    if (!place.Existing()) return {};
    // The name, not a link laid there since the resolution, and only a file that still passes
    // its rules.
    Descriptor file(::openat(place.Folder(), place.Name().c_str(),
                             O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
    if (file.Get() >= 0) {
        struct stat info {};
        if (::fstat(file.Get(), &info) == 0 && S_ISREG(info.st_mode)) place.CheckMayWriteOver(info);
    }
    return ReadOpened(std::move(file), place.Path(), maxBytes);
}

std::string ReadTextFile(const std::string& path, std::size_t maxBytes) {
    return Decoded(ReadFileBytes(path, maxBytes), path);
}

std::string ReadTextFile(const WritePath& place, std::size_t maxBytes) {
    return Decoded(ReadFileBytes(place, maxBytes), place.Path());
}

void WriteFileAtomically(const std::string& path, std::string_view bytes, FileMode mode,
                         FileFlush flush) {
    WriteFileAtomically(WritePath::Resolve(path), bytes, mode, flush);
}

void WriteFileAtomically(const WritePath& target, std::string_view bytes, FileMode mode,
                         FileFlush flush) {
    const std::string& path = target.Path();
    const std::optional<struct stat>& existing = target.Existing();
    const mode_t permissions = mode == FileMode::OwnerOnly ? 0600
                               : existing                  ? existing->st_mode & 07777
                                                           : 0666 & ~CurrentUmask();
    std::string temporary;
    Descriptor file = CreateTemporary(target, temporary);
    const auto fail = [&](int error) {
        ::unlinkat(target.Folder(), temporary.c_str(), 0);
        CannotCreate(path, error);
    };
    // The owner first: changing it clears the set-id bits that the mode then puts back.
    if (existing) KeepOwner(file.Get(), *existing);
    if (::fchmod(file.Get(), permissions) != 0) fail(errno);
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(file.Get(), bytes.data() + written, bytes.size() - written);
        if (count < 0) {
            if (errno == EINTR) continue;
            fail(errno);
        }
        written += static_cast<std::size_t>(count);
    }
    if (flush == FileFlush::ToDisk && ::fsync(file.Get()) != 0) fail(errno);
    if (file.Close() != 0) fail(errno);
    if (::renameat(target.Folder(), temporary.c_str(), target.Folder(), target.Name().c_str()) != 0)
        fail(errno);
    if (flush == FileFlush::ToDisk) target.SyncFolder();
}

OpenedForAppend OpenForAppend(WritePath place, mode_t newFileMode) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Without blocking: a FIFO laid at the name with no reader fails at once (ENXIO)
        // instead of waiting for one.
        const int flags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        Descriptor file(
            ::openat(place.Folder(), place.Name().c_str(), flags | O_CREAT | O_EXCL, newFileMode));
        if (file.Get() >= 0) return {std::move(place), std::move(file), true};
        if (errno != EEXIST) CannotCreate(place.Path(), errno);
        file = Descriptor(::openat(place.Folder(), place.Name().c_str(), flags));
        if (file.Get() >= 0) {
            // Whatever is there now passes the rules that the resolution applied.
            struct stat info {};
            if (::fstat(file.Get(), &info) != 0) CannotCreate(place.Path(), errno);
            if (!S_ISREG(info.st_mode)) NotARegularFile("criar", place.Path(), info.st_mode);
            place.CheckMayWriteOver(info);
            return {std::move(place), std::move(file), false};
        }
        // Removed again between the two opens: the next attempt creates it.
        if (errno != ENOENT) CannotCreate(place.Path(), errno);
    }
    CannotCreate(place.Path(), ENOENT);
}

bool FileExists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

PathKind ExaminePathForReading(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return PathKind::Missing;
        CannotOpen(path, errno);
    }
    if (S_ISREG(info.st_mode)) return PathKind::RegularFile;
    if (S_ISDIR(info.st_mode)) return PathKind::Folder;
    NotARegularFile("abrir", path, info.st_mode);
}

bool DirectoryExists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string FileStamp(const std::string& path) { return FileVersionOf(path).stamp; }

FileVersion FileVersionOf(const std::string& path) {
    // Longer than the coarsest time step of the file systems in use (two seconds on FAT).
    constexpr long long kSettledAfterSeconds = 3;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return {};
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const std::string stamp =
        std::to_string(info.st_dev) + ':' + std::to_string(info.st_ino) + ':' +
        std::to_string(info.st_size) + ':' + std::to_string(info.st_mtim.tv_sec) + '.' +
        std::to_string(info.st_mtim.tv_nsec) + ':' + std::to_string(info.st_ctim.tv_sec) + '.' +
        std::to_string(info.st_ctim.tv_nsec);
    return {stamp, info.st_ctim.tv_sec + kSettledAfterSeconds < now.tv_sec};
}

}  // namespace trevolan
