#include "platform/file_io.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <tuple>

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

// The folders other users may write to: "shared" (sticky, ours), "theirs" (sticky, the other
// user's) and "open" (everyone's, not sticky).
void MakeSharedFolders(const testing::TemporaryFolder& folder, const testing::UserIds& other) {
    for (const auto& [name, mode, owner] :
         {std::tuple{"shared", 01777, ::geteuid()}, std::tuple{"theirs", 01777, other.uid},
          std::tuple{"open", 0777, ::geteuid()}}) {
        const std::string path = folder.Path() + name;
        ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
        ASSERT_EQ(::chown(path.c_str(), owner, static_cast<gid_t>(-1)), 0);
        ASSERT_EQ(::chmod(path.c_str(), static_cast<mode_t>(mode)), 0);
    }
}

TEST(FileIoTest, ReadsBytesAndDecodesText) {
    testing::TemporaryFolder folder;
    const std::string bytes("S\xE3o\0\r\n", 6);
    const std::string path = folder.Write("a.bin", bytes);
    EXPECT_EQ(ReadFileBytes(path, 6), bytes);
    EXPECT_EQ(ReadTextFile(path, 6), std::string("S\xC3\xA3o\0\r\n", 7));
    EXPECT_EQ(ReadFileBytes(folder.Write("empty", ""), 0), "");
    const std::string big(200000, 'x');
    EXPECT_EQ(ReadFileBytes(folder.Write("big", big), big.size()), big);
}

TEST(FileIoTest, ReadFailuresNameTheFile) {
    testing::TemporaryFolder folder;
    const std::string missing = folder.Path() + "missing.txt";
    try {
        ReadFileBytes(missing, 1000);
        ADD_FAILURE() << "no error for a missing file";
    } catch (const Exception& error) {
        EXPECT_EQ(error.Message(), "Não foi possível abrir o arquivo \"" + missing +
                                       "\". No such file or directory");
    }
    EXPECT_THROW(ReadFileBytes(folder.Path(), 1000), Exception);  // a folder is no file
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
        EXPECT_EQ(error.Message(),
                  "Não foi possível criar o arquivo \"" + impossible + "\". Not a directory");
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

    // A replaced file keeps its mode, whether or not it is flushed: a private invoice stays
    // private.
    const std::string shared = folder.Path() + "shared.txt";
    for (const mode_t kept : {0600u, 0640u, 0604u}) {
        for (const FileFlush flush : {FileFlush::ToDisk, FileFlush::None}) {
            folder.Write("shared.txt", "a");
            ASSERT_EQ(::chmod(shared.c_str(), kept), 0);
            WriteFileAtomically(shared, "b", FileMode::Default, flush);
            EXPECT_EQ(PermissionsOf(shared), kept);
            EXPECT_EQ(testing::ReadFile(shared), "b");
        }
    }
    WriteFileAtomically(shared, "c", FileMode::OwnerOnly);
    EXPECT_EQ(PermissionsOf(shared), 0600u);
}

TEST(FileIoTest, ANewFileGetsTheUsualModeLessTheUmask) {
    testing::TemporaryFolder folder;
    const mode_t previous = ::umask(027);
    WriteFileAtomically(folder.Path() + "strict.txt", "x");
    ::umask(022);
    WriteFileAtomically(folder.Path() + "usual.txt", "x", FileMode::Default, FileFlush::None);
    ::umask(previous);
    EXPECT_EQ(PermissionsOf(folder.Path() + "strict.txt"), 0640u);
    EXPECT_EQ(PermissionsOf(folder.Path() + "usual.txt"), 0644u);
}

TEST(FileIoTest, AReplacedFileKeepsItsOwnerAndGroup) {
    if (::geteuid() != 0) GTEST_SKIP() << "only a privileged process may give a file away";
    testing::TemporaryFolder folder;
    const std::string path = folder.Write("theirs.pdf", "old");
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    WriteFileAtomically(path, "new", FileMode::Default, FileFlush::None);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 65534u);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(testing::ReadFile(path), "new");
}

