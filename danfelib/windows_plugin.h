#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "danfelib/library_windows.h"

namespace trevolan {

// The library's side of its windows: stands in for the Qt plug-in in the engine's registries and
// loads the plug-in the first time a window is really asked for.
class WindowsPlugin : public report::FrontEnd,
                      public report::PrintDialog,
                      public UserInterface {
public:
    static WindowsPlugin& Instance();

    // Before each action: offers the windows to the engine when they can be shown, and withdraws
    // them otherwise, so an action without display fails plainly instead of waiting for a window
    // that never comes. Loads nothing unless the host already runs Qt.
    void OfferWindows();
    // Processes the host's window events while waiting when the host runs Qt; sleeps otherwise.
    void Wait(std::chrono::milliseconds duration);

    void ShowPreview(report::Report& report,
                     std::shared_ptr<const report::Document> document) override;
    void ShowDesigner(report::Report& report) override;
    std::optional<report::PrintChoice> Ask(
        const std::vector<report::PrinterDestination>& destinations,
        const report::PrintChoice& proposal, int pageCount) override;
    void ShowInformation(const std::string& text) override;
    void ShowError(const std::string& text, const std::string& detail) override;
    std::optional<std::string> AskSaveFileName(const std::string& title,
                                               const std::string& defaultName,
                                               const std::string& filter) override;
    std::optional<std::string> AskFolder(const std::string& title) override;

private:
    WindowsPlugin() = default;
    // The loaded plug-in; raises the engine's error naming the file and the loader's reason.
    LibraryWindows& Load();

    std::mutex loadLock_;
    LibraryWindows* loaded_ = nullptr;
};

}  // namespace trevolan
