/*
 * Tests LoadTextFromFile, SaveTextToFile and IsFileInUse. Loading recognises several encodings and
 * returns UTF-8 text, while saving writes UTF-8 with CRLF line ends. When another descriptor holds
 * an exclusive flock, both calls wait in pauses on a FakeClock, whose onSleep lets a test release
 * the lock mid-wait. They give up after thirty seconds with a message naming the file.
 */
#include "foundation/files/text_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "foundation/fake_clock.h"
#include "fixtures/test_support.h"
#include "foundation/exceptions/exceptions.h"

namespace trevolan {
namespace {

using testing::FakeClock;
using testing::ProgramFolderOverride;
using testing::ReadFile;
using testing::TemporaryFolder;

// Holds an exclusive lock on a file through a descriptor of its own, as another program
// writing the file would.
class FileLock {
public:
    // LOCK_NB makes a failed lock show up as a failed expectation instead of blocking. A flock
    // lock belongs to this open file description, so other opens of the file see it, even within
    // this process.
    explicit FileLock(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_CLOEXEC)) {
        EXPECT_GE(fd_, 0) << path;
        EXPECT_EQ(::flock(fd_, LOCK_EX | LOCK_NB), 0) << path;
    }
    ~FileLock() { Release(); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Closing the descriptor drops the lock. fd_ becomes -1 so the destructor does not close it a
    // second time.
    void Release() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

class TextFilesTest : public ::testing::Test {
protected:
    TemporaryFolder folder_;
    // Saving consults the network-folder configuration in the program folder; there is none.
    ProgramFolderOverride programFolder_{folder_.Path()};
    FakeClock clock_;
};

// All four byte forms must decode to the same text. The UTF-16LE case is built with an explicit
// length because it contains zero bytes that would otherwise end the string.
TEST_F(TextFilesTest, ReadsEveryEncodingAsTheSameText) {
    const std::string expected = "São Paulo\r\nNF-e";
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"utf8.txt", "S\xC3\xA3o Paulo\r\nNF-e"},
        {"utf8-bom.txt", "\xEF\xBB\xBFS\xC3\xA3o Paulo\r\nNF-e"},
        {"cp1252.txt", "S\xE3o Paulo\r\nNF-e"},
        {"utf16le.txt",
         std::string("\xFF\xFES\0\xE3\0o\0 \0P\0a\0u\0l\0o\0\r\0\n\0N\0F\0-\0e\0", 32)},
    };
    for (const auto& testCase : cases)
        EXPECT_EQ(LoadTextFromFile(folder_.Write(testCase.name, testCase.bytes)), expected)
            << testCase.name;
}

// A bare CR, a bare LF and CRLF each become CRLF. A final line without an ending gains one, a
// final CRLF is not doubled, and empty text writes nothing.
TEST_F(TextFilesTest, SavesEveryLineWithCrLfAsUtf8) {
    const struct {
        std::string text;
        std::string bytes;
    } cases[] = {
        {"a", "a\r\n"},
        {"a\r\n", "a\r\n"},
        {"", ""},
        {"x\ry\nz\r\n\r\nw", "x\r\ny\r\nz\r\n\r\nw\r\n"},
        {"Ação", "A\xC3\xA7\xC3\xA3o\r\n"},
    };
    const std::string path = folder_.Path() + "saida.txt";
    for (const auto& testCase : cases) {
        SaveTextToFile(testCase.text, path);
        EXPECT_EQ(ReadFile(path), testCase.bytes) << testCase.text;
    }
}

// A missing file and a path under a regular file are not in use. Only the lock held by FileLock
// counts, and leaving the block releases it.
TEST_F(TextFilesTest, IsFileInUseOnlyWhenAnotherHolderLocksIt) {
    const std::string path = folder_.Write("nota.xml", "<NFe/>");
    const std::string blocker = folder_.Write("blocker", "a regular file");
    EXPECT_FALSE(IsFileInUse(folder_.Path() + "missing.xml"));
    EXPECT_FALSE(IsFileInUse(blocker + "/nota.xml"));
    EXPECT_FALSE(IsFileInUse(path));
    {
        FileLock lock(path);
        EXPECT_TRUE(IsFileInUse(path));
    }
    EXPECT_FALSE(IsFileInUse(path));
}

TEST_F(TextFilesTest, LoadWaitsUntilTheHolderLetsGo) {
    const std::string path = folder_.Write("nota.xml", "<NFe/>");
    FileLock lock(path);
    clock_.onSleep = [&](int sleeps) {
        // The lock is let go during the third pause, so the load succeeds after exactly three
        // pauses.
        if (sleeps == 3) lock.Release();
    };
    EXPECT_EQ(LoadTextFromFile(path, clock_), "<NFe/>");
    EXPECT_EQ(clock_.Sleeps(), 3);
}

TEST_F(TextFilesTest, SaveWaitsUntilTheHolderLetsGo) {
    const std::string path = folder_.Write("nota.xml", "antigo");
    FileLock lock(path);
    // The lock is let go in the first pause, so the save needs a single pause.
    clock_.onSleep = [&](int) { lock.Release(); };
    SaveTextToFile("novo", path, clock_);
    EXPECT_EQ(ReadFile(path), "novo\r\n");
    EXPECT_EQ(clock_.Sleeps(), 1);
}

TEST_F(TextFilesTest, WaitEndsAfterThirtySecondsWithTheFileNamed) {
    const std::string path = folder_.Write("nota.xml", "<NFe/>");
    FileLock lock(path);
    // The lock is never released. Each call gets its own clock, so elapsed time is measured per
    // call, and the failed save leaves the old content in place.
    for (int save = 0; save < 2; ++save) {
        FakeClock clock;
        try {
            if (save)
                SaveTextToFile("x", path, clock);
            else
                LoadTextFromFile(path, clock);
            FAIL() << "no exception";
        } catch (const EvlxException& failure) {
            EXPECT_EQ(failure.Message(), "O arquivo " + path + " está em uso por outro processo.");
        }
        EXPECT_GE(clock.Elapsed(), std::chrono::seconds(30));
        EXPECT_LE(clock.Elapsed(), std::chrono::milliseconds(30100));
    }
    EXPECT_EQ(ReadFile(path), "<NFe/>");
}

// Failures other than a held lock throw at once, with no pause.
TEST_F(TextFilesTest, UnreadableOrUnwritablePathsFailAtOnce) {
    const std::string blocker = folder_.Write("blocker", "a regular file");
    std::filesystem::create_directories(folder_.Path() + "pasta");
    EXPECT_THROW(LoadTextFromFile(folder_.Path() + "missing.xml", clock_), Exception);
    EXPECT_THROW(LoadTextFromFile(folder_.Path() + "pasta", clock_), Exception);
    EXPECT_THROW(LoadTextFromFile(blocker + "/nota.xml", clock_), Exception);
    EXPECT_THROW(SaveTextToFile("x", blocker + "/nota.xml", clock_), Exception);
    EXPECT_EQ(clock_.Sleeps(), 0);
}

// The network-folder check runs before writing, so the output file is never created.
TEST_F(TextFilesTest, SaveStopsWhenTheNetworkFolderConfigurationIsWrong) {
    folder_.Write("nfeconfig.ini", "[REDE]\r\nUNIDADE=Z:\r\nDIRETORIO=/mnt/nfe\r\n");
    const std::string path = folder_.Path() + "saida.txt";
    try {
        SaveTextToFile("x", path);
        FAIL() << "no exception";
    } catch (const EvlxRedeException& failure) {
        EXPECT_EQ(failure.Message(), "Informe somente uma letra para mapear a unidade.");
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace trevolan
