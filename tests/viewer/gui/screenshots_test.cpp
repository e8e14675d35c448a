#include <gtest/gtest.h>
#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QPainter>
#include <QToolButton>

#include <cstdlib>

#include "viewer/gui/frm_bemvindo.h"
#include "viewer/gui/frm_sobre.h"
#include "viewer/gui/ribbon_bar.h"
#include "viewer/viewer_settings.h"
#include "viewer_gui_test_support.h"

namespace trevolan::viewer {
namespace {

// Pictures of the viewer's windows for people to look at, written only when
// TREVOLAN_SCREENSHOT_FOLDER names a folder (scripts/screenshots.sh runs this under Xvfb).
class ViewerScreenshots : public testing::ViewerTest {
protected:
    void SetUp() override {
        const char* folder = std::getenv("TREVOLAN_SCREENSHOT_FOLDER");
        if (folder == nullptr || *folder == '\0') {
            GTEST_SKIP() << "TREVOLAN_SCREENSHOT_FOLDER is not set";
        }
        folder_ = QDir(QString::fromLocal8Bit(folder));
    }

    void Save(QWidget& window, const QString& name) {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(300);
        const QString path = folder_.filePath(name);
        EXPECT_TRUE(window.grab().save(path)) << path.toStdString();
    }

    // The main window as the program shows it: maximised on the whole screen (there may be no
    // window manager to do it).
    void SaveMaximized(QWidget& window, const QString& name) {
        window.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
        window.setWindowState(Qt::WindowMaximized);
        Save(window, name);
    }

    QDir folder_;
};

TEST_F(ViewerScreenshots, MainWindowEmptyAndWithTheSampleInvoice) {
    std::unique_ptr<TFrmZurAruza> form = NewForm();
    SaveMaximized(*form, QStringLiteral("viewer_empty.png"));
    form->OpenNfe(QString::fromStdString(sample_));
    form->Ribbon().SetCurrentTab(TFrmZurAruza::HomeTab);
    SaveMaximized(*form, QStringLiteral("viewer_home.png"));
    form->Ribbon().SetCurrentTab(TFrmZurAruza::ViewTab);
    form->Action("ActFullPage")->trigger();
    SaveMaximized(*form, QStringLiteral("viewer_whole_page.png"));

    // The application menu with the recent files, drawn over the window.
    QMenu& menu = form->Ribbon().ApplicationMenu();
    menu.popup(form->Ribbon().ApplicationButton().mapToGlobal(
        QPoint(0, form->Ribbon().ApplicationButton().height())));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    QTest::qWait(300);
    QPixmap picture = form->grab();
    {
        QPainter painter(&picture);
        painter.drawPixmap(form->mapFromGlobal(menu.mapToGlobal(QPoint(0, 0))), menu.grab());
    }
    EXPECT_TRUE(picture.save(folder_.filePath(QStringLiteral("viewer_menu.png"))));
    menu.hide();
}

TEST_F(ViewerScreenshots, WelcomeAndAboutWindows) {
    ViewerSettings settings(userFolder_);
    TFrmbemvindo welcome(settings, urlOpener_);
    Save(welcome, QStringLiteral("viewer_welcome.png"));
    TFrmSobre about(urlOpener_);
    Save(about, QStringLiteral("viewer_about.png"));
}

}  // namespace
}  // namespace trevolan::viewer
