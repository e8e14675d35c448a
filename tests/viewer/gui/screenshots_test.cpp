/*
 * Saves pictures of the main window (empty, with the sample invoice, at whole-page zoom and with
 * its application menu open) and of the welcome and about windows. Every test is skipped unless
 * the screenshot helper is enabled.
 */
#include <gtest/gtest.h>
#include <QMenu>
#include <QPainter>
#include <QTest>
#include <QToolButton>

#include "viewer/gui/frm_bemvindo.h"
#include "viewer/gui/frm_sobre.h"
#include "viewer/gui/ribbon_bar.h"
#include "viewer/viewer_settings.h"
#include "viewer_gui_test_support.h"

namespace trevolan::viewer {
namespace {

// Pictures of the viewer's windows for people to look at.
class ViewerScreenshots : public testing::ViewerTest {
protected:
    void SetUp() override {
        if (!shots_.Enabled()) GTEST_SKIP() << "TREVOLAN_SCREENSHOT_FOLDER is not set";
    }

    report::gui::testing::Screenshots shots_;
};

TEST_F(ViewerScreenshots, MainWindowEmptyAndWithTheSampleInvoice) {
    std::unique_ptr<TFrmZurAruza> form = NewForm();
    shots_.SaveMaximized(*form, QStringLiteral("viewer_empty.png"));
    form->OpenNfe(QString::fromStdString(sample_));
    form->Ribbon().SetCurrentTab(TFrmZurAruza::HomeTab);
    shots_.SaveMaximized(*form, QStringLiteral("viewer_home.png"));
    form->Ribbon().SetCurrentTab(TFrmZurAruza::ViewTab);
    form->Action("ActFullPage")->trigger();
    shots_.SaveMaximized(*form, QStringLiteral("viewer_whole_page.png"));

    // The application menu with the recent files, drawn over the window.
    QMenu& menu = form->Ribbon().ApplicationMenu();
    // The menu pops up just below the application button, where a click on that button would open
    // it.
    menu.popup(form->Ribbon().ApplicationButton().mapToGlobal(
        QPoint(0, form->Ribbon().ApplicationButton().height())));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    QTest::qWait(300);
    // The popup menu is a separate window that the form's grab leaves out, so the menu's own grab
    // is painted over the picture at its position mapped into the form.
    QPixmap picture = form->grab();
    {
        // The painter is scoped so that it has finished drawing on the pixmap before the picture
        // is saved.
        QPainter painter(&picture);
        painter.drawPixmap(form->mapFromGlobal(menu.mapToGlobal(QPoint(0, 0))), menu.grab());
    }
    EXPECT_TRUE(picture.save(shots_.Path(QStringLiteral("viewer_menu.png"))));
    menu.hide();
}

TEST_F(ViewerScreenshots, WelcomeAndAboutWindows) {
    ViewerSettings settings(userFolder_);
    TFrmbemvindo welcome(settings, urlOpener_);
    shots_.Save(welcome, QStringLiteral("viewer_welcome.png"));
    TFrmSobre about(urlOpener_);
    shots_.Save(about, QStringLiteral("viewer_about.png"));
}

}  // namespace
}  // namespace trevolan::viewer
