/*
 * Tests for RecPositionIndex, which files a field under each "group=position" pair of a
 * comma-separated specification and finds it again by group and number. The first test goes
 * through lookups that should hit or miss, with duplicates, group names in other letter cases and
 * malformed pairs, then empties the index. The second test checks that a large index loses no
 * entry.
 */
#include "nfemodel/dictionary/rec_position_index.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "nfemodel/dictionary/nfe_xml_field.h"

namespace trevolan {
namespace {

TEST(RecPositionIndexTest, FindsAFieldByItsGroupInAnyCaseAndItsPlainPosition) {
    TvlxNFeXMLField name("xNome", 60), city("xMun", 60), repeat("xRepete", 60), odd("xOdd", 60),
        accented("xAcento", 60);
    RecPositionIndex index;
    EXPECT_EQ(index.Find("C", 2), nullptr) << "an empty index";
    index.Add("C=2,c02a=3", name);
    index.Add("X03=6", city);
    // Its key c=2 is the same as name's C=2, and the cases expect the first Add to keep it.
    index.Add("c=2,X03=7", repeat);
    // The cases expect only "=5", "A=B=9" and "E=-3" to register. An empty group and a negative
    // position are accepted, and the group runs up to the last '='. "01", "+4", "-0", an empty
    // position and a bare "E" register nothing.
    index.Add("E=01,E=+4,E=-0,E=,=5,E,A=B=9,E=-3,E=99999999999", odd);
    index.Add("ção=1", accented);
    const struct {
        const char* group;
        int position;
        const TvlxNFeXMLField* field;
    } cases[] = {
        {"C", 2, &name},     {"c", 2, &name},       {"C02A", 3, &name}, {"X03", 6, &city},
        {"x03", 7, &repeat}, {"C", 3, nullptr},     {"X", 6, nullptr},  {"E", 1, nullptr},
        {"E", 4, nullptr},   {"E", 0, nullptr},     {"", 5, &odd},      {"a=b", 9, &odd},
        {"E", -3, &odd},     {"ÇÃO", 1, &accented},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(std::string(testCase.group) + "=" + std::to_string(testCase.position));
        EXPECT_EQ(index.Find(testCase.group, testCase.position), testCase.field);
    }
    index.Clear();
    EXPECT_TRUE(index.Empty());
    EXPECT_EQ(index.Find("C", 2), nullptr);
}

TEST(RecPositionIndexTest, KeepsEveryItemOfALargeDictionary) {
    std::vector<std::unique_ptr<TvlxNFeXMLField>> fields;
    RecPositionIndex index;
    for (int item = 0; item < 5000; ++item) {
        fields.push_back(std::make_unique<TvlxNFeXMLField>("f" + std::to_string(item), 10));
        // There are 50 groups of 100 positions; item 1234, for example, goes to G34=24 (1234 % 50
        // = 34, 1234 / 50 = 24).
        index.Add("G" + std::to_string(item % 50) + "=" + std::to_string(item / 50),
                  *fields.back());
    }
    for (int item = 0; item < 5000; ++item)
        ASSERT_EQ(index.Find("g" + std::to_string(item % 50), item / 50), fields[item].get())
            << item;
}

}  // namespace
}  // namespace trevolan
