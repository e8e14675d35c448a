#include "viewer/gui/action_guard.h"

#include <gtest/gtest.h>
#include <QMessageBox>

#include <stdexcept>

#include "platform/exception.h"
#include "viewer_gui_test_support.h"

namespace trevolan::viewer {
namespace {

using testing::Box;
using testing::RecordingUserInterface;

TEST(ActionGuard, ShowsFailuresAndKeepsTheSilentAbortSilent) {
    RecordingUserInterface boxes;
    RunGuarded([] { throw std::runtime_error("falhou"); });
    RunGuarded([] { throw Exception("Arquivo não encontrado: /x.xml"); }, FailureBox::Information);
    RunGuarded([] { throw EAbort(); });
    RunGuarded([] {});
    EXPECT_EQ(boxes.boxes, (std::vector<Box>{{"error", "falhou"},
                                             {"information", "Arquivo não encontrado: /x.xml"}}));
}

class ActionGuardWindowTest : public testing::ViewerTest {};

// The box is wide enough for its title in a bold title-bar font, with room beside it for the
// title bar's icon and buttons, so that the window manager does not cut it.
TEST_F(ActionGuardWindowTest, AFailureShowsARealBoxTitledAfterTheProgram) {
    QString title;
    QString text;
    int width = 0;
    int titleWidth = 0;
    report::gui::testing::WhenModalOpens<QMessageBox>([&](QMessageBox& box) {
        title = box.windowTitle();
        text = box.text();
        width = box.width();
        QFont bold = box.font();
        bold.setBold(true);
        titleWidth = QFontMetrics(bold).horizontalAdvance(title);
        box.accept();
    });
    RunGuarded([] { throw Exception("Erro de teste"); });
    EXPECT_EQ(title, QStringLiteral("Ruvadidaru de Danfes"));
    EXPECT_EQ(text, QStringLiteral("Erro de teste"));
    EXPECT_GE(width, titleWidth + 100);
}

}  // namespace
}  // namespace trevolan::viewer
