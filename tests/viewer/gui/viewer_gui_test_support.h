#pragma once

#include <gtest/gtest.h>
#include <QApplication>
#include <QFileDialog>
#include <QMenu>
#include <QSettings>
#include <QTest>
#include <QToolButton>

#include <memory>
#include <string>
#include <vector>

#include "danfe/print_test_support.h"
#include "fixtures/sample_invoice.h"
#include "fixtures/test_support.h"
#include "report/gui/gui_test_support.h"
#include "viewer/dm_actions.h"
#include "viewer/gui/frm_zur_aruza.h"
#include "viewer/gui/ribbon_bar.h"
#include "viewer/gui/url_opener.h"

namespace trevolan::viewer::testing {

using trevolan::testing::RecordingUserInterface;
using Box = RecordingUserInterface::Box;

// Records the addresses the windows ask to open.
class RecordingUrlOpener : public UrlOpener {
public:
    void Open(const QUrl& url) override { opened.push_back(url); }
    std::vector<QUrl> opened;
};

// Base of the viewer's window tests: the Qt services and windows installed as the program does,
// Qt's own (not the desktop's) file dialogs so the test can drive them, the shipped templates
// as the program folder's, and a user folder and a folder for Qt's settings of the test's own.
class ViewerTest : public report::gui::testing::QtTest {
protected:
    ViewerTest() {
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        QCoreApplication::setApplicationName(QStringLiteral("Ruvadidaru de Danfes"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QString::fromStdString(configFolder_));
    }

    std::unique_ptr<TFrmZurAruza> NewForm() {
        return std::make_unique<TFrmZurAruza>(dm_, userFolder_, urlOpener_);
    }

    // Clicks the ribbon's button of the action, as the user does.
    static void Click(TFrmZurAruza& form, const char* action) {
        auto* button =
            form.findChild<QToolButton*>(QLatin1String(action) + QStringLiteral("Button"));
        ASSERT_NE(button, nullptr) << action;
        ASSERT_TRUE(button->isEnabled()) << action;
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // The action's item in the application menu.
    static QAction* MenuItem(TFrmZurAruza& form, const QString& text) {
        for (QAction* item : form.Ribbon().ApplicationMenu().actions()) {
            if (item->text() == text) return item;
        }
        return nullptr;
    }

    // A signed invoice with enough items to fill several pages.
    std::string WriteLongInvoice() {
        trevolan::testing::NFeFixtureOptions options;
        options.itemCount = 150;
        return folder_.Write("longa.xml", trevolan::testing::MakeSignedNFe(options).xml);
    }

    // Picks the file in the next open or save dialog and confirms it.
    static void ChooseInFileDialog(const std::string& path) {
        report::gui::testing::WhenModalOpens<QFileDialog>([path](QFileDialog& dialog) {
            report::gui::testing::ChooseAndAccept(dialog, QString::fromStdString(path));
        });
    }

    trevolan::testing::TemporaryFolder folder_;
    std::string userFolder_ = folder_.Path() + "Korvalis/Ruvadidaru de Danfe/";
    // Stands in for $XDG_CONFIG_HOME.
    std::string configFolder_ = folder_.Path() + "config/";
    trevolan::testing::ProgramFolderOverride programFolder_{trevolan::testing::SourceFolder() +
                                                            "data/"};
    std::string sample_ = trevolan::testing::SampleInvoicePath();
    RecordingUrlOpener urlOpener_;
    TDmActions dm_;
};

}  // namespace trevolan::viewer::testing
