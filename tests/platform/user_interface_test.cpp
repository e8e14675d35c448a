/*
 * Checks that ConsoleUserInterface writes each information or error box as lines ending in a
 * newline, turning a lone \r and \r\n into \n, and sends an error's cause to a second stream only
 * when one is given. It also checks that the console cancels every file or folder dialog without
 * writing anything, and that by default it writes to standard output. A final test checks that
 * SetUserInterface swaps the process-wide interface returned by CurrentUserInterface, and that
 * passing nullptr brings back the same console object.
 */
#include "platform/user_interface.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>

namespace trevolan {
namespace {

TEST(ConsoleUserInterfaceTest, PrintsBoxesAsLines) {
    std::ostringstream out;
    ConsoleUserInterface console(out);
    console.ShowInformation("Arquivo exportado com sucesso.");
    // Both the lone \r and the \r\n pair come out as \n, and one trailing \n closes the box; the
    // empty message below still produces a single newline.
    console.ShowError("N\xC3\xA3o foi poss\xC3\xADvel gravar.\rTente de novo.\r\nFim");
    console.ShowInformation("");
    EXPECT_EQ(out.str(),
              "Arquivo exportado com sucesso.\n"
              "N\xC3\xA3o foi poss\xC3\xADvel gravar.\nTente de novo.\nFim\n"
              "\n");
}

TEST(ConsoleUserInterfaceTest, PrintsAnErrorsCauseOnTheDetailStream) {
    std::ostringstream out;
    std::ostringstream detail;
    // The second stream receives only the cause, line-normalised the same way; the one-argument
    // ShowError below writes nothing to it.
    ConsoleUserInterface console(out, detail);
    console.ShowError("Erro ao visualizar a NFe.",
                      "Falta a fonte.\r\nVerifique a instala\xC3\xA7\xC3\xA3o.");
    console.ShowError("Sem detalhe.");
    EXPECT_EQ(out.str(), "Erro ao visualizar a NFe.\nSem detalhe.\n");
    EXPECT_EQ(detail.str(), "Falta a fonte.\nVerifique a instala\xC3\xA7\xC3\xA3o.\n");
}

TEST(ConsoleUserInterfaceTest, CancelsEveryDialogWithoutOutput) {
    std::ostringstream out;
    ConsoleUserInterface console(out);
    // Both dialogs answer nullopt, and the check on out shows that not even a prompt is printed.
    EXPECT_EQ(console.AskSaveFileName("Salvar", "nota.pdf", "PDF|*.pdf"), std::nullopt);
    EXPECT_EQ(console.AskFolder("Escolha a pasta"), std::nullopt);
    EXPECT_EQ(out.str(), "");
}

TEST(ConsoleUserInterfaceTest, DefaultConsoleWritesToStandardOutput) {
    ::testing::internal::CaptureStdout();
    // With nothing registered, CurrentUserInterface is a console on standard output, so the
    // capture started just above sees the text.
    CurrentUserInterface().ShowInformation(
        "para a sa\xC3\xAD"
        "da padr\xC3\xA3o");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "para a sa\xC3\xAD"
              "da padr\xC3\xA3o\n");
}

class RecordingUserInterface : public UserInterface {
public:
    MOCK_METHOD(void, ShowInformation, (const std::string&), (override));
    MOCK_METHOD(void, ShowError, (const std::string&, const std::string&), (override));
    MOCK_METHOD(std::optional<std::string>, AskSaveFileName,
                (const std::string&, const std::string&, const std::string&), (override));
    MOCK_METHOD(std::optional<std::string>, AskFolder, (const std::string&), (override));
};

TEST(UserInterfaceRegistrationTest, RegisteredServicesReplaceTheConsoleUntilReset) {
    UserInterface& console = CurrentUserInterface();
    // Before any registration the current interface is the console, and its address is kept so it
    // can be compared after the reset.
    EXPECT_NE(dynamic_cast<ConsoleUserInterface*>(&console), nullptr);

    RecordingUserInterface recording;
    // The call below passes only the message, so this expectation shows that ShowError's cause
    // defaults to an empty string.
    EXPECT_CALL(recording, ShowError("falhou", ""));
    EXPECT_CALL(recording, AskFolder("Pasta")).WillOnce(::testing::Return("/tmp"));
    SetUserInterface(&recording);
    CurrentUserInterface().ShowError("falhou");
    EXPECT_EQ(CurrentUserInterface().AskFolder("Pasta"), "/tmp");
    // Resetting before recording goes out of scope stops CurrentUserInterface from handing a
    // destroyed mock to later tests.
    SetUserInterface(nullptr);
    EXPECT_EQ(&CurrentUserInterface(), &console);
}

}  // namespace
}  // namespace trevolan
