/*
 * Checks StringList: splitting text into lines, joining them with CR LF, name=value lookup and
 * editing, index checks on delete, and loading and saving files in various encodings. LinesOf
 * builds a list from text and returns its lines, so the split cases fit on one line each.
 */
#include "platform/string_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/test_support.h"
#include "platform/exception.h"

namespace trevolan {
namespace {

std::vector<std::string> LinesOf(std::string_view text) {
    StringList list;
    list.SetText(text);
    return list.Lines();
}

TEST(StringListTest, SplitsTextAtCrLfOrCrLf) {
    using Lines = std::vector<std::string>;
    // Empty text gives no lines at all, not one empty line.
    EXPECT_EQ(LinesOf(""), Lines{});
    EXPECT_EQ(LinesOf("a"), Lines{"a"});
    EXPECT_EQ(LinesOf("a\r\n"), Lines{"a"});  // a final break adds no empty line
    EXPECT_EQ(LinesOf("a\rb\nc\r\nd"), (Lines{"a", "b", "c", "d"}));
    EXPECT_EQ(LinesOf("a\r\n\r\nb"), (Lines{"a", "", "b"}));
    EXPECT_EQ(LinesOf("a\n\rb"), (Lines{"a", "", "b"}));  // LF then CR is two breaks
    EXPECT_EQ(LinesOf("\r\n"), Lines{""});
    // Each CR is a break of its own; the last one adds nothing, so one empty line follows "a".
    EXPECT_EQ(LinesOf("a\r\r"), (Lines{"a", ""}));
    EXPECT_EQ(LinesOf(" x \t"), Lines{" x \t"});  // lines are not trimmed
}

TEST(StringListTest, JoinsTextWithCrLfAfterEveryLine) {
    StringList list;
    // An empty list gives empty text, and every line after that, the last included, ends with CR
    // LF.
    EXPECT_EQ(list.Text(), "");
    list.Add("a");
    EXPECT_EQ(list.Text(), "a\r\n");
    list.Add("");
    list.Add("S\xC3\xA3o");
    EXPECT_EQ(list.Text(), "a\r\n\r\nS\xC3\xA3o\r\n");
    // The text ends with CR LF, which adds no empty line, so splitting it again gives three lines.
    list.SetText(list.Text());
    EXPECT_EQ(list.Count(), 3u);
    EXPECT_EQ(list[2], "S\xC3\xA3o");
}

TEST(StringListTest, NamesAndValuesFollowTheClassLibraryRules) {
    StringList list;
    // Lines by index: 0 "A=1", 1 "a=2", 2 " B=space", 3 "C==x=y", 4 "novalue", 5 "D=", 6 the
    // accented name.
    list.SetText("A=1\na=2\n B=space\nC==x=y\nnovalue\nD=\n\xC3\x87\x41=accent");
    EXPECT_EQ(list.Values("a"), "1");           // case-insensitive, first match wins
    EXPECT_EQ(list.Values("B"), "");            // the name is not trimmed
    EXPECT_EQ(list.Values(" B"), "space");
    EXPECT_EQ(list.Values("C"), "=x=y");        // everything after the first "="
    EXPECT_EQ(list.Values("novalue"), "");
    EXPECT_EQ(list.Values("D"), "");
    EXPECT_EQ(list.Values("\xC3\xA7\x61"), "accent");  // "ça" matches "ÇA"
    EXPECT_EQ(list.IndexOfName("c"), 3);
    // A line with no "=" has no name, yet IndexOf finds the whole line, also regardless of case.
    EXPECT_EQ(list.IndexOfName("novalue"), -1);
    EXPECT_EQ(list.IndexOf("NOVALUE"), 4);
    EXPECT_EQ(list.IndexOf("missing"), -1);
    EXPECT_EQ(list.Names(0), "A");
    EXPECT_EQ(list.Names(3), "C");
    EXPECT_EQ(list.Names(4), "");
    // An index out of range gives an empty name instead of raising an error.
    EXPECT_EQ(list.Names(99), "");
}

TEST(StringListTest, SetValuesReplacesAppendsAndDeletes) {
    StringList list;
    list.SetText("Key=old\nkey=second\nOther=1");
    // Only the first matching line is replaced, and it takes the caller's spelling "KEY".
    list.SetValues("KEY", "new");
    EXPECT_EQ(list.Text(), "KEY=new\r\nkey=second\r\nOther=1\r\n");
    // A new name is added at the end, and its value may contain "=".
    list.SetValues("Added", "x=y");
    EXPECT_EQ(list[3], "Added=x=y");
    EXPECT_EQ(list.Values("added"), "x=y");
    list.SetValues("key", "");  // an empty value deletes the first line with that name
    EXPECT_EQ(list.Text(), "key=second\r\nOther=1\r\nAdded=x=y\r\n");
    // Deleting a name that isn't there changes nothing.
    list.SetValues("missing", "");
    EXPECT_EQ(list.Count(), 3u);
}

TEST(StringListTest, DeleteChecksTheIndex) {
    StringList list;
    list.SetText("a\nb\nc");
    list.Delete(1);
    EXPECT_EQ(list.Text(), "a\r\nc\r\n");
    try {
        // After the delete two lines remain, so index 2 is one past the end.
        list.Delete(2);
        ADD_FAILURE() << "no error past the end";
    } catch (const Exception& error) {
        EXPECT_EQ(error.Message(), "Índice de lista fora dos limites (2)");
    }
    list.Clear();
    EXPECT_EQ(list.Count(), 0u);
}

TEST(StringListTest, LoadsAnyEncodingAndSavesUtf8WithCrLf) {
    testing::TemporaryFolder folder;
    const std::string expected = "S\xC3\xA3o Paulo\r\nJos\xC3\xA9\r\n";
    // Each file has a different encoding and line break style, and all must load as the same UTF-8
    // text with CR LF.
    const std::string files[] = {
        folder.Write("utf8.txt", "S\xC3\xA3o Paulo\nJos\xC3\xA9"),
        folder.Write("bom.txt", "\xEF\xBB\xBFS\xC3\xA3o Paulo\r\nJos\xC3\xA9\r\n"),
        folder.Write("cp1252.txt", "S\xE3o Paulo\rJos\xE9\r"),
    };
    for (const std::string& file : files) {
        StringList list;
        list.LoadFromFile(file);
        EXPECT_EQ(list.Text(), expected) << file;
    }
    StringList list;
    list.LoadFromFile(files[2]);
    const std::string saved = folder.Path() + "saved.txt";
    // Saving writes UTF-8 with no byte order mark and CR LF after every line.
    list.SaveToFile(saved);
    EXPECT_EQ(testing::ReadFile(saved), expected);

    StringList missing;
    missing.Add("kept");
    // A missing file raises Exception.
    EXPECT_THROW(missing.LoadFromFile(folder.Path() + "absent.txt"), Exception);
    EXPECT_EQ(missing.Count(), 1u);  // a failed load leaves the list as it was
}

}  // namespace
}  // namespace trevolan
