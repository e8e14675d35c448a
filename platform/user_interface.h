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
    // detail is the underlying cause behind a general text ("" when there is none): a window
    // shows it on request, the console writes it to standard error.
    virtual void ShowError(const std::string& text, const std::string& detail) = 0;
    void ShowError(const std::string& text) { ShowError(text, std::string()); }
    // defaultName is a file name, or a path whose folder the dialog opens in. filter lists
    // "Description|*.ext" pairs separated by "|", as the save dialogs take them. std::nullopt
    // when the user cancels.
    virtual std::optional<std::string> AskSaveFileName(const std::string& title,
                                                       const std::string& defaultName,
                                                       const std::string& filter) = 0;
    virtual std::optional<std::string> AskFolder(const std::string& title) = 0;
};

// Prints each box's text as lines on its stream (standard output by default), with CR and CR LF
// turned into line feeds so a terminal shows every line, an error's detail on its own stream
// (standard error by default), and cancels every dialog.
class ConsoleUserInterface : public UserInterface {
public:
    ConsoleUserInterface();
    explicit ConsoleUserInterface(std::ostream& out);
    ConsoleUserInterface(std::ostream& out, std::ostream& detailOut);

    using UserInterface::ShowError;
    void ShowInformation(const std::string& text) override;
    void ShowError(const std::string& text, const std::string& detail) override;
    std::optional<std::string> AskSaveFileName(const std::string& title,
                                               const std::string& defaultName,
                                               const std::string& filter) override;
    std::optional<std::string> AskFolder(const std::string& title) override;

private:
    std::ostream& out_;
    std::ostream& detailOut_;
};

// Registers the services for the whole process; nullptr restores the console implementation.
// The caller keeps the object alive while it is registered.
void SetUserInterface(UserInterface* userInterface);
UserInterface& CurrentUserInterface();

}  // namespace trevolan
