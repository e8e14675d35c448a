/*
 * Tests the program-folder path helpers against a temporary folder that ProgramFolderOverride
 * installs as the program folder. Relative names are expanded onto that folder, with backslashes
 * turned into slashes, and case-insensitive matches come back with the spelling found on disk.
 * Absolute names pass through untouched. A missing program folder makes every helper that needs it
 * throw EvlxDirNotFoundException.
 */
#include "foundation/files/app_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "fixtures/test_support.h"
#include "foundation/exceptions/exceptions.h"
#include "platform/program_folder.h"

namespace trevolan {
namespace {

using testing::ProgramFolderOverride;
using testing::TemporaryFolder;

// Each test gets a fresh temporary folder. The override is declared after folder_, so it is built
// from an existing path and torn down before the folder is.
class AppPathsTest : public ::testing::Test {
protected:
    TemporaryFolder folder_;
    ProgramFolderOverride programFolder_{folder_.Path()};
};

TEST_F(AppPathsTest, GetAppDirIsTheProgramFolderWithItsSeparator) {
    // folder_.Path() already ends in a separator, so this checks that GetAppDir returns the folder
    // with its trailing slash.
    EXPECT_EQ(GetAppDir(), folder_.Path());
}

TEST(AppPathsMissingFolderTest, EveryRoutineReportsAVanishedProgramFolder) {
    TemporaryFolder folder;
    // The path names a subfolder that is never created, so the program folder does not exist.
    const std::string vanished = folder.Path() + "gone/";
    ProgramFolderOverride programFolder(vanished);
    const std::string message = "Não foi possível encontrar o Diretório Atual: " + vanished;
    try {
        GetAppDir();
        FAIL() << "no exception";
    } catch (const EvlxDirNotFoundException& failure) {
        EXPECT_EQ(failure.Message(), message);
    }
    // Both helpers go through the program folder and fail the same way. An absolute name never
    // needs that folder, so it comes back unchanged even though the folder is gone.
    EXPECT_THROW(ExpandAppFileName("nfeconfig.ini"), EvlxDirNotFoundException);
    EXPECT_THROW(ResolveAppPath("Templates"), EvlxDirNotFoundException);
    EXPECT_EQ(ExpandAppFileName("/etc/absolute.ini"), "/etc/absolute.ini");
}

TEST(IncludeBackslashTest, AppendsOneSeparatorToNonEmptyPaths) {
    const struct {
        std::string path;
        std::string expected;
    } cases[] = {{"", ""}, {"Log", "Log/"}, {"Log/", "Log/"}, {"Log\\", "Log\\"}, {"/", "/"}};
    for (const auto& testCase : cases) {
        std::string path = testCase.path;
        IncludeBackslash(path);
        EXPECT_EQ(path, testCase.expected) << testCase.path;
    }
}

TEST_F(AppPathsTest, ExpandAppFileNamePutsTheProgramFolderInFrontOfRelativeNames) {
    // The file is written as "nfeConfig.ini", so the lowercase lookup below shows that the
    // expansion returns the spelling found on disk.
    folder_.Write("nfeConfig.ini", "[REDE]\r\n");
    const std::string app = folder_.Path();
    const struct {
        std::string name;
        std::string expected;
    } cases[] = {
        {"nota.xml", app + "nota.xml"},
        {"Log\\envio.xml", app + "Log/envio.xml"},
        {"\\Log\\envio.xml", app + "Log/envio.xml"},
        {"nfeconfig.ini", app + "nfeConfig.ini"},
        {"/srv/nfe/nota.xml", "/srv/nfe/nota.xml"},
        {"C:\\NFe\\nota.xml", "C:/NFe/nota.xml"},
    };
    for (const auto& testCase : cases)
        EXPECT_EQ(ExpandAppFileName(testCase.name), testCase.expected) << testCase.name;
}

// Entries that exist under the program folder come back with their on-disk case, and directories
// gain a trailing slash. Names found nowhere come back with only their backslashes converted.
// Absolute paths are kept, and a directory given without a separator gains one.
TEST_F(AppPathsTest, ResolveAppPathPrefersWhatExistsUnderTheProgramFolder) {
    folder_.Write("Templates/Vm40/Danfe/retrato.rtm", "modelo");
    std::filesystem::create_directories(folder_.Path() + "Log");
    TemporaryFolder outside;
    const std::string app = folder_.Path();
    const struct {
        std::string name;
        std::string expected;
    } cases[] = {
        {"Templates\\Vm40\\Danfe\\retrato.rtm", app + "Templates/Vm40/Danfe/retrato.rtm"},
        {"templates\\vm40\\danfe\\RETRATO.rtm", app + "Templates/Vm40/Danfe/retrato.rtm"},
        {"Log", app + "Log/"},
        {"Log\\", app + "Log/"},
        {"Templates\\Vm40\\Danfe\\paisagem.rtm", "Templates/Vm40/Danfe/paisagem.rtm"},
        {"XmlDestinatario\\", "XmlDestinatario/"},
        {outside.Path(), outside.Path()},
        {outside.Path().substr(0, outside.Path().size() - 1), outside.Path()},
        {outside.Path() + "missing", outside.Path() + "missing"},
        {"", ""},
    };
    for (const auto& testCase : cases)
        EXPECT_EQ(ResolveAppPath(testCase.name), testCase.expected) << testCase.name;
}

TEST_F(AppPathsTest, ResolveAppPathIgnoresTheCurrentFolder) {
    TemporaryFolder current;
    std::filesystem::create_directories(current.Path() + "Schemas");
    const std::filesystem::path previous = std::filesystem::current_path();
    // The current directory holds a Schemas folder, yet the result stays the bare name, so the
    // current directory is not searched. The old directory is restored before the check, so a
    // failing assertion does not leave it changed.
    std::filesystem::current_path(current.Path());
    const std::string resolved = ResolveAppPath("Schemas");
    std::filesystem::current_path(previous);
    EXPECT_EQ(resolved, "Schemas");
}

TEST_F(AppPathsTest, ResolveAppPathFallsBackToFilesBesideTheExecutable) {
    const std::string executableFolder = ExecutableFolder();
    const std::string name = "resolve-app-path-probe.txt";
    // A probe file beside the test executable is the only match, so the result is its full path.
    // It is removed before the assertion so a failure does not leave it behind.
    const std::filesystem::path probe = executableFolder + name;
    std::ofstream(probe) << "x";
    const std::string resolved = ResolveAppPath(name);
    std::filesystem::remove(probe);
    EXPECT_EQ(resolved, executableFolder + name);
}

}  // namespace
}  // namespace trevolan
