/*
 * Drives the viewer's main window by keyboard and by dropping files on it, and checks what opens,
 * scrolls, closes or gets refused. Before each test the fixture builds a fresh form, shows it and
 * waits until it is the active window. Drop plays a drag in two steps: it sends a drag-enter and
 * then a drop to the window's centre, and it stops after the enter when the window turns the files
 * down. The tests cover the file actions' shortcuts, the keys that open, scroll, close and quit,
 * and drops of valid, refused and non-XML files.
 */
#include <gtest/gtest.h>
#include <QAction>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QUrl>

#include "report/gui/preview_widget.h"
#include "viewer/gui/frm_zur_aruza.h"
#include "viewer/gui/ribbon_bar.h"
#include "viewer_gui_test_support.h"

namespace trevolan::viewer {
namespace {

using testing::Box;
using testing::RecordingUserInterface;

class KeyboardAndDropTest : public testing::ViewerTest {
protected:
    void SetUp() override {
        form_ = NewForm();
        form_->show();
        form_->activateWindow();
        // The actions' keyboard shortcuts only fire in the active window, so the tests must not
        // start until the window manager has really activated it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
    }

    // Drags the files over the window and drops them there; false when the window refuses them.
    bool Drop(const QList<QUrl>& files) {
        // The events hold only a pointer to this data, so it must stay alive until both sends have
        // returned.
        QMimeData data;
        data.setUrls(files);
        const QPoint middle = form_->rect().center();
        QDragEnterEvent enter(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(form_.get(), &enter);
        // A real drag never delivers a drop after a refused enter, so none is sent here, and an
        // empty list or a refused file yields false.
        if (!enter.isAccepted()) return false;
        QDropEvent drop(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(form_.get(), &drop);
        // Whether the drop is accepted is set by the window's own handler during the synchronous
        // send.
        return drop.isAccepted();
    }

    std::unique_ptr<TFrmZurAruza> form_;
};

// Each file action must have its standard shortcut, sit in the application menu, and show its keys
// in its tooltip in the platform's native text.
TEST_F(KeyboardAndDropTest, TheFileActionsHaveTheDesktopsKeysShownBesideThem) {
    const struct {
        const char* action;
        const char* keys;
    } shortcuts[] = {
        {"ActOpen", "Ctrl+O"},  {"ActExport", "Ctrl+Shift+S"}, {"ActPrint", "Ctrl+P"},
        {"ActClose", "Ctrl+W"}, {"ActExit", "Ctrl+Q"},
    };
    for (const auto& shortcut : shortcuts) {
        QAction* action = form_->Action(shortcut.action);
        const QKeySequence keys(QString::fromLatin1(shortcut.keys));
        // Streaming the action's name tells which row of the table failed.
        EXPECT_EQ(action->shortcut(), keys) << shortcut.action;
        EXPECT_TRUE(form_->Ribbon().ApplicationMenu().actions().contains(action))
            << shortcut.action;
        EXPECT_TRUE(action->toolTip().contains(keys.toString(QKeySequence::NativeText)))
            << action->toolTip().toStdString();
    }
}

// Ctrl+O opens the open dialog; once the file is open the keyboard is on the page, so PageDown
// scrolls it; Ctrl+W closes the file and Ctrl+Q the window.
TEST_F(KeyboardAndDropTest, TheKeysOpenCloseAndTurnThePage) {
    const std::string longInvoice = WriteLongInvoice();
    bool dialogOpened = false;
    // The dialog runs modally inside the Ctrl+O key click, so this handler has already chosen the
    // file and accepted by the time the click returns.
    report::gui::testing::WhenModalOpens<QFileDialog>([&](QFileDialog& dialog) {
        dialogOpened = true;
        report::gui::testing::ChooseAndAccept(dialog, QString::fromStdString(longInvoice));
    });
    QTest::keyClick(form_.get(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_TRUE(dialogOpened);
    ASSERT_TRUE(form_->IsOpen());

    // The window manager gives the window back its activation when the dialog closes.
    form_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
    // PageDown is sent to whichever widget has focus, so the preview must hold the focus once the
    // file is open.
    ASSERT_EQ(QApplication::focusWidget(), &form_->Preview());
    // The long invoice is taller than the view, so a PageDown from this starting value has room to
    // raise the scroll bar.
    const int top = form_->Preview().verticalScrollBar()->value();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
    EXPECT_GT(form_->Preview().verticalScrollBar()->value(), top);

    QTest::keyClick(form_.get(), Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(form_->IsOpen());
    QTest::keyClick(form_.get(), Qt::Key_Q, Qt::ControlModifier);
    // Ctrl+Q only hides the window; the form object lives on in form_ until the fixture ends.
    EXPECT_FALSE(form_->isVisible());
}

// Of the two dropped files only the first is opened, so exactly one entry reaches the recent list.
TEST_F(KeyboardAndDropTest, ADroppedXmlFileOpensAsWithAbrirAndTheFirstOfSeveral) {
    const std::string second = folder_.Write("segunda.xml", trevolan::testing::ReadFile(sample_));
    ASSERT_TRUE(Drop({QUrl::fromLocalFile(QString::fromStdString(sample_)),
                      QUrl::fromLocalFile(QString::fromStdString(second))}));
    // The file opens after the drop event has returned, so the test polls for up to two seconds.
    ASSERT_TRUE(QTest::qWaitFor([this] { return form_->IsOpen(); }, 2000));
    // Comparing as QFileInfo matches the same file even when the two paths are spelled
    // differently.
    EXPECT_EQ(QFileInfo(form_->CurrentFile()), QFileInfo(QString::fromStdString(sample_)));
    EXPECT_EQ(form_->RecentItems().size(), 1);
    EXPECT_TRUE(
        QTest::qWaitFor([this] { return QApplication::focusWidget() == &form_->Preview(); }, 2000));

    // What is not a local XML file is refused while it is dragged.
    const std::string text = folder_.Write("nota.txt", "texto");
    // Each refused entry is paired with a valid XML file, which shows that one bad entry is enough
    // to refuse the whole drop.
    const QUrl refused[] = {QUrl::fromLocalFile(QString::fromStdString(text)),
                            QUrl(QStringLiteral("https://www.example.com/nota.xml"))};
    for (const QUrl& file : refused) {
        EXPECT_FALSE(Drop({file, QUrl::fromLocalFile(QString::fromStdString(second))}))
            << file.toString().toStdString();
    }
    // An empty list of files is refused too.
    EXPECT_FALSE(Drop({}));
}

// A file the data module refuses shows its one box, as when it comes through the dialog.
TEST_F(KeyboardAndDropTest, ADroppedFileThatIsRefusedShowsItsBox) {
    // The content is well-formed XML that the data module still rejects, and the box text carries
    // the full path.
    const std::string refused = folder_.Write("nota.xml", "<nfeProc><NFe/></nfeProc>");
    RecordingUserInterface boxes;
    ASSERT_TRUE(Drop({QUrl::fromLocalFile(QString::fromStdString(refused))}));
    // The box appears after the drop has returned, so the test waits for it.
    ASSERT_TRUE(QTest::qWaitFor([&boxes] { return !boxes.boxes.empty(); }, 2000));
    EXPECT_EQ(
        boxes.boxes,
        (std::vector<Box>{{"information", "Arquivo: " + refused + " não é um arquivo válido"}}));
    EXPECT_FALSE(form_->IsOpen());
}

}  // namespace
}  // namespace trevolan::viewer
