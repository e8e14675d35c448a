/*
 * Keeps the recent-files list on disk. Load reads and filters the file. Add takes an advisory lock
 * beside the file, reloads the list under that lock, moves the new absolute path to the top
 * through WithOnTop and saves it. Each failure in Add is reported on standard error and answered
 * with a fresh Load, so the caller still gets a list. The injected clock times the wait for the
 * lock.
 */
#include "viewer/recent_files.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <iostream>

#include "platform/exception.h"
#include "platform/file_io.h"
#include "platform/string_list.h"
#include "viewer/viewer_user_folder.h"

namespace trevolan {
namespace {

// Poll interval for the lock: with LockWait at 2000 ms, that is about twenty tries before the
// update is skipped.
constexpr std::chrono::milliseconds kLockStep{100};

// The list holds six paths, none longer than the system takes: a line beyond that is no path,
// and a file beyond room for six of them (with blank lines besides) was not written here.
constexpr std::size_t kMaximumPathBytes = PATH_MAX;
constexpr std::size_t kMaximumFileBytes = 64 * 1024;

// An exclusive advisory lock on "recent.dat.lock", released when the object goes. The lock file
// stays: removing it would let two updates lock two different files.
class UpdateLock {
public:
    // O_CREAT makes the lock file on first use. If the open fails, fd_ stays negative and Held
    // reports false.
    UpdateLock(const std::string& path, MonotonicClock& clock, std::chrono::milliseconds wait)
        : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        if (fd_ < 0) return;
        const std::chrono::milliseconds start = clock.Now();
        while (!TryLock()) {
            // Only EWOULDBLOCK, meaning another holder, is retried. Any other error, or a wait
            // that has run out, closes the descriptor so that Held is false.
            if (errno != EWOULDBLOCK || clock.Now() - start >= wait) {
                Release();
                return;
            }
            clock.Sleep(kLockStep);
        }
    }
    ~UpdateLock() { Release(); }
    UpdateLock(const UpdateLock&) = delete;
    UpdateLock& operator=(const UpdateLock&) = delete;

    bool Held() const { return fd_ >= 0; }

private:
    // A signal that interrupts flock is retried rather than treated as a failure.
    bool TryLock() {
        int result;
        do {
            result = ::flock(fd_, LOCK_EX | LOCK_NB);
        } while (result != 0 && errno == EINTR);
        return result == 0;
    }
    void Release() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    int fd_;
};

// Falls back to the given path when it cannot be made absolute. lexically_normal folds "." and
// "..", so "/a/./b/../c" becomes "/a/c".
std::string Absolute(const std::string& path) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) return path;
    return absolute.lexically_normal().string();
}

void ReportSkipped(const std::string& reason) {
    std::cerr << "zuraruza: the recent-files list was not updated: " << reason << '\n';
}

}  // namespace

// An empty folder leaves fileName_ empty, and Load and Add test for that first.
RecentFiles::RecentFiles(std::string folder, MonotonicClock& clock)
    : folder_(std::move(folder)),
      fileName_(folder_.empty() ? std::string() : folder_ + "recent.dat"),
      clock_(clock) {}

std::vector<std::string> RecentFiles::Load() const {
    if (fileName_.empty() || !FileExists(fileName_)) return {};
    StringList lines;
    try {
        lines.SetText(ReadTextFile(fileName_, kMaximumFileBytes));
    } catch (const Exception& failure) {
        std::cerr << "zuraruza: the recent-files list could not be read: " << failure.Message()
                  << '\n';
        return {};
    }
    std::vector<std::string> paths;
    for (const std::string& line : lines.Lines()) {
        // Blank and overlong lines are skipped without counting, and reading stops at MaximumCount
        // entries.
        if (line.empty() || line.size() > kMaximumPathBytes) continue;
        paths.push_back(line);
        if (paths.size() == MaximumCount) break;
    }
    return paths;
}

std::vector<std::string> RecentFiles::Add(const std::string& path) {
    if (fileName_.empty()) return {};
    try {
        CreateViewerUserFolder(folder_);
    } catch (const Exception& failure) {
        ReportSkipped(failure.Message());
        return Load();
    }
    // The lock covers the whole read, change and save, so two concurrent Adds cannot each save a
    // list that lacks the other's path.
    UpdateLock lock(fileName_ + ".lock", clock_, LockWait);
    if (!lock.Held()) {
        ReportSkipped(fileName_ + " is in use by another program");
        return Load();
    }
    std::vector<std::string> paths = WithOnTop(Load(), Absolute(path));
    StringList lines;
    for (const std::string& line : paths) lines.Add(line);
    try {
        lines.SaveToFile(fileName_);
    } catch (const Exception& failure) {
        ReportSkipped(failure.Message());
        // After a failed save, this returns whatever the file on disk still holds.
        return Load();
    }
    return paths;
}

std::vector<std::string> RecentFiles::WithOnTop(std::vector<std::string> paths,
                                                const std::string& path) {
    // Moves an equal entry instead of duplicating it: ["a","b","c"] plus "b" gives ["b","a","c"].
    // With six entries, a new path pushes the last one out.
    if (auto found = std::find(paths.begin(), paths.end(), path); found != paths.end()) {
        paths.erase(found);
    }
    paths.insert(paths.begin(), path);
    if (paths.size() > MaximumCount) paths.resize(MaximumCount);
    return paths;
}

}  // namespace trevolan
