/*
 * Tests GetSpecialFolder, which maps kinds 0 to 4 to folders and refuses any other kind. Also
 * tests BrowseForFolder, which asks the installed user interface for a folder and returns an empty
 * string when none is chosen.
 */
#include "foundation/files/special_folder.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>

#include "fixtures/test_support.h"
#include "foundation/exceptions/exceptions.h"
#include "platform/user_interface.h"
#include "foundation/scoped_environment.h"

namespace trevolan {
namespace {

using testing::ScopedEnvironment;
using testing::TemporaryFolder;

TEST(SpecialFolderTest, KindsZeroToFourGiveTheirFolders) {
    TemporaryFolder home;
    // ScopedEnvironment sets HOME and XDG_DATA_HOME for this test only. Kind 2 follows
    // XDG_DATA_HOME with its trailing slash removed.
    ScopedEnvironment homeVariable("HOME", home.Path() + "usuario");
    ScopedEnvironment dataHome("XDG_DATA_HOME", home.Path() + "dados/");
    EXPECT_EQ(GetSpecialFolder(1), "/var/lib");
    EXPECT_EQ(GetSpecialFolder(2), home.Path() + "dados");
    EXPECT_EQ(GetSpecialFolder(3), "/opt");
    EXPECT_EQ(GetSpecialFolder(4), "/srv");
    // Kind 0 has no fixed value here; the test only requires it to be non-empty with no trailing
    // slash.
    EXPECT_FALSE(GetSpecialFolder(0).empty());
    EXPECT_NE(GetSpecialFolder(0).back(), '/');
}

TEST(SpecialFolderTest, OtherKindsAreRefused) {
    // -1, 5 and 35 lie below, just above and far above the range. Each throws a plain
    // EvlxException, not a subclass, with the kind in its message.
    for (int kind : {-1, 5, 35}) {
        try {
            GetSpecialFolder(kind);
            ADD_FAILURE() << "no exception for " << kind;
        } catch (const EvlxException& failure) {
            EXPECT_STREQ(failure.ClassName(), "EvlxException");
            EXPECT_EQ(failure.Message(),
                      "Valor inesperado " + std::to_string(kind) + ". Utilize: 0,1,2,3 ou 4");
        }
    }
}

class ChoosingUserInterface : public ConsoleUserInterface {
public:
    explicit ChoosingUserInterface(std::ostream& out) : ConsoleUserInterface(out) {}
    std::optional<std::string> AskFolder(const std::string& title) override {
        askedTitle = title;
        return "/srv/nfe";
    }
    std::string askedTitle;
};

TEST(BrowseForFolderTest, AsksTheUserInterfaceAndGivesEmptyWhenCancelled) {
    std::ostringstream out;
    ConsoleUserInterface console(out);
    SetUserInterface(&console);
    // The plain console interface gives an empty string, which counts as cancelled. The subclass
    // returns a fixed folder and records the title it was asked with.
    EXPECT_EQ(BrowseForFolder("Pasta dos XML"), "");

    ChoosingUserInterface choosing(out);
    SetUserInterface(&choosing);
    EXPECT_EQ(BrowseForFolder("Pasta dos XML"), "/srv/nfe");
    EXPECT_EQ(choosing.askedTitle, "Pasta dos XML");
    // SetUserInterface was given the addresses of locals, so the interface is reset to null before
    // they go out of scope.
    SetUserInterface(nullptr);
}

}  // namespace
}  // namespace trevolan
