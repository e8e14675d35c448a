#include <gtest/gtest.h>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QStatusBar>
#include <QTabBar>
#include <QTest>

#include <filesystem>

#include "viewer/gui/frm_zur_aruza.h"
#include "viewer/gui/ribbon_bar.h"
#include "viewer/gui/ribbon_group.h"
#include "viewer/gui/window_size_settings.h"
#include "viewer/viewer_settings.h"
#include "viewer_gui_test_support.h"

namespace trevolan::viewer {
namespace {

class MainWindowSizeTest : public testing::ViewerTest {
protected:
    std::unique_ptr<TFrmZurAruza> ShowMaximized() {
        auto form = NewForm();
        form->showMaximized();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        return form;
    }

    // What a double click on the title bar does.
    static void Unmaximize(TFrmZurAruza& form) {
        form.showNormal();
        QTest::qWait(50);
    }

    // Each control of the ribbon's groups at least as wide as its own least width, the groups
    // side by side within the ribbon, and the status bar's panels side by side within it.
    static void ExpectNothingOverlaps(TFrmZurAruza& form) {
        RibbonBar& ribbon = form.Ribbon();
        for (int tab = 0; tab < ribbon.Tabs().count(); ++tab) {
            SCOPED_TRACE(ribbon.Tabs().tabText(tab).toStdString());
            ribbon.SetCurrentTab(tab);
            QTest::qWait(20);
            int right = 0;
            for (RibbonGroup* group : ribbon.findChildren<RibbonGroup*>()) {
                if (!group->isVisible()) continue;
                const QRect box(group->mapTo(&ribbon, QPoint()), group->size());
                EXPECT_GE(box.left(), right) << group->Caption().toStdString();
                EXPECT_LE(box.right(), ribbon.width()) << group->Caption().toStdString();
                right = box.right();
                for (QWidget* control : group->findChildren<QWidget*>()) {
                    if (!control->isVisible() || control->parentWidget() != group) continue;
                    EXPECT_GE(control->width(), control->minimumSizeHint().width())
                        << group->Caption().toStdString() << " "
                        << control->objectName().toStdString();
                }
            }
        }
        int right = 0;
        const QList<QLabel*> panels = form.statusBar()->findChildren<QLabel*>();
        ASSERT_EQ(panels.size(), 3);
        for (QLabel* panel : panels) {
            const QRect box = panel->geometry();
            EXPECT_GE(box.left(), right) << panel->objectName().toStdString();
            EXPECT_LE(box.right(), form.statusBar()->width()) << panel->objectName().toStdString();
            right = box.right();
        }
    }
};

TEST_F(MainWindowSizeTest, UnmaximizedTheRibbonAndTheStatusBarReadWhole) {
    auto form = ShowMaximized();
    EXPECT_TRUE(form->isMaximized());
    Unmaximize(*form);
    EXPECT_FALSE(form->isMaximized());
    EXPECT_GE(form->width(), 800);
    EXPECT_GE(form->height(), 560);
    ExpectNothingOverlaps(*form);

    // The least size the user can give it keeps them readable too.
    form->resize(200, 200);
    QTest::qWait(50);
    EXPECT_EQ(form->size(), form->minimumSize());
    ExpectNothingOverlaps(*form);
}

TEST_F(MainWindowSizeTest, TheUsersSizeComesBackUnmaximizedAtTheNextStart) {
    QSize chosen;
    {
        auto form = ShowMaximized();
        Unmaximize(*form);
        chosen = form->minimumSize() + QSize(17, 23);
        form->resize(chosen);
        QTest::qWait(50);
        form->showMaximized();
        QTest::qWait(50);
        form->close();
    }
    auto form = ShowMaximized();
    EXPECT_TRUE(form->isMaximized());
    Unmaximize(*form);
    EXPECT_EQ(form->size(), chosen);

    // Kept in Qt's settings, per user; the viewer's own files hold nothing of it.
    EXPECT_TRUE(std::filesystem::exists(configFolder_ + "Korvalis/zuraruza.conf"));
    EXPECT_EQ(trevolan::testing::ReadFile(ViewerSettings(userFolder_).FileName()),
              "[zuraruza]\r\nWelcome=1\r\n");
    EXPECT_FALSE(std::filesystem::exists(userFolder_ + "recent.dat"));
}

// A size kept on a larger monitor comes back from this screen's corner, its title bar within
// reach.
TEST_F(MainWindowSizeTest, AWindowLargerThanTheScreenComesBackWithItsTitleBarOnIt) {
    WindowSizeSettings::Write(QSize(5000, 4000));
    auto form = ShowMaximized();
    Unmaximize(*form);
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(form->size(), QSize(5000, 4000));
    EXPECT_GE(form->geometry().top(), available.top());
    EXPECT_GE(form->geometry().left(), available.left());
}

}  // namespace
}  // namespace trevolan::viewer
