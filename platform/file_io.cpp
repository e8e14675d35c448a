#include "platform/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/exception.h"
#include "platform/text.h"

namespace trevolan {
namespace {

std::string Reason(int error) { return std::system_category().message(error); }

// Our own words are Portuguese; the system's reason after them stays as the system gives it.
[[noreturn]] void CannotOpen(const std::string& path, int error) {
    throw Exception("Não foi possível abrir o arquivo \"" + path + "\". " + Reason(error));
}

[[noreturn]] void CannotCreate(const std::string& path, int error) {
    throw Exception("Não foi possível criar o arquivo \"" + path + "\". " + Reason(error));
}

// Closes the descriptor when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }
    // Closes now and reports close's own error, which can be the first sign of a failed write.
    int Close() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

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

// What a path that is no regular file is, for the message that refuses it.
std::string KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "uma pasta";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "um dispositivo";
    if (S_ISFIFO(mode)) return "um FIFO";
    if (S_ISSOCK(mode)) return "um socket";
    return "uma entrada de tipo desconhecido";
}

// action is the verb of the refused step: "abrir" or "criar".
[[noreturn]] void NotARegularFile(const std::string& action, const std::string& path, mode_t mode) {
    throw Exception("Não foi possível " + action + " o arquivo \"" + path + "\". O caminho é " +
                    KindOf(mode) + ", não um arquivo comum.");
}

[[noreturn]] void TooLarge(const std::string& path, std::size_t maxBytes) {
    throw Exception("Não foi possível abrir o arquivo \"" + path + "\". Ele tem mais de " +
                    std::to_string(maxBytes) + " bytes.");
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

// The kernel's rule for links in shared folders (fs.protected_symlinks): in a sticky folder that
// others may write to, such as /tmp, a link is followed only when it is the caller's or the
// folder owner's, so nobody can steer another user's write with a link planted there.
bool MayFollow(const std::filesystem::path& link, const struct stat& linkInfo) {
    if (linkInfo.st_uid == ::geteuid()) return true;
    const std::filesystem::path parent = link.parent_path();
    struct stat folder {};
    if (::stat(parent.empty() ? "." : parent.c_str(), &folder) != 0) return false;
    const bool shared = (folder.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
    return !shared || folder.st_uid == linkInfo.st_uid;
}

[[noreturn]] void LinkNotFollowed(const std::string& path, const std::filesystem::path& link) {
    throw Exception("Não foi possível criar o arquivo \"" + path + "\". O link simbólico \"" +
                    link.string() +
                    "\" pertence a outro usuário, numa pasta em que todos podem gravar, e não é "
                    "seguido.");
}

// Where a write to path lands: the end of its chain of symbolic links, so the links stay. The
// links are resolved here, out of the kernel's sight, so each one passes the kernel's rule here,
// whatever the system's setting.
std::string FollowLinks(const std::string& path) {
    std::filesystem::path current(path);
    for (int depth = 0; depth < 40; ++depth) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current.string();
        if (!MayFollow(current, info)) LinkNotFollowed(path, current);
        std::error_code error;
        const std::filesystem::path next = std::filesystem::read_symlink(current, error);
        if (error) CannotCreate(path, error.value());
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    CannotCreate(path, ELOOP);
}

// A replaced file keeps its owner and group where the process may set them (changing the
// owner needs privilege; the group may be any group the process is in), else the group alone.
void KeepOwner(int fd, const struct stat& existing) {
    if (existing.st_uid == ::geteuid() && existing.st_gid == ::getegid()) return;
    if (::fchown(fd, existing.st_uid, existing.st_gid) != 0) {
        [[maybe_unused]] const int ignored = ::fchown(fd, static_cast<uid_t>(-1), existing.st_gid);
    }
}

void SyncFolder(const std::string& path) {
    const std::string folder = std::filesystem::path(path).parent_path().string();
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

std::string ReadFileBytes(const std::string& path) {
    Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0) CannotOpen(path, errno);
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0) CannotOpen(path, errno);
    if (S_ISDIR(info.st_mode)) CannotOpen(path, EISDIR);
    std::string bytes;
    if (S_ISREG(info.st_mode)) bytes.reserve(static_cast<std::size_t>(info.st_size));
    ReadAll(file.Get(), path, bytes.max_size(), bytes);
    return bytes;
}

std::string ReadRegularFileBytes(const std::string& path, std::size_t maxBytes) {
    // Opened without blocking: opening a FIFO would otherwise wait for a writer forever.
    Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.Get() < 0) CannotOpen(path, errno);
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0) CannotOpen(path, errno);
    if (!S_ISREG(info.st_mode)) NotARegularFile("abrir", path, info.st_mode);
    if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) TooLarge(path, maxBytes);
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    // The file may have grown since it was measured.
    ReadAll(file.Get(), path, maxBytes, bytes);
    if (bytes.size() > maxBytes) TooLarge(path, maxBytes);
    return bytes;
}

std::string ReadTextFile(const std::string& path) { return DecodeTextBytes(ReadFileBytes(path)); }

void WriteFileAtomically(const std::string& path, std::string_view bytes, FileMode mode,
                         FileFlush flush) {
    const std::string target = FollowLinks(path);
    struct stat existing {};
    const bool replacing = ::lstat(target.c_str(), &existing) == 0;
    if (replacing && !S_ISREG(existing.st_mode)) {
        NotARegularFile("criar", path, existing.st_mode);
    }
    const mode_t permissions = mode == FileMode::OwnerOnly ? 0600
                               : replacing                 ? existing.st_mode & 07777
                                                           : 0666 & ~CurrentUmask();
    std::string temporary = target + ".tmp-XXXXXX";
    Descriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (file.Get() < 0) CannotCreate(path, errno);
    const auto fail = [&](int error) {
        ::unlink(temporary.c_str());
        CannotCreate(path, error);
    };
    // The owner first: changing it clears the set-id bits that the mode then puts back.
    if (replacing) KeepOwner(file.Get(), existing);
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
    if (::rename(temporary.c_str(), target.c_str()) != 0) fail(errno);
    if (flush == FileFlush::ToDisk) SyncFolder(target);
}

bool FileExists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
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
