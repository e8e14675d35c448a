/*
 * Checks WritePath::MakeFolder and TryMakeFolder on real folders. A table of paths under a
 * temporary folder pairs each call with either success or the exact FolderNotMade message, which
 * FailureOf reads through MessageOf, with "no exception" standing for success. Modes are then read
 * with lstat under a fixed umask. A second test runs only as root with a nobody account. It places
 * links owned by another user and by the caller in a shared folder and checks that only the
 * caller's link is followed, and that a refused path creates nothing behind the link.
 */
#include "platform/write_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "fixtures/test_support.h"

namespace trevolan {
namespace {

// Sets the process umask for the life of the object.
class ScopedUmask {
public:
    // umask returns the mask it replaces, and the destructor restores it, so later tests keep the
    // process's own mask.
    explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(previous_); }

private:
    mode_t previous_;
};

// lstat does not follow links, so a link to a folder gives nullopt instead of the target's mode;
// 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type bits.
std::optional<mode_t> FolderModeOf(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
    return info.st_mode & 07777;
}

std::string FailureOf(const std::string& path, mode_t mode, MissingParents parents) {
    return testing::MessageOf<FolderNotMade>([&] { WritePath::MakeFolder(path, mode, parents); });
}

TEST(MakeFolderTest, MakesWhatIsMissingWithTheModesAskedAndLeavesWhatIsThere) {
    // Fixing the mask at 022 makes the parents' modes predictable: 0777 & ~022 = 0755, as checked
    // for "a" and "a/b" below.
    const ScopedUmask umask(022);
    testing::TemporaryFolder folder;
    const std::string root = folder.Path();
    // "kept" is made with 0750, which the 022 mask leaves unchanged, so a later mode of 0750
    // proves MakeFolder left an existing folder alone.
    ASSERT_EQ(::mkdir((root + "kept").c_str(), 0750), 0);
    folder.Write("file", "x");
    // The link is owned by the caller, so MakeFolder follows it, and "own-link/through" lands
    // inside "kept", as the check on "kept/through" shows.
    std::filesystem::create_symlink(root + "kept", root + "own-link");

    const struct {
        std::string made;
        MissingParents parents;
        std::string reason;  // "" when the folder is made or there
    } cases[] = {
        {"a/b/c", MissingParents::Make, ""},
        {"kept/", MissingParents::Make, ""},
        {"kept/new/", MissingParents::Refuse, ""},
        {"own-link/through", MissingParents::Refuse, ""},
        {"missing/new", MissingParents::Refuse, "No such file or directory"},
        {"file/new", MissingParents::Make, "Not a directory"},
        {"file", MissingParents::Make, "Not a directory"},
    };
    for (const auto& tested : cases) {
        SCOPED_TRACE(tested.made);
        const std::string path = root + tested.made;
        // With an empty reason the call must succeed. Otherwise the message is a fixed text, the
        // full path in quotes, and the system error text: for example, "missing/new" with Refuse
        // fails because its parent does not exist.
        EXPECT_EQ(FailureOf(path, 0700, tested.parents),
                  tested.reason.empty()
                      ? "no exception"
                      : "Não foi possível criar a pasta \"" + path + "\". " + tested.reason);
    }
    // The folder named gets the mode asked, those above it what mkdir -p gives them.
    EXPECT_EQ(FolderModeOf(root + "a"), 0755u);
    // Only the last folder named, "c", gets the 0700 asked; the parents made along the way get
    // 0755 from the mask.
    EXPECT_EQ(FolderModeOf(root + "a/b"), 0755u);
    EXPECT_EQ(FolderModeOf(root + "a/b/c"), 0700u);
    EXPECT_EQ(FolderModeOf(root + "kept"), 0750u);
    EXPECT_EQ(FolderModeOf(root + "kept/new"), 0700u);
    EXPECT_EQ(FolderModeOf(root + "kept/through"), 0700u);
    // The refused "missing/new" call left nothing behind, not even the missing parent.
    EXPECT_FALSE(std::filesystem::exists(root + "missing"));
    // The file stands where a folder was asked for, so the calls failed with "Not a directory" and
    // left its contents alone.
    EXPECT_EQ(testing::ReadFile(root + "file"), "x");
}

// Another user's link in a sticky folder everyone may write to could steer the folders made
// into a private folder of the caller's: it is ruled before anything is made behind it.
TEST(MakeFolderTest, NothingIsMadeBehindALinkOfAnotherUserInASharedFolder) {
    const std::optional<testing::UserIds> nobody = testing::NobodyIds();
    // Only root may lchown a link to another user, and without a nobody account there is no other
    // user to give it to.
    if (::geteuid() != 0 || !nobody) GTEST_SKIP() << "only root may give a link to another user";
    testing::TemporaryFolder folder;
    const std::string shared = testing::MakeSharedFolder(folder.Path() + "shared");
    const std::string privateFolder = folder.Path() + "private";
    ASSERT_EQ(::mkdir(privateFolder.c_str(), 0700), 0);
    // Both links point at the same private folder and differ only in owner, so any difference in
    // outcome comes from ownership.
    for (const auto& [name, owner] :
         {std::pair{"theirs", nobody->uid}, std::pair{"mine", ::geteuid()}}) {
        const std::string link = shared + "/" + name;
        std::filesystem::create_symlink(privateFolder, link);
        // lchown changes the owner of the link itself, not of the private folder it points to.
        ASSERT_EQ(::lchown(link.c_str(), owner, owner), 0);
    }

    // Several missing levels and a trailing slash lie behind the foreign link, so the check must
    // reject the link before making any of them.
    const std::string refused = shared + "/theirs/Log/sub/";
    EXPECT_EQ(FailureOf(refused, kOrdinaryFolderMode, MissingParents::Make),
              "Não foi possível criar a pasta \"" + refused + "\". O link simbólico \"" + shared +
                  "/theirs\" pertence a outro usuário, numa pasta em que todos podem gravar, e "
                  "não é seguido.");
    // The refused call left the private folder empty: not even "Log" was made through the foreign
    // link.
    EXPECT_TRUE(std::filesystem::is_empty(privateFolder));
    // TryMakeFolder reports the same refusal as false instead of throwing.
    EXPECT_FALSE(WritePath::TryMakeFolder(refused, kOrdinaryFolderMode, MissingParents::Make));

    // The caller's own link in the same shared folder is followed, and both "Log" and "sub" are
    // made inside the private folder.
    EXPECT_TRUE(WritePath::TryMakeFolder(shared + "/mine/Log/sub/", kOrdinaryFolderMode,
                                         MissingParents::Make));
    EXPECT_TRUE(std::filesystem::is_directory(privateFolder + "/Log/sub"));
}

}  // namespace
}  // namespace trevolan
