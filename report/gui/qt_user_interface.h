#pragma once

#include <optional>
#include <string>

#include "platform/user_interface.h"

class QString;
class QWidget;

namespace trevolan::report::gui {

// The windowed user-interface services: modal message boxes and the file and folder dialogs,
// owned by the active window. Programs register one at start-up (SetUserInterface), so code below
// the windows never includes Qt.
class QtUserInterface : public UserInterface {
public:
    // An information box: information icon, OK button.
    void ShowInformation(const std::string& text) override;
    // An error box: error icon, OK button; a detail goes into the box's details area.
    using UserInterface::ShowError;
    void ShowError(const std::string& text, const std::string& detail) override;
    // Asks before replacing an existing file.
    std::optional<std::string> AskSaveFileName(const std::string& title,
                                               const std::string& defaultName,
                                               const std::string& filter) override;
    std::optional<std::string> AskFolder(const std::string& title) override;

    // "Description|*.a;*.b|Other|*.c" as Qt's name filters: "Description (*.a *.b);;Other (*.c)".
    static QString NameFilters(const std::string& filter);
};

}  // namespace trevolan::report::gui
