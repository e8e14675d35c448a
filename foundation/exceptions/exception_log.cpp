#include "foundation/exceptions/exception_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <mutex>

#include "foundation/exceptions/exceptions.h"
#include "platform/format.h"
#include "platform/program_folder.h"

namespace trevolan {
namespace {

constexpr const char* kLogName = "nfe_exception.log";

std::recursive_mutex& LogMutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

std::string StateFolder() {
    const char* stateHome = std::getenv("XDG_STATE_HOME");
    if (stateHome && *stateHome) return std::string(stateHome) + "/trevolan/";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + "/.local/state/trevolan/";
}

// Opens the file for appending; created tells whether this call made it.
int OpenForAppend(const std::string& fileName, bool& created) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        int fd = ::open(fileName.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        created = fd >= 0;
        if (fd >= 0 || errno != EEXIST) return fd;
        // Removed again between the two opens: the next attempt creates it.
        fd = ::open(fileName.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (fd >= 0 || errno != ENOENT) return fd;
    }
    return -1;
}

// A record that cannot be written whole leaves nothing behind (a full disk, a file size limit):
// a file made for it is removed, and a file it was appended to is cut back to where it began,
// so readers of the log folder never find a truncated record.
bool TryAppend(const std::string& line, const std::string& fileName) {
    std::lock_guard lock(LogMutex());
    bool created = false;
    const int fd = OpenForAppend(fileName, created);
    if (fd < 0) return false;
    const std::string record = line + "\r\n";
    std::size_t offset = 0;
    while (offset < record.size()) {
        const ssize_t count = ::write(fd, record.data() + offset, record.size() - offset);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        offset += static_cast<std::size_t>(count);
    }
    bool written = offset == record.size();
    if (!written && !created && offset > 0) {
        // Appending left the file offset at the end of what this record got in.
        const off_t end = ::lseek(fd, 0, SEEK_CUR);
        if (end >= static_cast<off_t>(offset)) {
            [[maybe_unused]] const int ignored = ::ftruncate(fd, end - static_cast<off_t>(offset));
        }
    }
    if (::close(fd) != 0) written = false;
    if (!written && created) ::unlink(fileName.c_str());
    return written;
}

}  // namespace

std::string ExceptionLogFileName() {
    const std::string programFolder = ProgramFolder();
    if (::access(programFolder.c_str(), W_OK) == 0) return programFolder + kLogName;
    const std::string stateFolder = StateFolder();
    std::error_code ignored;
    std::filesystem::create_directories(stateFolder, ignored);
    return stateFolder + kLogName;
}

void AppendLogLine(const std::string& line, const std::string& fileName) {
    if (!TryAppend(line, fileName))
        throw EvlxLogException::CreateFmt("Não foi possível gravar o log no arquivo %s.",
                                          {fileName});
}

std::string LogTimestamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%02d/%02d/%04d %02d:%02d:%02d:%03d", local.tm_mday,
                  local.tm_mon + 1, local.tm_year + 1900, local.tm_hour, local.tm_min,
                  local.tm_sec, static_cast<int>(milliseconds));
    return buffer;
}

}  // namespace trevolan
