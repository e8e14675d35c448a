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

bool TryAppend(const std::string& line, const std::string& fileName) {
    std::lock_guard lock(LogMutex());
    int fd = ::open(fileName.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const std::string record = line + "\r\n";
    bool written = true;
    std::size_t offset = 0;
    while (offset < record.size()) {
        ssize_t count = ::write(fd, record.data() + offset, record.size() - offset);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) {
            written = false;
            break;
        }
        offset += static_cast<std::size_t>(count);
    }
    return ::close(fd) == 0 && written;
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
