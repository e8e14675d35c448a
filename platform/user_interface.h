#pragma once

#include <iosfwd>
#include <optional>
#include <string>

namespace trevolan {

// What code below the windows asks of the user. The console implementation prints boxes as lines
// and answers dialogs with "cancelled"; the windowed programs register one that shows dialogs.
class UserInterface {
public:
    virtual ~UserInterface() = default;

    virtual void ShowInformation(const std::string& text) = 0;
    virtual void ShowError(const std::string& text) = 0;
    // filter lists "Description|*.ext" pairs separated by "|", as the save dialogs take them.
    // std::nullopt when the user cancels.
    virtual std::optional<std::string> AskSaveFileName(const std::string& title,
                                                       const std::string& defaultName,
                                                       const std::string& filter) = 0;
    virtual std::optional<std::string> AskFolder(const std::string& title) = 0;
};

// Prints each box's text as lines on its stream (standard output by default), with CR and CR LF
// turned into line feeds so a terminal shows every line, and cancels every dialog.
class ConsoleUserInterface : public UserInterface {
public:
    ConsoleUserInterface();
    explicit ConsoleUserInterface(std::ostream& out);

    void ShowInformation(const std::string& text) override;
    void ShowError(const std::string& text) override;
    std::optional<std::string> AskSaveFileName(const std::string& title,
                                               const std::string& defaultName,
                                               const std::string& filter) override;
    std::optional<std::string> AskFolder(const std::string& title) override;

private:
    std::ostream& out_;
};

// Registers the services for the whole process; nullptr restores the console implementation.
// The caller keeps the object alive while it is registered.
void SetUserInterface(UserInterface* userInterface);
UserInterface& CurrentUserInterface();

}  // namespace trevolan
