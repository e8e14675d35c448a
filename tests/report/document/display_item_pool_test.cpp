#include "report/document/document.h"

#include <gtest/gtest.h>

namespace trevolan::report {
namespace {

// A freed document's page lists come back, empty but with their memory, to the next document
// laid out on the same thread.
TEST(DisplayItemPoolTest, NextDocumentReusesTheListsOfAFreedOne) {
    const std::shared_ptr<const TextMeasurer> measurer = TextMeasurer::Create();
    const DisplayItem* firstItems = nullptr;
    {
        DocumentBuilder builder({100, 100}, measurer);
        const std::size_t page = builder.AddPage();
        for (int index = 0; index < 500; ++index) builder.Add(page, Line{});
        std::shared_ptr<const Document> document = builder.Finish();
        firstItems = document->Pages()[0].items.data();
    }
    DocumentBuilder builder({100, 100}, measurer);
    const std::size_t page = builder.AddPage();
    const std::vector<DisplayItem>& items = builder.Items(page);
    EXPECT_TRUE(items.empty());
    EXPECT_GE(items.capacity(), 500u);
    EXPECT_EQ(items.data(), firstItems);
}

}  // namespace
}  // namespace trevolan::report
