#include "foundation/exceptions/exceptions.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

#include "foundation/exceptions/exception_log.h"
#include "platform/convert.h"

namespace trevolan {

EvlxException::EvlxException(Origin origin, std::string message)
    : Exception(std::move(message)), className_(origin.className) {
    if (origin.logs) WriteLogLine(false);
}

EvlxException::EvlxException(Origin origin, std::string_view pattern,
                             std::initializer_list<FormatArg> args)
    : Exception(Format(pattern, args)), className_(origin.className) {
    if (origin.logs) WriteLogLine(true);
}

// A log that cannot be written never replaces the failure being reported: the exception keeps
// its class and message, and the log problem is told once on standard error.
void EvlxException::WriteLogLine(bool formatted) {
    const std::string separator = formatted ? " - " : " -  ";
    const std::string line = "[" + LogTimestamp() + "] " +
                             IntToStr(static_cast<long>(::syscall(SYS_gettid))) + separator +
                             className_ + " : " + Message();
    try {
        logFile_ = AppendExceptionLogLine(line);
    } catch (const EvlxLogException& failure) {
        logFile_ = ExceptionLogFileName();
        static std::atomic<bool> reported{false};
        if (!reported.exchange(true)) std::fprintf(stderr, "%s\n", failure.Message().c_str());
    }
}

}  // namespace trevolan
