#include "foundation/exceptions/exception_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <optional>

#include "foundation/exceptions/exceptions.h"
#include "platform/file_io.h"
#include "platform/format.h"
#include "platform/program_folder.h"
#include "platform/special_folders.h"
#include "platform/write_path.h"

namespace trevolan {
namespace {

constexpr const char* kLogName = "nfe_exception.log";

std::recursive_mutex& LogMutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

// The log's file in "trevolan/" under a state folder, when that folder is the process's own and
// closed to everyone outside its group (made 0700 when missing): in a folder everyone may write
// to, anyone could lay a link or a file of theirs at the log's name beforehand. Its group may
// write to it, since earlier versions made it with the umask's mode (0775 under a umask of 002
// with a group of the user's own); what the group lays at the log's name is refused once the
// log is opened (OwnLogFile).
std::optional<WritePath> PrivateLogFile(const std::string& stateFolder) {
    const std::string folder = stateFolder + "/trevolan";
    try {
        WritePath::MakeFolder(folder, 0700, MissingParents::Make);
        WritePath file = WritePath::Resolve(folder + "/" + kLogName, LinkAtName::Refuse);
        const struct stat& info = file.FolderInfo();
        if (info.st_uid != ::geteuid() || (info.st_mode & S_IWOTH) != 0) return std::nullopt;
        return file;
    } catch (const Exception&) {
        return std::nullopt;
    }
}

// Whether the log file opened in a state folder is the user's own regular file under that one
// name: a file another member of the folder's group laid there, or a second name of another
// file of the user's, is not written to.
bool OwnLogFile(int file) {
    struct stat info {};
    return ::fstat(file, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
           info.st_nlink == 1;
}

// Where the next exception line goes, and the mode its file gets when the line makes it.
struct LogPlace {
    std::optional<WritePath> file;
    mode_t newFileMode;
    std::string fileName;  // the file, or the last place tried when none passes
    bool ownFileOnly;      // in a state folder: only the user's own file of one name is written
};

LogPlace FindLogPlace() {
    const std::string programFolder = ProgramFolder();
    LogPlace place{std::nullopt, 0644, programFolder + kLogName, false};
    if (::access(programFolder.c_str(), W_OK) == 0) {
        try {
            place.file = WritePath::Resolve(place.fileName);
            return place;
        } catch (const Exception&) {
            // Another user's link or file at the name: the state folders come next.
        }
    }
    const std::string home = HomeFolder();
    for (const std::string& stateFolder : {AbsoluteEnvironmentFolder("XDG_STATE_HOME"),
                                           home.empty() ? home : home + "/.local/state"}) {
        if (stateFolder.empty()) continue;
        place = {PrivateLogFile(stateFolder), 0600, stateFolder + "/trevolan/" + kLogName, true};
        if (place.file) return place;
    }
    return place;
}

// Appends the record in one write. A record that cannot be written whole leaves nothing behind
// (a full disk, a file size limit): a file made for it is removed, and a file it was appended
// to is cut back to where it began, so readers of the log folder never find a truncated record.
bool AppendRecord(OpenedForAppend opened, const std::string& line) {
    const std::string record = line + "\r\n";
    const int fd = opened.file.Get();
    std::size_t offset = 0;
    while (offset < record.size()) {
        const ssize_t count = ::write(fd, record.data() + offset, record.size() - offset);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        offset += static_cast<std::size_t>(count);
    }
    bool written = offset == record.size();
    if (!written && !opened.created && offset > 0) {
        // Appending left the file offset at the end of what this record got in.
        const off_t end = ::lseek(fd, 0, SEEK_CUR);
        if (end >= static_cast<off_t>(offset)) {
            [[maybe_unused]] const int ignored = ::ftruncate(fd, end - static_cast<off_t>(offset));
        }
    }
    if (opened.file.Close() != 0) written = false;
    if (!written && opened.created)
        ::unlinkat(opened.place.Folder(), opened.place.Name().c_str(), 0);
    return written;
}

// Opens and appends; false when the file is refused or cannot be written.
bool TryAppend(WritePath file, mode_t newFileMode, const std::string& line,
               bool ownFileOnly = false) {
    try {
        OpenedForAppend opened = OpenForAppend(std::move(file), newFileMode);
        if (ownFileOnly && !OwnLogFile(opened.file.Get())) return false;
        return AppendRecord(std::move(opened), line);
    } catch (const Exception&) {
        return false;
    }
}

[[noreturn]] void CannotWriteLog(const std::string& fileName) {
    throw EvlxLogException::CreateFmt("Não foi possível gravar o log no arquivo %s.", {fileName});
}

}  // namespace

std::string ExceptionLogFileName() {
    std::lock_guard lock(LogMutex());
    return FindLogPlace().fileName;
}

std::string AppendExceptionLogLine(const std::string& line) {
    std::lock_guard lock(LogMutex());
    LogPlace place = FindLogPlace();
    if (!place.file ||
        !TryAppend(std::move(*place.file), place.newFileMode, line, place.ownFileOnly))
        CannotWriteLog(place.fileName);
    return place.fileName;
}

void AppendLogLine(const std::string& line, const std::string& fileName) {
    std::lock_guard lock(LogMutex());
    try {
        if (TryAppend(WritePath::Resolve(fileName), 0644, line)) return;
    } catch (const Exception&) {
    }
    CannotWriteLog(fileName);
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
                  local.tm_mon + 1, local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(milliseconds));
    return buffer;
}

}  // namespace trevolan
