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

TEST_F(ActionGuardWindowTest, AFailureShowsARealBoxTitledAfterTheProgram) {
    QString title;
    QString text;
    report::gui::testing::WhenModalOpens<QMessageBox>([&](QMessageBox& box) {
        title = box.windowTitle();
        text = box.text();
        box.accept();
    });
    RunGuarded([] { throw Exception("Erro de teste"); });
    EXPECT_EQ(title, QStringLiteral("Ruvadidaru de Danfes"));
    EXPECT_EQ(text, QStringLiteral("Erro de teste"));
}

}  // namespace
}  // namespace trevolan::viewer
