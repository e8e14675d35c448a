#include "platform/file_version_cache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/test_support.h"
#include "platform/exception.h"

namespace trevolan {
namespace {

using testing::TemporaryFolder;

// A cache of the joined text of some files, counting how often a value is made.
class JoinedFiles {
public:
    explicit JoinedFiles(std::size_t capacity) : cache_(capacity) {}

    std::shared_ptr<const std::string> Get(const std::vector<std::string>& paths) {
        std::string key;
        for (const std::string& path : paths) key += path + '\n';
        return cache_.Get<std::string>(key, [&](FileVersionCache::Sources& sources) {
            ++made;
            std::string joined;
            for (const std::string& path : paths) joined += sources.Read(path);
            return joined.empty() ? nullptr : std::make_shared<const std::string>(joined);
        });
    }

    int made = 0;

private:
    FileVersionCache cache_;
};

TEST(FileVersionCacheTest, KeepsTheMostRecentlyUsedValuesWithinItsBound) {
    TemporaryFolder folder;
    const std::string a = folder.Write("a", "A");
    const std::string b = folder.Write("b", "B");
    const std::string c = folder.Write("c", "C");
    const std::string empty = folder.Write("empty", "");
    JoinedFiles files(2);
    files.Get({a});
    files.Get({b});
    EXPECT_EQ(*files.Get({a}), "A");
    EXPECT_EQ(files.made, 2) << "a kept value is not made again";
    files.Get({c});  // b, the least recently used, goes
    files.Get({a});
    EXPECT_EQ(files.made, 3);
    files.Get({b});
    EXPECT_EQ(files.made, 4);

    EXPECT_EQ(files.Get({empty}), nullptr);
    EXPECT_EQ(files.Get({empty}), nullptr);
    EXPECT_EQ(files.made, 6) << "a null value is not kept";
    EXPECT_THROW(files.Get({folder.Path() + "missing"}), Exception);
}

// Every file a value was made from counts: a change to any, even with the old size and
// modification time put back, or its removal, makes the value again.
TEST(FileVersionCacheTest, AValueIsMadeAgainWhenAnyOfItsFilesChanges) {
    TemporaryFolder folder;
    const std::string top = folder.Write("top", "top;");
    const std::string part = folder.Write("part", "one");
    JoinedFiles files(4);
    EXPECT_EQ(*files.Get({top, part}), "top;one");
    EXPECT_EQ(*files.Get({top, part}), "top;one");
    EXPECT_EQ(files.made, 1);

    ASSERT_TRUE(testing::PutKeepingTheTime(part, "two", testing::TimeKeepingCopy::InPlace));
    EXPECT_EQ(*files.Get({top, part}), "top;two");
    EXPECT_EQ(files.made, 2);

    std::filesystem::remove(part);
    EXPECT_THROW(files.Get({top, part}), Exception);
}

}  // namespace
}  // namespace trevolan
