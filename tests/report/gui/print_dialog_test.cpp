#include "report/gui/print_dialog.h"

#include <gtest/gtest.h>
#include <QRadioButton>
#include <QSpinBox>

#include "gui_test_support.h"

namespace trevolan::report::gui {
namespace {

class PrintDialogTest : public testing::QtTest {
protected:
    std::vector<PrinterDestination> destinations_{{"Arquivo", "", true}};
};

// The pages: all of them, or a range within the document that runs forwards.
TEST_F(PrintDialogTest, OffersAllPagesOrARangeWithinTheDocument) {
    PrintDialogWindow dialog(destinations_, PrintChoice{"Arquivo", 1}, 5);
    auto* all = dialog.findChild<QRadioButton*>(QStringLiteral("allPages"));
    auto* range = dialog.findChild<QRadioButton*>(QStringLiteral("pageRange"));
    auto* first = dialog.findChild<QSpinBox*>(QStringLiteral("firstPage"));
    auto* last = dialog.findChild<QSpinBox*>(QStringLiteral("lastPage"));
    ASSERT_TRUE(all && range && first && last);
    EXPECT_TRUE(all->isChecked());
    EXPECT_EQ(std::make_pair(first->minimum(), first->maximum()), std::make_pair(1, 5));
    EXPECT_EQ(std::make_pair(first->value(), last->value()), std::make_pair(1, 5));
    EXPECT_EQ(dialog.Choice().pages, PageRange{});

    // Moving one end past the other takes the other along; editing either picks the range.
    first->setValue(4);
    EXPECT_TRUE(range->isChecked());
    last->setValue(2);
    EXPECT_EQ(dialog.Choice(), (PrintChoice{"Arquivo", 1, {2, 2}}));
    first->setValue(3);
    EXPECT_EQ(dialog.Choice().pages, (PageRange{3, 3}));
    all->setChecked(true);
    EXPECT_EQ(dialog.Choice().pages, PageRange{});

    // A range proposed comes back as it was.
    PrintDialogWindow proposed(destinations_, PrintChoice{"Arquivo", 1, {2, 4}}, 5);
    EXPECT_TRUE(proposed.findChild<QRadioButton*>(QStringLiteral("pageRange"))->isChecked());
    EXPECT_EQ(proposed.Choice().pages, (PageRange{2, 4}));
}

}  // namespace
}  // namespace trevolan::report::gui
