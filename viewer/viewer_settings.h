#pragma once

#include <string>

#include "platform/ini_file.h"

namespace trevolan {

// The viewer's settings file "zuraruzaConfig.ini" in its user folder: one section "zuraruza"
// with the flag "Welcome" (show the welcome window at start). The start-up, the main window and
// the welcome window each read and write it on their own, straight to disk, so the last writer
// wins. Writing is best effort: a failure is reported on standard error and never stops the
// program, since the flag only saves the user a click.
class ViewerSettings {
public:
    static constexpr const char* Section = "zuraruza";
    static constexpr const char* WelcomeKey = "Welcome";

    // folder ends with "/"; "" gives a settings file that is never read or written.
    explicit ViewerSettings(std::string folder);

    const std::string& FileName() const { return ini_.FileName(); }

    // True when the key is missing or its value is not a whole number, and when the file cannot
    // be read (reported on standard error).
    bool ReadWelcome() const;
    // Writes "1" or "0", creating the folder first when it is missing.
    void WriteWelcome(bool show);

private:
    std::string folder_;
    IniFile ini_;
};

}  // namespace trevolan
