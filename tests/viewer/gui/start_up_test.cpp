/*
 * Tests the program's start-up: the welcome flag in the user's settings file, opening the first
 * command-line argument, a recent list that persists, and the boxes shown for missing or refused
 * files. Start builds a new form, runs StartUp with the user folder and the arguments, and then
 * shows the form. WhenWelcomeOpens registers a handler for the modal welcome window. The handler
 * counts each showing, records the settings file as it stands at that moment, sets the tick box
 * and closes the window in the given way. CommandLineTest turns the welcome off first so that no
 * modal window interrupts those starts.
 */
#include "viewer/gui/p_zur_aruza.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>

#include <filesystem>

#include "viewer/gui/frm_bemvindo.h"
#include "viewer/recent_files.h"
#include "viewer/viewer_settings.h"
#include "viewer_gui_test_support.h"

namespace trevolan::viewer {
namespace {

using testing::Box;
using testing::RecordingUserInterface;

class StartUpTest : public testing::ViewerTest {
protected:
    // Runs the start-up the way the program does, then shows the main window.
    void Start(const std::vector<std::string>& arguments = {}) {
        form_ = NewForm();
        StartUp(*form_, urlOpener_, userFolder_, arguments);
        form_->show();
    }

    // The welcome window, when it opens, has the flag already written, and closes in the given
    // way with "Não abrir novamente!" ticked or not.
    void WhenWelcomeOpens(bool doNotOpenAgain, std::function<void(TFrmbemvindo&)> close) {
        report::gui::testing::WhenModalOpens<TFrmbemvindo>([this, doNotOpenAgain,
                                                            close](TFrmbemvindo& welcome) {
            ++welcomesShown_;
            // Reading the file while the window is open shows that the flag was written before it
            // appeared: Welcome=1 on a fresh profile.
            flagWhenShown_ = trevolan::testing::ReadFile(ViewerSettings(userFolder_).FileName());
            welcome.DoNotOpenAgain().setChecked(doNotOpenAgain);
            close(welcome);
        });
    }

    std::string Flag() const {
        return trevolan::testing::ReadFile(ViewerSettings(userFolder_).FileName());
    }

