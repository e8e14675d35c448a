#include "viewer/viewer_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "fixtures/test_support.h"
#include "foundation/scoped_environment.h"
#include "viewer/viewer_user_folder.h"

namespace trevolan {
namespace {

using testing::ReadFile;
using testing::TemporaryFolder;

TEST(ViewerUserFolder, IsKorvalisUnderTheUsersDataFolder) {
    TemporaryFolder home;
    testing::ScopedEnvironment data("XDG_DATA_HOME", home.Path() + "data");
    EXPECT_EQ(ViewerUserFolder(), home.Path() + "data/Korvalis/Ruvadidaru de Danfe/");
}

class ViewerSettingsTest : public ::testing::Test {
protected:
    TemporaryFolder folder_;
    std::string userFolder_ = folder_.Path() + "Korvalis/Ruvadidaru de Danfe/";
    ViewerSettings settings_{userFolder_};

    void WriteSettings(const std::string& text) {
        std::filesystem::create_directories(userFolder_);
        std::ofstream(settings_.FileName(), std::ios::binary) << text;
    }
};

TEST_F(ViewerSettingsTest, WelcomeIsOnUntilWrittenOffAndTheFirstWriteCreatesTheFolder) {
    EXPECT_TRUE(settings_.ReadWelcome());
    settings_.WriteWelcome(true);
    EXPECT_EQ(settings_.FileName(), userFolder_ + "zuraruzaConfig.ini");
    EXPECT_EQ(ReadFile(settings_.FileName()), "[zuraruza]\r\nWelcome=1\r\n");
    settings_.WriteWelcome(false);
    EXPECT_FALSE(settings_.ReadWelcome());
    EXPECT_EQ(ReadFile(settings_.FileName()), "[zuraruza]\r\nWelcome=0\r\n");
}

TEST_F(ViewerSettingsTest, ReadsTheFlagAsAWholeNumber) {
    const struct {
        const char* text;
        bool welcome;
    } cases[] = {
        {"[zuraruza]\nWelcome=0\n", false},
        {"[ZURARUZA]\nwelcome = 0\n", false},
        {"[zuraruza]\nWelcome=2\n", true},
        // Not a whole number: the default, even for a word that means no.
        {"[zuraruza]\nWelcome=false\n", true},
        {"[outra]\nWelcome=0\n", true},
    };
    for (const auto& test : cases) {
        WriteSettings(test.text);
        EXPECT_EQ(settings_.ReadWelcome(), test.welcome) << test.text;
    }
}

TEST_F(ViewerSettingsTest, AFailedWriteLeavesTheProgramRunning) {
    // A file where the folder should be: the folder cannot be made.
    std::ofstream(folder_.Path() + "Korvalis", std::ios::binary) << "x";
    settings_.WriteWelcome(false);
    EXPECT_TRUE(settings_.ReadWelcome());
}

TEST_F(ViewerSettingsTest, SettingsThatCannotBeReadShowTheWelcome) {
    // A folder where the file should be: it exists, and reading it fails.
    std::filesystem::create_directories(settings_.FileName());
    EXPECT_TRUE(settings_.ReadWelcome());
}

// A FIFO at the settings name is neither waited on when the flag is read at start nor when it
// is written: the viewer starts with the welcome shown and leaves the FIFO alone. Run in a child
// under a generous bound, so a hang fails the test.
TEST_F(ViewerSettingsTest, SettingsThatAreAFifoNeitherHangTheStartNorTheSave) {
    std::filesystem::create_directories(userFolder_);
    ASSERT_EQ(::mkfifo(settings_.FileName().c_str(), 0600), 0);
    EXPECT_EQ(testing::RunInChild({.seconds = 60},
                                  [&] {
                                      const bool shown = settings_.ReadWelcome();
                                      settings_.WriteWelcome(false);
                                      return std::string(shown ? "welcome" : "none") + "|" +
                                             (settings_.ReadWelcome() ? "welcome" : "none");
                                  }),
              "welcome|welcome");
    EXPECT_EQ(std::filesystem::status(settings_.FileName()).type(),
              std::filesystem::file_type::fifo);
}

}  // namespace
}  // namespace trevolan
