/*
 * Tests four string containers. TvlxStringStream appends CR-ended lines to one data string.
 * TvlxStringParse splits text on a delimiter of any length. TvlxCertString calls an owner callback
 * whenever its text is set. TvlxStringList checks the network-folder configuration in the program
 * folder before each file load or save.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/test_support.h"
#include "foundation/exceptions/exceptions.h"
#include "foundation/files/notifying_string_list.h"
#include "foundation/files/reconnecting_string_list.h"
#include "foundation/text/string_parse.h"
#include "foundation/text/string_stream.h"

namespace trevolan {
namespace {

using testing::ProgramFolderOverride;
using testing::ReadFile;
using testing::TemporaryFolder;

// Add appends the line plus a CR and raises Count. GetLine returns empty for any index outside the
// stored lines, negative ones included.
TEST(StringStreamTest, LinesEndAtCrAndOnlyAddCounts) {
    TvlxStringStream stream;
    stream.Add("a");
    stream.Add("b");
    EXPECT_EQ(stream.Count(), 2);
    EXPECT_EQ(stream.GetLine(0), "a");
    EXPECT_EQ(stream.GetLine(1), "b");
    EXPECT_EQ(stream.GetLine(2), "");
    EXPECT_EQ(stream.GetLine(-1), "");
    EXPECT_EQ(stream.DataString(), "a\rb\r");
}

// Loading replaces the data string, turning cp1252 into UTF-8, but leaves Count at 0. GetLine
// still finds "São", ending at the CR of the CRLF.
TEST(StringStreamTest, LoadedFileIsTheStreamAndItsUnendedLastLineIsNeverALine) {
    TemporaryFolder folder;
    const std::string path = folder.Write("log.txt", "S\xE3o\r\nfim");
    TvlxStringStream stream;
    stream.LoadFromFile(path);
    EXPECT_EQ(stream.Count(), 0);
    EXPECT_EQ(stream.DataString(), "São\r\nfim");
    EXPECT_EQ(stream.GetLine(0), "São");
    EXPECT_EQ(stream.GetLine(1), "");

    stream.Add("+");
    EXPECT_EQ(stream.Count(), 1);
    EXPECT_EQ(stream.GetLine(1), "\nfim+");
    EXPECT_THROW(stream.LoadFromFile(folder.Path() + "missing.txt"), Exception);
}

// SetText appends the delimiter unless the text already ends in it, so "a;b" is stored as "a;b;";
// items are what lies before each delimiter. Empty text gives a single empty item, leading
// delimiters give empty items, and multi-byte or two-character delimiters split the same way.
// Items are numbered from 1; 0, negative and past-the-end positions give empty.
TEST(StringParseTest, SplitsItemsAtTheDelimiter) {
    TvlxStringParse parse;
    EXPECT_EQ(parse.GetDelimiter(), ";");
    EXPECT_EQ(parse.GetText(), "");

    const struct {
        std::string delimiter;
        std::string text;
        std::string stored;
        int count;
        std::vector<std::string> items;  // positions 1, 2, ...; then one empty item past the end
    } cases[] = {
        {";", "", ";", 1, {""}},
        {";", "a;b;c", "a;b;c;", 3, {"a", "b", "c"}},
        {";", "a;b;", "a;b;", 2, {"a", "b"}},
        {";", ";;x", ";;x;", 3, {"", "", "x"}},
        {",", "ICMS,IPI", "ICMS,IPI,", 2, {"ICMS", "IPI"}},
        {"§", "ação§não", "ação§não§", 2, {"ação", "não"}},
        {"||", "a||b", "a||b||", 2, {"a", "b"}},
        {"||", "a||b||", "a||b||", 2, {"a", "b"}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.delimiter + " " + testCase.text);
        parse.SetDelimiter(testCase.delimiter);
        parse.SetText(testCase.text);
        EXPECT_EQ(parse.GetText(), testCase.stored);
        EXPECT_EQ(parse.GetCount(), testCase.count);
        for (std::size_t i = 0; i < testCase.items.size(); ++i)
            EXPECT_EQ(parse.GetItem(static_cast<int>(i) + 1), testCase.items[i]) << i + 1;
        EXPECT_EQ(parse.Items(), testCase.items);
        EXPECT_EQ(parse.GetItem(static_cast<int>(testCase.items.size()) + 1), "");
        EXPECT_EQ(parse.GetItem(0), "");
        EXPECT_EQ(parse.GetItem(-1), "");
    }
}

// ExtraiItem splits text without appending a delimiter first, yet still finds the last item. An
// empty delimiter yields empty.
TEST(StringParseTest, ExtraiItemWorksOnAnyText) {
    EXPECT_EQ(TvlxStringParse::ExtraiItem(";", "a;b;c", 1), "a");
    EXPECT_EQ(TvlxStringParse::ExtraiItem(";", "a;b;c", 3), "c");
    EXPECT_EQ(TvlxStringParse::ExtraiItem(";", "a;b;c", 4), "");
    EXPECT_EQ(TvlxStringParse::ExtraiItem(";", "", 1), "");
    EXPECT_EQ(TvlxStringParse::ExtraiItem(";", "", 2), "");
    EXPECT_EQ(TvlxStringParse::ExtraiItem("", "a;b", 1), "");
}

// Records every text that reaches DoSetText, then passes it on to the base.
class RecordingCertString : public TvlxCertString {
public:
    std::vector<std::string> seen;

protected:
    void DoSetText(const std::string& aText) override {
        seen.push_back(aText);
        TvlxCertString::DoSetText(aText);
    }
};

// Text set before any callback is installed still reaches DoSetText but tells no one.
TEST(CertStringTest, SettingTheTextSplitsItThenTellsTheOwner) {
    RecordingCertString names;
    names.SetText("sem evento");
    std::vector<std::string> told;
    std::size_t linesWhenTold = 0;
    names.SetOnSetText([&](const std::string& aText) {
        told.push_back(aText);
        // Count is already 2 inside the callback, so the text is split before the owner is told.
        linesWhenTold = names.Count();
    });
    EXPECT_TRUE(static_cast<bool>(names.GetOnSetText()));
    names.SetText("CN=EMPRESA LTDA\r\nOU=NF-e");
    EXPECT_EQ(told, std::vector<std::string>{"CN=EMPRESA LTDA\r\nOU=NF-e"});
    EXPECT_EQ(linesWhenTold, 2u);
    EXPECT_EQ(names.seen, (std::vector<std::string>{"sem evento", "CN=EMPRESA LTDA\r\nOU=NF-e"}));
}

// Setting through a plain StringList reference and loading from a file both reach the callback.
// The loaded text keeps its CRLF.
TEST(CertStringTest, EveryWayOfSettingTheTextTellsTheOwner) {
    TemporaryFolder folder;
    folder.Write("nome.txt", "CN=DO ARQUIVO\r\n");
    TvlxCertString names;
    std::vector<std::string> told;
    names.SetOnSetText([&](const std::string& aText) { told.push_back(aText); });
    StringList& plain = names;
    plain.SetText("CN=PELA LISTA");
    names.LoadFromFile(folder.Path() + "nome.txt");
    EXPECT_EQ(told, (std::vector<std::string>{"CN=PELA LISTA", "CN=DO ARQUIVO\r\n"}));
    EXPECT_EQ(names.Text(), "CN=DO ARQUIVO\r\n");
}

class ReconnectingStringListTest : public ::testing::Test {
protected:
    TemporaryFolder folder_;
    ProgramFolderOverride programFolder_{folder_.Path()};
};

// With no nfeconfig.ini, loads and saves go straight through. Saving writes UTF-8 with CRLF after
// every line.
TEST_F(ReconnectingStringListTest, LoadsAndSavesWithoutNetworkConfiguration) {
    TvlxStringList list;
    list.Add("Impressora=Padrão");
    list.Add("QtdeCopias=1");
    const std::string path = folder_.Path() + "params.txt";
    list.SaveToFile(path);
    EXPECT_EQ(ReadFile(path), "Impressora=Padr\xC3\xA3o\r\nQtdeCopias=1\r\n");

    folder_.Write("old.txt", "\xEF\xBB\xBFNome=Jo\xC3\xA3o\r\n");
    TvlxStringList loaded;
    loaded.LoadFromFile(folder_.Path() + "old.txt");
    // Loading drops the UTF-8 byte-order mark, and Values finds the key whatever its letter case.
    EXPECT_EQ(loaded.Values("nome"), "João");
}

// A configuration whose folder exists does not block file access.
TEST_F(ReconnectingStringListTest, ReachableNetworkFolderLetsFilesThrough) {
    std::filesystem::create_directories(folder_.Path() + "share");
    folder_.Write("nfeconfig.ini",
                  "[REDE]\r\nUNIDADE=Z\r\nDIRETORIO=" + folder_.Path() + "share\\\r\n");
    TvlxStringList list;
    list.Add("a");
    list.SaveToFile(folder_.Path() + "share/a.txt");
    list.LoadFromFile(folder_.Path() + "share/a.txt");
    EXPECT_EQ(list.Count(), 1u);
}

// An invalid UNIDADE makes the configuration check throw before any file access. The existing file
// is not read and the new one is not created.
TEST_F(ReconnectingStringListTest, EveryLoadAndSaveChecksTheNetworkConfigurationFirst) {
    folder_.Write("nfeconfig.ini", "[REDE]\r\nUNIDADE=Z:\r\nDIRETORIO=/mnt/nfe\r\n");
    const std::string existing = folder_.Write("existing.txt", "a\r\n");
    const std::string fresh = folder_.Path() + "fresh.txt";
    TvlxStringList list;
    EXPECT_THROW(list.LoadFromFile(existing), EvlxRedeException);
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_THROW(list.SaveToFile(fresh), EvlxRedeException);
    EXPECT_FALSE(std::filesystem::exists(fresh));
}

}  // namespace
}  // namespace trevolan