    std::unique_ptr<TFrmZurAruza> form_;
    int welcomesShown_ = 0;
    std::string flagWhenShown_;
};

TEST_F(StartUpTest, TheWelcomeFlagFromAFreshProfileToTheLastWriter) {
    // The profile starts fresh, with no user folder, so start-up has to create both the folder and
    // the settings file.
    ASSERT_FALSE(std::filesystem::exists(userFolder_));
    WhenWelcomeOpens(true,
                     [](TFrmbemvindo& welcome) { QTest::keyClick(&welcome, Qt::Key_Escape); });
    Start();
    EXPECT_EQ(welcomesShown_, 1);
    EXPECT_EQ(flagWhenShown_, "[zuraruza]\r\nWelcome=1\r\n");
    // With the box ticked, even closing the window with Escape writes Welcome=0.
    EXPECT_EQ(Flag(), "[zuraruza]\r\nWelcome=0\r\n");
    // The main window reads the flag as the welcome window left it.
    EXPECT_FALSE(form_->WelcomeCheck().isChecked());
    form_->close();

    // Next start: no welcome window; the user ticks "Mostrar Bem-Vindo" and leaves.
    Start();
    // The count stays at one because the flag now reads 0.
    EXPECT_EQ(welcomesShown_, 1);
    form_->WelcomeCheck().setChecked(true);
    form_->close();
    // Closing the main window writes its own check box back to the flag.
    EXPECT_EQ(Flag(), "[zuraruza]\r\nWelcome=1\r\n");

    // Shown again; closed with its button, the box left unticked.
    WhenWelcomeOpens(false, [](TFrmbemvindo& welcome) {
        QTest::mouseClick(&welcome.Iniciar(), Qt::LeftButton);
    });
    Start();
    EXPECT_EQ(welcomesShown_, 2);
    // With the box left unticked the flag stays 1, and the main window's check box shows that.
    EXPECT_TRUE(form_->WelcomeCheck().isChecked());
    form_->close();

    // Closed from the title bar, box ticked.
    WhenWelcomeOpens(true, [](TFrmbemvindo& welcome) { welcome.close(); });
    Start();
    EXPECT_EQ(welcomesShown_, 3);
    // Closing from the title bar still honours the ticked box.
    EXPECT_EQ(Flag(), "[zuraruza]\r\nWelcome=0\r\n");
}

class CommandLineTest : public StartUpTest {
protected:
    // The welcome flag is off, so Start runs without a modal window in the way.
    void SetUp() override { ViewerSettings(userFolder_).WriteWelcome(false); }
};

TEST_F(CommandLineTest, OpensTheFirstArgumentAndStoresItAbsolute) {
    const std::filesystem::path previous = std::filesystem::current_path();
    // The relative argument is resolved against the working folder, which is restored right after
    // Start so that later tests are not affected.
    std::filesystem::current_path(trevolan::testing::SourceFolder() + "data");
    RecordingUserInterface boxes;
    // Only the first argument is opened; the second causes no box and no file.
    Start({"Exemplos/nfe-exemplo.xml", "ignored"});
    std::filesystem::current_path(previous);

    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_TRUE(form_->IsOpen());
    // The recent list keeps the absolute, normalised path, not the relative argument.
    EXPECT_EQ(RecentFiles(userFolder_).Load(),
              std::vector<std::string>{std::filesystem::path(sample_).lexically_normal().string()});
}

TEST_F(CommandLineTest, TheRecentListOutlivesTheProgram) {
    const std::string copy = folder_.Write("copia.xml", trevolan::testing::ReadFile(sample_));
    Start({sample_});
    form_->OpenNfe(QString::fromStdString(copy));
    form_->close();
    // The first form is destroyed before the second start, and both use the same user folder.
    form_.reset();

    Start();
    EXPECT_FALSE(form_->IsOpen());
    ASSERT_EQ(form_->RecentItems().size(), 2);
    // The most recently opened file comes first.
    EXPECT_EQ(form_->RecentItems()[0]->text(), QStringLiteral("copia.xml"));
    EXPECT_EQ(form_->RecentItems()[1]->text(), QStringLiteral("nfe-exemplo.xml"));
    form_->RecentItems()[1]->trigger();
    EXPECT_EQ(form_->DocumentName(), QStringLiteral("nfe-exemplo.xml"));
    // Opening an entry from the list moves it to the front.
    EXPECT_EQ(form_->RecentItems()[0]->text(), QStringLiteral("nfe-exemplo.xml"));
}

TEST_F(CommandLineTest, AMissingFileIsReportedAndTheViewerStartsEmpty) {
    RecordingUserInterface boxes;
    const std::string missing = folder_.Path() + "nao-existe.xml";
    Start({missing});
    EXPECT_EQ(boxes.boxes,
              (std::vector<Box>{{"information", "Arquivo não encontrado: " + missing}}));
    EXPECT_FALSE(form_->IsOpen());
    // A failed open does not even create the recent-files file.
    EXPECT_FALSE(std::filesystem::exists(RecentFiles(userFolder_).FileName()));
}

TEST_F(CommandLineTest, ARefusedFileShowsTheRefusalOnly) {
    const std::string refused = folder_.Write("recusada.xml", "<NFe/>");
    RecordingUserInterface boxes;
    Start({refused});
    // The refusal is the only box shown.
    EXPECT_EQ(
        boxes.boxes,
        (std::vector<Box>{{"information", "Arquivo: " + refused + " não é um arquivo válido"}}));
    EXPECT_FALSE(form_->IsOpen());
}

}  // namespace
}  // namespace trevolan::viewer
