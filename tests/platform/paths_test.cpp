/*
 * Checks the path helpers in three stages: separator and trailing-slash mapping, telling absolute
 * paths from program-relative ones, then resolving paths against a temporary program folder, where
 * file and folder names match whatever their case. ResolvePathTest makes a temporary folder,
 * points the program folder at it through an override, and writes three files for the cases to
 * find. The last test checks that the override changes ProgramFolder but not ExecutableFolder, and
 * that it is undone at the end of its scope.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "fixtures/test_support.h"
#include "platform/program_folder.h"

namespace trevolan {
namespace {

TEST(PathsTest, MapsSeparatorsAndTrailingSlashes) {
    EXPECT_EQ(NormalizeSeparators("Templates\\vm30\\Retrato.rtm"), "Templates/vm30/Retrato.rtm");
    // A leading double backslash becomes a double slash, so network paths keep their form.
    EXPECT_EQ(NormalizeSeparators("\\\\server\\share"), "//server/share");
    EXPECT_EQ(IncludeTrailingSeparator("/a"), "/a/");
    EXPECT_EQ(IncludeTrailingSeparator("/a/"), "/a/");
    // An empty path stays empty; turning it into "/" would make it the root folder.
    EXPECT_EQ(IncludeTrailingSeparator(""), "");
    EXPECT_EQ(ExtractFileName("/a/b/c.xml"), "c.xml");
    EXPECT_EQ(ExtractFileName("c.xml"), "c.xml");
    EXPECT_EQ(ExtractFilePath("/a/b/c.xml"), "/a/b/");
    // ExtractFilePath keeps the trailing separator, and a bare file name gives an empty path.
    EXPECT_EQ(ExtractFilePath("c.xml"), "");
}

TEST(PathsTest, TellsAbsoluteFromProgramRelativePaths) {
    EXPECT_TRUE(IsAbsolutePath("/etc/x"));
    EXPECT_TRUE(IsAbsolutePath("\\\\server\\share"));
    // A drive-letter path counts as absolute even though this platform has no drives.
    EXPECT_TRUE(IsAbsolutePath("C:\\Arquivos\\nfe.xml"));
    EXPECT_FALSE(IsAbsolutePath("\\Templates\\x.rtm"));  // a single "\" means the program folder
    EXPECT_FALSE(IsAbsolutePath("Templates/x.rtm"));
    EXPECT_FALSE(IsAbsolutePath(""));
}

class ResolvePathTest : public ::testing::Test {
protected:
    // program_ is built from folder_.Path(), so folder_ must be declared first, as it is below;
    // members are built in declaration order, whatever order the initializer list uses.
    ResolvePathTest() : program_(folder_.Path()) {
        folder_.Write("Templates/vm30/Retrato.rtm", "r");
        folder_.Write("nfeconfig.ini", "i");
        // The folder name holds multi-byte characters, so matching names regardless of case has to
        // work beyond ASCII.
        folder_.Write("S\xC3\xA3o Paulo/Notas.xml", "n");
    }

    testing::TemporaryFolder folder_;
    testing::ProgramFolderOverride program_;
};

TEST_F(ResolvePathTest, TakesRelativePathsFromTheProgramFolder) {
    const std::string base = folder_.Path();
    struct Case {
        const char* given;
        std::string expected;
    };
    // Each expected path is the base plus the spelling found on disk; parts that don't exist keep
    // the given spelling, and "./" is not removed.
    const Case cases[] = {
        {"Templates\\vm30\\Retrato.rtm", base + "Templates/vm30/Retrato.rtm"},
        {"\\Templates\\vm30\\Retrato.rtm", base + "Templates/vm30/Retrato.rtm"},
        {"nfeConfig.ini", base + "nfeconfig.ini"},  // the two spellings are one file
        {"NFECONFIG.INI", base + "nfeconfig.ini"},
        {"templates\\VM30\\retrato.RTM", base + "Templates/vm30/Retrato.rtm"},
        {"s\xC3\x83O PAULO/notas.XML", base + "S\xC3\xA3o Paulo/Notas.xml"},
        {"TEMPLATES/", base + "Templates/"},
        {"Templates/vm30/Novo.rtm", base + "Templates/vm30/Novo.rtm"},  // to be created
        {"Missing/New.rtm", base + "Missing/New.rtm"},
        {"./nfeconfig.ini", base + "./nfeconfig.ini"},
    };
    for (const Case& c : cases) EXPECT_EQ(ResolvePath(c.given), c.expected) << c.given;
    // An empty path does not resolve to the program folder.
    EXPECT_EQ(ResolvePath(""), "");
}

TEST_F(ResolvePathTest, AbsolutePathsStayButFindTheirSpelling) {
    const std::string base = folder_.Path();
    // An absolute path inside an existing folder still takes the case of the names on disk.
    EXPECT_EQ(ResolvePath(base + "TEMPLATES/Vm30/RETRATO.rtm"), base + "Templates/vm30/Retrato.rtm");
    EXPECT_EQ(ResolvePath(base + "none.txt"), base + "none.txt");
    // Paths that don't exist here only have their separators mapped.
    EXPECT_EQ(ResolvePath("C:\\Arquivos\\nfe.xml"), "C:/Arquivos/nfe.xml");
    EXPECT_EQ(ResolvePath("\\\\server\\share\\a.xml"), "//server/share/a.xml");
}

TEST_F(ResolvePathTest, PrefersTheExactSpellingAndStaysInItsFolder) {
    const std::string base = folder_.Path();
    // A second file that differs only in case; both exist because this file system tells case
    // apart.
    folder_.Write("NFECONFIG.INI", "upper");
    EXPECT_EQ(ResolvePath("NFECONFIG.INI"), base + "NFECONFIG.INI");
    EXPECT_EQ(ResolvePath("nfeconfig.ini"), base + "nfeconfig.ini");
    // Several spellings and none exact: the first in byte order, every time.
    EXPECT_EQ(ResolvePath("NfeConfig.ini"), base + "NFECONFIG.INI");
    // ".." is kept as written, while the component before it still takes its spelling from disk.
    EXPECT_EQ(FindPathIgnoringCase(base + "templates/../NFECONFIG.ini"),
              base + "Templates/../NFECONFIG.INI");
    EXPECT_EQ(FindPathIgnoringCase(base + "absent/x"), "");
    // A file used as a folder gives an empty result, just as a missing component does.
    EXPECT_EQ(FindPathIgnoringCase(base + "nfeconfig.ini/x"), "");
}

TEST_F(ResolvePathTest, NeverChangesTheCurrentFolder) {
    const auto before = std::filesystem::current_path();
    ResolvePath("templates/vm30/retrato.rtm");
    ResolvePath("missing/folder/file");
    // A change of folder would alter how every later relative path resolves.
    EXPECT_EQ(std::filesystem::current_path(), before);
}

TEST(ProgramFolderTest, OverrideAndRestore) {
    const std::string original = ProgramFolder();
    EXPECT_EQ(original.back(), '/');
    EXPECT_EQ(ExecutableFolder().back(), '/');
    {
        // The override is given no trailing slash, and ProgramFolder adds one.
        testing::ProgramFolderOverride program("/tmp/some/where");
        EXPECT_EQ(ProgramFolder(), "/tmp/some/where/");
        EXPECT_NE(ExecutableFolder(), "/tmp/some/where/");
    }
    EXPECT_EQ(ProgramFolder(), original);
    // The test binary itself must be in the executable folder, which shows that the override left
    // it alone.
    EXPECT_TRUE(std::filesystem::exists(ExecutableFolder() + "platform_tests"));
}

}  // namespace
}  // namespace trevolan
