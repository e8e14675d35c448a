/*
 * Reads and writes the welcome flag. An empty folder makes both calls do nothing, and every
 * failure is printed and swallowed so the program carries on.
 */
#include "viewer/viewer_settings.h"

#include <iostream>

#include "platform/exception.h"
#include "viewer/viewer_user_folder.h"

namespace trevolan {

ViewerSettings::ViewerSettings(std::string folder)
    : folder_(std::move(folder)),
      ini_(folder_.empty() ? std::string() : folder_ + "zuraruzaConfig.ini") {}

bool ViewerSettings::ReadWelcome() const {
    if (folder_.empty()) return true;
    try {
        // The default of true means a missing file or key still shows the welcome window.
        return ini_.ReadBool(Section, WelcomeKey, true);
    } catch (const Exception& failure) {
        std::cerr << "zuraruza: the settings were not read: " << failure.Message() << '\n';
        return true;
    }
}

void ViewerSettings::WriteWelcome(bool show) {
    if (folder_.empty()) return;
    try {
        CreateViewerUserFolder(folder_);
        ini_.WriteBool(Section, WelcomeKey, show);
    } catch (const Exception& failure) {
        std::cerr << "zuraruza: the settings were not saved: " << failure.Message() << '\n';
    }
}

}  // namespace trevolan
