/*
 * Supplies the console form of UserInterface and the process-wide choice of the current
 * UserInterface. Messages go to one stream and error details to a second one, while the dialog
 * questions get no answer. CurrentUserInterface returns the registered object when there is one,
 * and otherwise a console created on first use.
 */
#include "platform/user_interface.h"

#include <atomic>
#include <iostream>

namespace trevolan {
namespace {

// CR and CR LF become LF, a lone LF stays, and one final LF and a flush follow: "a\r\nb\rc" prints
// as "a\nb\nc\n".
void PrintLines(std::ostream& out, const std::string& text) {
    std::string lines;
    lines.reserve(text.size() + 1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            lines.push_back('\n');
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            lines.push_back(text[i]);
        }
    }
    out << lines << '\n' << std::flush;
}

std::atomic<UserInterface*>& Registered() {
    static std::atomic<UserInterface*> userInterface{nullptr};
    return userInterface;
}

}  // namespace

ConsoleUserInterface::ConsoleUserInterface() : ConsoleUserInterface(std::cout, std::cerr) {}
ConsoleUserInterface::ConsoleUserInterface(std::ostream& out)
    : ConsoleUserInterface(out, std::cerr) {}
ConsoleUserInterface::ConsoleUserInterface(std::ostream& out, std::ostream& detailOut)
    : out_(out), detailOut_(detailOut) {}

void ConsoleUserInterface::ShowInformation(const std::string& text) { PrintLines(out_, text); }

void ConsoleUserInterface::ShowError(const std::string& text, const std::string& detail) {
    PrintLines(out_, text);
    // An empty detail prints nothing, so no blank line reaches the detail stream.
    if (!detail.empty()) PrintLines(detailOut_, detail);
}

// A console shows no dialog, so this question returns no answer.
std::optional<std::string> ConsoleUserInterface::AskSaveFileName(const std::string&,
                                                                 const std::string&,
                                                                 const std::string&) {
    return std::nullopt;
}

std::optional<std::string> ConsoleUserInterface::AskFolder(const std::string&) {
    return std::nullopt;
}

// Stores the pointer without taking ownership; the object must outlive its use, and nullptr brings
// back the console fallback.
void SetUserInterface(UserInterface* userInterface) { Registered().store(userInterface); }

UserInterface& CurrentUserInterface() {
    if (UserInterface* registered = Registered().load()) return *registered;
    static ConsoleUserInterface console;
    return console;
}

}  // namespace trevolan
