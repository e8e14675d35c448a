/*
 * Checks SpecialFolderPath for fixed system folders and for per-user folders built from HOME,
 * XDG_DATA_HOME, XDG_CONFIG_HOME and user-dirs.dirs. The fixture points HOME at a temporary folder
 * and unsets both XDG variables, so each test starts from a known environment. ScopedEnvironment
 * puts back the earlier values when it is destroyed.
 */
#include "platform/special_folders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "fixtures/test_support.h"

namespace trevolan {
namespace {

// Sets or unsets an environment variable for the life of the object.
class ScopedEnvironment {
public:
    // The old value is copied into a string because setenv may invalidate the pointer from getenv;
    // a null value unsets the variable.
    ScopedEnvironment(const char* name, const char* value) : name_(name) {
        if (const char* previous = std::getenv(name)) previous_ = previous;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    // A variable that was unset before is unset again, not set to an empty string.
    ~ScopedEnvironment() {
        if (previous_)
            ::setenv(name_, previous_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    // Copying is deleted so that exactly one object restores each variable.
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    // Only the pointer is kept, so the name string must outlive the object.
    const char* name_;
    std::optional<std::string> previous_;
};

class SpecialFoldersTest : public ::testing::Test {
protected:
    // folder_ is built first, so home_ can use its path. Members are destroyed in reverse order,
    // so the variables are restored before the folder goes away. HOME is given a trailing slash,
    // while Home() has none.
    SpecialFoldersTest()
        : home_("HOME", (folder_.Path() + "home/").c_str()),
          configHome_("XDG_CONFIG_HOME", nullptr),
          dataHome_("XDG_DATA_HOME", nullptr) {}

    std::string Home() const { return folder_.Path() + "home"; }

    testing::TemporaryFolder folder_;
    ScopedEnvironment home_;
    ScopedEnvironment configHome_;
    ScopedEnvironment dataHome_;
};

TEST_F(SpecialFoldersTest, FixedFoldersHaveNoTrailingSlash) {
    EXPECT_EQ(SpecialFolderPath(SpecialFolderKind::CommonAppData), "/var/lib");
    EXPECT_EQ(SpecialFolderPath(SpecialFolderKind::ProgramFiles), "/opt");
    EXPECT_EQ(SpecialFolderPath(SpecialFolderKind::CommonDocuments), "/srv");
    // A kind given only as a number is expected to give the same folder as CommonAppData.
    EXPECT_EQ(SpecialFolderPath(static_cast<SpecialFolderKind>(1)), "/var/lib");
}

TEST_F(SpecialFoldersTest, LocalAppDataFollowsXdgDataHome) {
    EXPECT_EQ(SpecialFolderPath(SpecialFolderKind::LocalAppData), Home() + "/.local/share");
    // Later scoped objects are destroyed first, so each one restores the value set by the one
    // before it; the trailing slash is dropped.
    ScopedEnvironment data("XDG_DATA_HOME", "/data/here/");
    EXPECT_EQ(SpecialFolderPath(SpecialFolderKind::LocalAppData), "/data/here");
    ScopedEnvironment relative("XDG_DATA_HOME", "relative/data");  // ignored: not absolute
    EXPECT_EQ(SpecialFolderPath(SpecialFolderKind::LocalAppData), Home() + "/.local/share");
}

TEST_F(SpecialFoldersTest, DocumentsComeFromUserDirsElseHome) {
    EXPECT_EQ(SpecialFolderPath(SpecialFolderKind::Documents), Home());

    // "$HOME" expands to the home folder; the comment line and the other entries are ignored.
    folder_.Write("home/.config/user-dirs.dirs",
                  "# written by xdg-user-dirs-update\n"
                  "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                  "XDG_DOCUMENTS_DIR=\"$HOME/Documentos\"\n");
    EXPECT_EQ(SpecialFolderPath(SpecialFolderKind::Documents), Home() + "/Documentos");

    folder_.Write("config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"/srv/docs/\"\n");
    // XDG_CONFIG_HOME moves the lookup to this file and overrides the one under home.
    ScopedEnvironment config("XDG_CONFIG_HOME", (folder_.Path() + "config").c_str());
    EXPECT_EQ(SpecialFolderPath(SpecialFolderKind::Documents), "/srv/docs");

    folder_.Write("config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"relative\"\n");
    // A relative entry is ignored and the result falls back to home.
    EXPECT_EQ(SpecialFolderPath(SpecialFolderKind::Documents), Home());
}

TEST_F(SpecialFoldersTest, NoHomeFallsBackToTheAccountDatabase) {
    ScopedEnvironment noHome("HOME", nullptr);
    const std::string documents = SpecialFolderPath(SpecialFolderKind::Documents);
    // With HOME unset the result depends on the account, so only its form is checked.
    EXPECT_TRUE(documents.empty() || documents[0] == '/') << documents;
}

}  // namespace
}  // namespace trevolan