TEST(FileIoTest, WritingThroughALinkReplacesItsTarget) {
    testing::TemporaryFolder folder;
    std::filesystem::create_directories(folder.Path() + "sub/deeper");
    const std::string absoluteTarget = folder.Path() + "target.pdf";
    const struct {
        std::string link;
        std::string pointsTo;  // as the link holds it
        std::string target;    // the file written, under the folder
        bool targetExists;
        std::string beyond = "";  // what the written path adds after a link to a folder
    } cases[] = {
        {"absolute.pdf", absoluteTarget, "target.pdf", true},
        {"relative.pdf", "sub/inner.pdf", "sub/inner.pdf", true},
        {"sub/up.pdf", "../upper.pdf", "upper.pdf", true},
        {"dangling.pdf", "sub/not-yet.pdf", "sub/not-yet.pdf", false},
        {"chain.pdf", "relative.pdf", "sub/inner.pdf", true},
        {"folder", "sub", "sub/through.pdf", false, "/through.pdf"},
        {"absolute-folder", folder.Path() + "sub", "sub/absolute.pdf", true, "/absolute.pdf"},
        // ".." after a link leaves the folder the link led to, as the kernel resolves it.
        {"deep", "sub/deeper", "sub/physical.pdf", false, "/../physical.pdf"},
    };
    for (const auto& link : cases) {
        SCOPED_TRACE(link.link);
        const std::string target = folder.Path() + link.target;
        if (link.targetExists) {
            folder.Write(link.target, "old");
            ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
        }
        std::filesystem::create_symlink(link.pointsTo, folder.Path() + link.link);
        WriteFileAtomically(folder.Path() + link.link + link.beyond, link.link, FileMode::Default,
                            FileFlush::None);
        EXPECT_EQ(std::filesystem::read_symlink(folder.Path() + link.link).string(), link.pointsTo);
        EXPECT_EQ(testing::ReadFile(target), link.link);
        if (link.targetExists) {
            EXPECT_EQ(PermissionsOf(target), 0600u);
        }
    }
}

