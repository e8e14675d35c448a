#include "platform/file_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "fixtures/test_support.h"
#include "platform/exception.h"

namespace trevolan {
namespace {

mode_t PermissionsOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

std::size_t EntryCount(const std::string& folder) {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++count;
    return count;
}

TEST(FileIoTest, ReadsBytesAndDecodesText) {
    testing::TemporaryFolder folder;
    const std::string bytes("S\xE3o\0\r\n", 6);
    const std::string path = folder.Write("a.bin", bytes);
    EXPECT_EQ(ReadFileBytes(path), bytes);
    EXPECT_EQ(ReadTextFile(path), std::string("S\xC3\xA3o\0\r\n", 7));
    EXPECT_EQ(ReadFileBytes(folder.Write("empty", "")), "");
    const std::string big(200000, 'x');
    EXPECT_EQ(ReadFileBytes(folder.Write("big", big)), big);
}

TEST(FileIoTest, ReadFailuresNameTheFile) {
    testing::TemporaryFolder folder;
    const std::string missing = folder.Path() + "missing.txt";
    try {
        ReadFileBytes(missing);
        ADD_FAILURE() << "no error for a missing file";
    } catch (const Exception& error) {
        EXPECT_EQ(error.Message(), "Cannot open file \"" + missing + "\". No such file or directory");
    }
    EXPECT_THROW(ReadFileBytes(folder.Path()), Exception);  // a folder is no file
}

TEST(FileIoTest, WritesAtomicallyAndReplaces) {
    testing::TemporaryFolder folder;
    const std::string path = folder.Path() + "out.txt";
    WriteFileAtomically(path, "first");
    EXPECT_EQ(testing::ReadFile(path), "first");
    WriteFileAtomically(path, std::string("sec\0ond", 7));
    EXPECT_EQ(testing::ReadFile(path), std::string("sec\0ond", 7));
    WriteFileAtomically(path, "");
    EXPECT_EQ(testing::ReadFile(path), "");
    EXPECT_EQ(EntryCount(folder.Path()), 1u);  // no temporary file left behind
}

TEST(FileIoTest, FailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
    testing::TemporaryFolder folder;
    const std::string blocker = folder.Write("plain.txt", "old content");
    // A path under a regular file cannot be created, whoever runs the test.
    const std::string impossible = blocker + "/out.txt";
    try {
        WriteFileAtomically(impossible, "new");
        ADD_FAILURE() << "no error under a regular file";
    } catch (const Exception& error) {
        EXPECT_EQ(error.Message(), "Cannot create file \"" + impossible + "\". Not a directory");
    }
    EXPECT_EQ(testing::ReadFile(blocker), "old content");

    // Renaming over a folder fails after the temporary file is written: it must go again.
    std::filesystem::create_directory(folder.Path() + "taken");
    folder.Write("taken/inside.txt", "x");
    EXPECT_THROW(WriteFileAtomically(folder.Path() + "taken", "new"), Exception);
    EXPECT_EQ(testing::ReadFile(folder.Path() + "taken/inside.txt"), "x");
    EXPECT_EQ(EntryCount(folder.Path()), 2u);
}

TEST(FileIoTest, OwnerOnlyModeAndKeptPermissions) {
    testing::TemporaryFolder folder;
    const std::string secret = folder.Path() + "secret.ini";
    WriteFileAtomically(secret, "PIN", FileMode::OwnerOnly);
    EXPECT_EQ(PermissionsOf(secret), 0600u);

    const std::string shared = folder.Write("shared.txt", "a");
    ASSERT_EQ(::chmod(shared.c_str(), 0640), 0);
    WriteFileAtomically(shared, "b");
    EXPECT_EQ(PermissionsOf(shared), 0640u);  // a replaced file keeps its mode
    WriteFileAtomically(shared, "c", FileMode::OwnerOnly);
    EXPECT_EQ(PermissionsOf(shared), 0600u);

    const std::string fresh = folder.Path() + "fresh.txt";
    WriteFileAtomically(fresh, "x");
    EXPECT_EQ(PermissionsOf(fresh) & 0600u, 0600u);
    EXPECT_EQ(PermissionsOf(fresh) & 0111u, 0u);
}

TEST(FileIoTest, WritingThroughALinkReplacesItsTarget) {
    testing::TemporaryFolder folder;
    const std::string target = folder.Write("target.txt", "old");
    const std::string link = folder.Path() + "link.txt";
    std::filesystem::create_symlink(target, link);
    WriteFileAtomically(link, "new");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(testing::ReadFile(target), "new");
}

TEST(FileIoTest, TellsFilesFromFolders) {
    testing::TemporaryFolder folder;
    const std::string file = folder.Write("f", "x");
    EXPECT_TRUE(FileExists(file));
    EXPECT_FALSE(FileExists(folder.Path()));
    EXPECT_FALSE(FileExists(folder.Path() + "none"));
    EXPECT_TRUE(DirectoryExists(folder.Path()));
    EXPECT_FALSE(DirectoryExists(file));
}

}  // namespace
}  // namespace trevolan
