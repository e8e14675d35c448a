/*
 * Tests that FileStamp tells a replaced file from the old one even when its size and modification
 * time are put back, and that FileVersionOf gives a stamp and says whether the file is settled.
 * ChangeTimeNanoseconds reads the inode change time. WaitForTheClockToPass makes sure the
 * replacement falls on a later tick of that clock, so the test never rests on two changes sharing
 * one tick.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "fixtures/test_support.h"
#include "platform/file_io.h"

namespace trevolan {
namespace {

long long ChangeTimeNanoseconds(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    // Joins seconds and nanoseconds into one count, so 2 s and 5 ns give 2000000005 and a later
    // change always compares greater.
    return info.st_ctim.tv_sec * 1000000000LL + info.st_ctim.tv_nsec;
}

// File times advance in steps of the kernel's clock; waits until a change made now gets a later
// time than the last change of path.
void WaitForTheClockToPass(const testing::TemporaryFolder& folder, const std::string& path) {
    const long long changed = ChangeTimeNanoseconds(path);
    // Up to 5000 tries of at least 1 ms each, about five seconds, before the test fails.
    for (int attempt = 0; attempt < 5000; ++attempt) {
        // The scratch file "tick" is rewritten on each try, so its change time is the clock now.
        if (ChangeTimeNanoseconds(folder.Write("tick", "")) > changed) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    FAIL() << "the file system's clock did not move";
}

TEST(FileStampTest, AReplacementWithTheOldSizeAndTimeGetsANewStamp) {
    using testing::TimeKeepingCopy;
    for (TimeKeepingCopy how : {TimeKeepingCopy::InPlace, TimeKeepingCopy::ByRename}) {
        SCOPED_TRACE(how == TimeKeepingCopy::InPlace ? "cp -p" : "rsync -t");
        testing::TemporaryFolder folder;
        const std::string path = folder.Write("dic.xml", "first");
        const auto time = std::filesystem::last_write_time(path);
        const std::string before = FileStamp(path);
        EXPECT_EQ(FileStamp(path), before) << "an untouched file keeps its stamp";

        WaitForTheClockToPass(folder, path);
        ASSERT_TRUE(testing::PutKeepingTheTime(path, "other", how));
        ASSERT_EQ(testing::ReadFile(path), "other");
        // The modification time equals the one before, so the stamp has to differ through
        // something else.
        ASSERT_EQ(std::filesystem::last_write_time(path), time);
        EXPECT_NE(FileStamp(path), before);
    }
}

TEST(FileStampTest, OnlyAFileChangedLongAgoHasASettledStamp) {
    testing::TemporaryFolder folder;
    const FileVersion fresh = FileVersionOf(folder.Write("new", "x"));
    EXPECT_NE(fresh.stamp, "");
    EXPECT_FALSE(fresh.settled);
    // Installed with the system, long before any test runs.
    EXPECT_TRUE(FileVersionOf("/usr/bin/env").settled);
    // A missing file gives an empty stamp and is not settled.
    const FileVersion missing = FileVersionOf(folder.Path() + "missing");
    EXPECT_EQ(missing.stamp, "");
    EXPECT_FALSE(missing.settled);
}

}  // namespace
}  // namespace trevolan