// In a folder whose entries are its own (a certificate store), a link at the name gives way to
// the file written, which takes the link's owner and group and its target's mode; the target
// stays as it was. A link that leads nowhere gives way to a new file; one that leads to what is
// no regular file is refused and stays.
TEST(FileIoTest, ALinkAtTheNameIsReplacedWhenAsked) {
    testing::TemporaryFolder folder;
    const std::string target = folder.Write("elsewhere/user.pfx", "user's");
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    ASSERT_EQ(::mkfifo((folder.Path() + "elsewhere/fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(folder.Path() + "store");
    const std::optional<testing::UserIds> nobody = testing::NobodyIds();
    const bool mayGiveAway = ::geteuid() == 0 && nobody.has_value();
    const mode_t previousUmask = ::umask(022);
    const struct {
        std::string link;
        std::string pointsTo;
        mode_t mode;
    } cases[] = {
        {"absolute.pfx", target, 0640},
        {"relative.pfx", "../elsewhere/user.pfx", 0640},
        {"dangling.pfx", "../elsewhere/gone.pfx", 0644},
    };
    for (const auto& link : cases) {
        SCOPED_TRACE(link.link);
        const std::string path = folder.Path() + "store/" + link.link;
        std::filesystem::create_symlink(link.pointsTo, path);
        if (mayGiveAway) {
            ASSERT_EQ(::lchown(path.c_str(), nobody->uid, nobody->gid), 0);
        }
        WriteFileAtomically(WritePath::Resolve(path, LinkAtName::Replace), "store's");
        struct stat info {};
        ASSERT_EQ(::lstat(path.c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(info.st_mode & 07777, link.mode);
        if (mayGiveAway && link.link != "dangling.pfx") {
            EXPECT_EQ(info.st_uid, nobody->uid);
            EXPECT_EQ(info.st_gid, nobody->gid);
        }
        EXPECT_EQ(testing::ReadFile(path), "store's");
        EXPECT_EQ(testing::ReadFile(target), "user's");
        EXPECT_EQ(PermissionsOf(target), 0640u);
    }
    ::umask(previousUmask);

    const std::string toFifo = folder.Path() + "store/fifo.pfx";
    std::filesystem::create_symlink("../elsewhere/fifo", toFifo);
    try {
        WriteFileAtomically(WritePath::Resolve(toFifo, LinkAtName::Replace), "store's");
        ADD_FAILURE() << "written";
    } catch (const Exception& error) {
        EXPECT_EQ(error.Message(), "Não foi possível criar o arquivo \"" + toFifo +
                                       "\". O caminho é um FIFO, não um arquivo comum.");
    }
    EXPECT_TRUE(std::filesystem::is_symlink(toFifo));
    EXPECT_EQ(EntryCount(folder.Path() + "store"), 4u);  // no temporary file left behind
}

// A link that another user plants in a folder everyone may write to (such as /tmp) must not
// steer a write elsewhere: like the kernel with fs.protected_symlinks, a link in a sticky,
// world-writable folder is followed only when it is the writer's or the folder owner's.
TEST(FileIoTest, LinksOfOtherUsersInSharedFoldersAreNotFollowed) {
    const std::optional<testing::UserIds> nobody = testing::NobodyIds();
    if (::geteuid() != 0 || !nobody) GTEST_SKIP() << "only root may give a link to another user";
    testing::TemporaryFolder folder;
    const std::string elsewhere = folder.Write("elsewhere/target.pdf", "old");
    const std::string dangling = folder.Path() + "elsewhere/new.pdf";
    ASSERT_NO_FATAL_FAILURE(MakeSharedFolders(folder, *nobody));
    const std::string elsewhereFolder = folder.Path() + "elsewhere";
    const struct {
        std::string link;
        std::string pointsTo;
        bool ownedByNobody;
    } links[] = {
        {"shared/planted.pdf", elsewhere, true},
        {"shared/dangling.pdf", dangling, true},
        {"shared/mine.pdf", elsewhere, false},
        {"shared/chain.pdf", "planted.pdf", false},
        {"theirs/owners.pdf", elsewhere, true},
        {"open/notsticky.pdf", elsewhere, true},
        // Links to folders, met on the way to the name.
        {"shared/danfes", elsewhereFolder, true},
        {"shared/own-folder", elsewhereFolder, false},
        {"via", "shared/danfes", false},
    };
    for (const auto& link : links) {
        const std::string path = folder.Path() + link.link;
        std::filesystem::create_symlink(link.pointsTo, path);
        if (link.ownedByNobody) {
            ASSERT_EQ(::lchown(path.c_str(), nobody->uid, nobody->gid), 0);
        }
    }

    const struct {
        std::string written;
        std::string refusedAt;  // the link not followed, "" when the write goes through
    } cases[] = {
        {"shared/planted.pdf", "shared/planted.pdf"},
        {"shared/dangling.pdf", "shared/dangling.pdf"},
        // Every link of a chain passes the rule.
        {"shared/chain.pdf", "shared/planted.pdf"},
        {"shared/mine.pdf", ""},
        {"theirs/owners.pdf", ""},
        {"open/notsticky.pdf", ""},
        // So does every link to a folder of the path, wherever the chain to it starts.
        {"shared/danfes/target.pdf", "shared/danfes"},
        {"via/target.pdf", "shared/danfes"},
        {"shared/own-folder/target.pdf", ""},
    };
    for (const auto& tested : cases) {
        SCOPED_TRACE(tested.written);
        folder.Write("elsewhere/target.pdf", "old");
        const std::string path = folder.Path() + tested.written;
        const std::string message = testing::MessageOf<Exception>(
            [&] { WriteFileAtomically(path, "%PDF", FileMode::Default, FileFlush::None); });
        if (tested.refusedAt.empty()) {
            EXPECT_EQ(message, "no exception");
            EXPECT_EQ(testing::ReadFile(elsewhere), "%PDF");
        } else {
            EXPECT_EQ(message, "Não foi possível criar o arquivo \"" + path +
                                   "\". O link simbólico \"" + folder.Path() + tested.refusedAt +
                                   "\" pertence a outro usuário, numa pasta em que todos podem "
                                   "gravar, e não é seguido.");
            EXPECT_EQ(testing::ReadFile(elsewhere), "old");
        }
    }
    for (const auto& link : links) {
        EXPECT_TRUE(std::filesystem::is_symlink(folder.Path() + link.link)) << link.link;
    }
    EXPECT_FALSE(std::filesystem::exists(dangling));
    // Nothing half-written anywhere: the links, and the one target.
    EXPECT_EQ(EntryCount(folder.Path() + "shared"), 6u);
    EXPECT_EQ(EntryCount(elsewhereFolder), 1u);
}

// As the kernel does with fs.protected_regular, whatever its setting: a file that another user
// leaves in a sticky folder everyone may write to is not taken over, or the planter would own
// the PDF or settings written there and could read or rewrite them at will.
TEST(FileIoTest, FilesOfOtherUsersInSharedFoldersAreNotReplaced) {
    const std::optional<testing::UserIds> nobody = testing::NobodyIds();
    if (::geteuid() != 0 || !nobody) GTEST_SKIP() << "only root may give a file to another user";
    testing::TemporaryFolder folder;
    ASSERT_NO_FATAL_FAILURE(MakeSharedFolders(folder, *nobody));
    std::filesystem::create_symlink("nota.pdf", folder.Path() + "shared/mine.pdf");

    const struct {
        std::string written;
        std::string planted;  // the file of nobody's, 0666, that the write meets
        FileMode mode;
        bool refused;
    } cases[] = {
        {"shared/nota.pdf", "shared/nota.pdf", FileMode::Default, true},
        {"shared/nfeConfig.ini", "shared/nfeConfig.ini", FileMode::OwnerOnly, true},
        // The caller's own link leads to it.
        {"shared/mine.pdf", "shared/nota.pdf", FileMode::Default, true},
        // The folder's owner, and anyone in a folder that is not sticky, may replace anything.
        {"theirs/nota.pdf", "theirs/nota.pdf", FileMode::Default, false},
        {"open/nota.pdf", "open/nota.pdf", FileMode::Default, false},
    };
    for (const auto& tested : cases) {
        SCOPED_TRACE(tested.written);
        const std::string planted = folder.Write(tested.planted, "planted");
        ASSERT_EQ(::chown(planted.c_str(), nobody->uid, nobody->gid), 0);
        ASSERT_EQ(::chmod(planted.c_str(), 0666), 0);
        const std::string path = folder.Path() + tested.written;
        const std::string message = testing::MessageOf<Exception>(
            [&] { WriteFileAtomically(path, "root's", tested.mode, FileFlush::None); });
        struct stat info {};
        ASSERT_EQ(::stat(planted.c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, nobody->uid);
        if (tested.refused) {
            EXPECT_EQ(message, "Não foi possível criar o arquivo \"" + path + "\". O arquivo \"" +
                                   planted +
                                   "\" pertence a outro usuário, numa pasta em que todos podem "
                                   "gravar, e não é substituído.");
            EXPECT_EQ(testing::ReadFile(planted), "planted");
            EXPECT_EQ(info.st_mode & 07777, 0666u);
        } else {
            EXPECT_EQ(message, "no exception");
            EXPECT_EQ(testing::ReadFile(planted), "root's");
        }
    }
    EXPECT_EQ(EntryCount(folder.Path() + "shared"), 3u);  // no temporary file left behind
}

// The temporary file has a short name of its own, so any name the file system takes can be
// written, accented ones too.
TEST(FileIoTest, WritesNamesAsLongAsTheFileSystemAllows) {
    testing::TemporaryFolder folder;
    std::string accented;
    for (int i = 0; i < 125; ++i) accented += "\u00e3";
    const std::string names[] = {std::string(246, 'n') + ".pdf", std::string(255, 'n'),
                                 accented + ".pdf"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name.size());
        const std::string path = folder.Path() + name;
        WriteFileAtomically(path, "first", FileMode::Default, FileFlush::None);
        WriteFileAtomically(path, "second");
        EXPECT_EQ(testing::ReadFile(path), "second");
    }
    EXPECT_EQ(EntryCount(folder.Path()), std::size(names));
}

// An export over a FIFO would hang or feed a reader, one over a socket or a folder would replace
// what other programs use: each is refused with a message and left as it was.
TEST(FileIoTest, RefusesToReplaceWhatIsNoRegularFile) {
    testing::TemporaryFolder folder;
    const std::string fifo = folder.Path() + "fifo.pdf";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string socketPath = folder.Path() + "socket.pdf";
    const int socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(socketFd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
    ASSERT_EQ(::bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    std::filesystem::create_directory(folder.Path() + "folder.pdf");
    std::filesystem::create_symlink(fifo, folder.Path() + "to-fifo.pdf");

    using std::filesystem::file_type;
    const struct {
        const char* name;
        const char* kind;
        file_type type;
    } cases[] = {
        {"fifo.pdf", "um FIFO", file_type::fifo},
        {"socket.pdf", "um socket", file_type::socket},
        {"folder.pdf", "uma pasta", file_type::directory},
        {"to-fifo.pdf", "um FIFO", file_type::fifo},
    };
    for (const auto& refused : cases) {
        SCOPED_TRACE(refused.name);
        const std::string path = folder.Path() + refused.name;
        try {
            WriteFileAtomically(path, "%PDF", FileMode::Default, FileFlush::None);
            ADD_FAILURE() << "written";
        } catch (const Exception& error) {
            EXPECT_EQ(error.Message(), "Não foi possível criar o arquivo \"" + path +
                                           "\". O caminho é " + refused.kind +
                                           ", não um arquivo comum.");
        }
        EXPECT_EQ(std::filesystem::status(path).type(), refused.type);
    }
    ::close(socketFd);
    EXPECT_EQ(EntryCount(folder.Path()), 4u);  // no temporary file left behind
}

TEST(FileIoTest, ReadsTakeOnlyRegularFilesUpToTheLimit) {
    testing::TemporaryFolder folder;
    const std::string small = folder.Write("small.bin", std::string(100, 'x'));
    EXPECT_EQ(ReadFileBytes(small, 100), std::string(100, 'x'));
    const std::string fifo = folder.Path() + "logo.png";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    const struct {
        std::string path;
        std::size_t limit;
        std::string reason;
    } cases[] = {
        {small, 99, "Ele tem mais de 99 bytes."},
        // With no writer, opening a FIFO to read it would wait forever.
        {fifo, 1000, "O caminho é um FIFO, não um arquivo comum."},
        {"/dev/zero", 1000, "O caminho é um dispositivo, não um arquivo comum."},
        {folder.Path(), 1000, "O caminho é uma pasta, não um arquivo comum."},
        {folder.Path() + "missing", 1000, "No such file or directory"},
    };
    for (const auto& refused : cases) {
        SCOPED_TRACE(refused.path);
        try {
            ReadFileBytes(refused.path, refused.limit);
            ADD_FAILURE() << "read";
        } catch (const Exception& error) {
            EXPECT_EQ(error.Message(), "Não foi possível abrir o arquivo \"" + refused.path +
                                           "\". " + refused.reason);
        }
    }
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
