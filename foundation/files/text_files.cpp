#include "foundation/files/text_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "foundation/exceptions/exceptions.h"
#include "foundation/files/reconnecting_string_list.h"
#include "foundation/text/string_stream.h"

namespace trevolan {
namespace {

constexpr std::chrono::milliseconds kInUseWait{30000};
constexpr std::chrono::milliseconds kInUseStep{100};

// A file that stays locked is most likely held by a program that hangs; waiting for ever would
// hang this program too.
void WaitWhileInUse(const std::string& fileName, MonotonicClock& clock) {
    const std::chrono::milliseconds start = clock.Now();
    while (IsFileInUse(fileName)) {
        if (clock.Now() - start >= kInUseWait)
            throw EvlxException::CreateFmt("O arquivo %s está em uso por outro processo.",
                                           {fileName});
        clock.Sleep(kInUseStep);
    }
}

}  // namespace

bool IsFileInUse(const std::string& fileName) {
    // Read access is enough to test the lock, so a file that may only be read is not "in use".
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    int result;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    const bool locked = result != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return locked;
}

std::string LoadTextFromFile(const std::string& fileName) {
    return LoadTextFromFile(fileName, SystemMonotonicClock());
}

std::string LoadTextFromFile(const std::string& fileName, MonotonicClock& clock) {
    WaitWhileInUse(fileName, clock);
    TvlxStringStream stream;
    stream.LoadFromFile(fileName);
    return stream.DataString();
}

void SaveTextToFile(const std::string& text, const std::string& fileName) {
    SaveTextToFile(text, fileName, SystemMonotonicClock());
}

void SaveTextToFile(const std::string& text, const std::string& fileName, MonotonicClock& clock) {
    WaitWhileInUse(fileName, clock);
    TvlxStringList lines;
    lines.SetText(text);
    lines.SaveToFile(fileName);
}

}  // namespace trevolan
