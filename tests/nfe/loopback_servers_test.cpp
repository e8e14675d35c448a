#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "fixtures/loopback_listener.h"

namespace trevolan::testing {
namespace {

// The servers of the web-service tests write to clients that may already have given up; such a
// write must fail on the server's thread, not end the test program with SIGPIPE.
TEST(LoopbackServerThreadTest, AWriteToAClientThatLeftFailsWithABrokenPipe) {
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    ::close(ends[1]);
    int error = 0;
    StartServerThread([&] {
        if (::write(ends[0], "x", 1) < 0) error = errno;
    }).join();
    ::close(ends[0]);
    EXPECT_EQ(error, EPIPE);
}

}  // namespace
}  // namespace trevolan::testing
