/*
 * Tests the list of recently opened notes kept in a file in the user folder. The pure ordering
 * rule WithOnTop is checked first, then loading and adding through the file, which is written with
 * CRLF line ends, read with any line ending and capped at six paths. Reading is bounded, so an
 * oversized file or a pipe loads as an empty list. Updates take a lock file and give up after a
 * fixed wait measured on the fake clock, and an empty user folder turns the list off.
 */
#include "viewer/recent_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fixtures/test_support.h"
#include "foundation/fake_clock.h"

namespace trevolan {
namespace {

using testing::FakeClock;
using testing::ReadFile;
using testing::TemporaryFolder;
using Paths = std::vector<std::string>;

// Each case gives the list before, the path added and the list expected; the added path goes to
// the front, any earlier copy of it is removed, and the list is cut to six.
TEST(RecentFilesOrder, PutsTheFileOnTopAndKeepsSix) {
    const Paths six = {"/n/1.xml", "/n/2.xml", "/n/3.xml", "/n/4.xml", "/n/5.xml", "/n/6.xml"};
    const struct {
        const char* what;
        Paths before;
        std::string path;
        Paths after;
    } cases[] = {
        {"first file", {}, "/n/a.xml", {"/n/a.xml"}},
        {"a new file goes first", {"/n/a.xml"}, "/n/b.xml", {"/n/b.xml", "/n/a.xml"}},
        {"the seventh drops the oldest",
         six,
         "/n/7.xml",
         {"/n/7.xml", "/n/1.xml", "/n/2.xml", "/n/3.xml", "/n/4.xml", "/n/5.xml"}},
        {"the third of six moves up",
         six,
         "/n/3.xml",
         {"/n/3.xml", "/n/1.xml", "/n/2.xml", "/n/4.xml", "/n/5.xml", "/n/6.xml"}},
        {"the first stays first", {"/n/a.xml", "/n/b.xml"}, "/n/a.xml", {"/n/a.xml", "/n/b.xml"}},
        // Two names that differ in case are two files here.
        {"case counts", {"/n/Nota.xml"}, "/n/nota.xml", {"/n/nota.xml", "/n/Nota.xml"}},
        {"a long hand-edited list is cut",
         {"/n/1", "/n/2", "/n/3", "/n/4", "/n/5", "/n/6", "/n/7", "/n/8", "/n/9", "/n/10"},
         "/n/x",
         {"/n/x", "/n/1", "/n/2", "/n/3", "/n/4", "/n/5"}},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(RecentFiles::WithOnTop(test.before, test.path), test.after) << test.what;
    }
}

// Each test gets a fresh temporary folder whose user folder does not exist yet, and a fake clock
// through which the lock wait is measured and steered.
class RecentFilesTest : public ::testing::Test {
protected:
    TemporaryFolder folder_;
    std::string userFolder_ = folder_.Path() + "Korvalis/Ruvadidaru de Danfe/";
    FakeClock clock_;
    RecentFiles recent_{userFolder_, clock_};
};

TEST_F(RecentFilesTest, MissingFileIsAnEmptyListAndTheFirstAddCreatesFolderAndFile) {
    EXPECT_TRUE(recent_.Load().empty());
    EXPECT_FALSE(std::filesystem::exists(userFolder_));

    // The path with a non-ASCII letter and an ampersand is stored byte for byte as UTF-8, as the
    // file check below shows.
    EXPECT_EQ(recent_.Add("/notas/São Paulo & Cia.xml"), Paths{"/notas/São Paulo & Cia.xml"});
    EXPECT_EQ(recent_.Add("/notas/b.xml"), (Paths{"/notas/b.xml", "/notas/São Paulo & Cia.xml"}));

    EXPECT_EQ(recent_.FileName(), userFolder_ + "recent.dat");
    EXPECT_EQ(ReadFile(recent_.FileName()),
              "/notas/b.xml\r\n/notas/S\xC3\xA3o Paulo & Cia.xml\r\n");
}

TEST_F(RecentFilesTest, ReadsAnyLineBreakSkipsBlankLinesAndCapsAHandEditedList) {
    std::filesystem::create_directories(userFolder_);
    std::string text = "/n/1\n\n/n/2\r/n/3\r\n\r\n";
    for (int line = 4; line <= 10; ++line) text += "/n/" + std::to_string(line) + "\n";
    std::ofstream(recent_.FileName(), std::ios::binary) << text;
    EXPECT_EQ(recent_.Load(), (Paths{"/n/1", "/n/2", "/n/3", "/n/4", "/n/5", "/n/6"}));
    // Adding rewrites the file, so afterwards it holds exactly six paths.
    EXPECT_EQ(recent_.Add("/n/x"), (Paths{"/n/x", "/n/1", "/n/2", "/n/3", "/n/4", "/n/5"}));
    EXPECT_EQ(recent_.Load().size(), RecentFiles::MaximumCount);
}

TEST_F(RecentFilesTest, ReadsNoMoreThanSixPathsNeed) {
    std::filesystem::create_directories(userFolder_);
    // A line of PATH_MAX characters is the longest still taken as a path; one character more makes
    // the line skipped rather than cut.
    const std::string longest(PATH_MAX, 'x');
    const struct {
        const char* what;
        std::string text;
        Paths loaded;
    } cases[] = {
        {"a path of the longest length", "/n/1\r\n" + longest + "\r\n", {"/n/1", longest}},
        {"a longer line is no path", "/n/1\r\n" + longest + "y\r\n/n/2\r\n", {"/n/1", "/n/2"}},
        {"a file far beyond six paths", "/n/1\r\n" + std::string(1 << 20, '\n'), {}},
    };
    for (const auto& test : cases) {
        // The list is rewritten at the start of each case, so no case sees what the previous Add
        // left behind.
        std::ofstream(recent_.FileName(), std::ios::binary | std::ios::trunc) << test.text;
        EXPECT_EQ(recent_.Load(), test.loaded) << test.what;
        // The next update writes the list afresh.
        EXPECT_EQ(recent_.Add("/n/a").front(), "/n/a") << test.what;
        EXPECT_LE(recent_.Load().size(), RecentFiles::MaximumCount) << test.what;
    }
    // Something other than a file is not waited on.
    std::filesystem::remove(recent_.FileName());
    // A named pipe stands in the list's place; opening it for reading would wait for a writer, so
    // the load has to refuse it and return empty.
    ASSERT_EQ(::mkfifo(recent_.FileName().c_str(), 0600), 0);
    EXPECT_TRUE(recent_.Load().empty());
}

TEST_F(RecentFilesTest, StoresARelativePathAsAbsolute) {
    const std::string expected =
        (std::filesystem::current_path() / "notas/nota.xml").lexically_normal().string();
    // The dot segment is dropped and the current directory is put in front.
    EXPECT_EQ(recent_.Add("notas/./nota.xml"), Paths{expected});
}

TEST_F(RecentFilesTest, SkipsTheUpdateWhenAnotherViewerHoldsTheListTooLong) {
    recent_.Add("/n/a.xml");
    // Another viewer's hold is mimicked by locking the list's ".lock" file through a second
    // descriptor; flock locks on separately opened files conflict even within one process.
    int other = ::open((recent_.FileName() + ".lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);

    // The add gives up after the wait and returns the list as it stood, without the new path.
    EXPECT_EQ(recent_.Add("/n/b.xml"), Paths{"/n/a.xml"});
    // The elapsed time is the fake clock's, so these bounds check that the wait lasted at least
    // LockWait and less than one second more.
    EXPECT_GE(clock_.Elapsed(), RecentFiles::LockWait);
    EXPECT_LT(clock_.Elapsed(), RecentFiles::LockWait + std::chrono::seconds(1));

    // Released while the next update waits: that one goes through.
    clock_.onSleep = [&other](int) {
        // The first sleep of the wait closes the other descriptor and so frees the lock, which
        // lets the retry succeed.
        if (other >= 0) ::close(other);
        other = -1;
    };
    EXPECT_EQ(recent_.Add("/n/b.xml"), (Paths{"/n/b.xml", "/n/a.xml"}));
    EXPECT_EQ(recent_.Load(), (Paths{"/n/b.xml", "/n/a.xml"}));
}

TEST(RecentFilesWithoutFolder, IsEmptyAndWritesNothing) {
    // An empty user folder means there is no file: Add returns an empty list and nothing is
    // written.
    RecentFiles recent("");
    EXPECT_TRUE(recent.Add("/n/a.xml").empty());
    EXPECT_TRUE(recent.Load().empty());
}

}  // namespace
}  // namespace trevolan
