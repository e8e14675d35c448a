#include "danfelib/windows_plugin.h"

#include <dlfcn.h>

#include <filesystem>
#include <thread>

#include "report/text/report_error.h"

namespace trevolan {

namespace {

// Qt is already in the process when the host is a Qt program (or a window was opened before):
// then the plug-in costs nothing to load, and the host's event loop must keep running.
bool QtInProcess() {
    void* core = ::dlopen("libQt6Core.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (core == nullptr) {
        return false;
    }
    ::dlclose(core);
    return true;
}

// The folder of libtrevolan.so itself, not the host program's: the plug-in is installed beside it.
std::string PluginPath() {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&QtInProcess), &info) == 0 || info.dli_fname == nullptr) {
        return kLibraryWindowsPlugin;
    }
    return (std::filesystem::path(info.dli_fname).parent_path() / kLibraryWindowsPlugin).string();
}

}  // namespace

WindowsPlugin& WindowsPlugin::Instance() {
    static WindowsPlugin plugin;
    return plugin;
}

LibraryWindows& WindowsPlugin::Load() {
    std::lock_guard<std::mutex> lock(loadLock_);
    if (loaded_ != nullptr) {
        return *loaded_;
    }
    const std::string path = PluginPath();
    // Never unloaded: its Qt application and windows stay valid until the process ends.
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    const char* failure = module == nullptr ? ::dlerror() : nullptr;
    auto* entry =
        module == nullptr
            ? nullptr
            : reinterpret_cast<LibraryWindows* (*)()>(::dlsym(module, kLibraryWindowsEntry));
    if (entry == nullptr) {
        throw report::ReportError(
            "A biblioteca do DANFE não conseguiu carregar suas janelas (" + path +
            "): " + (failure != nullptr ? failure : "ponto de entrada não encontrado"));
    }
    loaded_ = entry();
    return *loaded_;
}

void WindowsPlugin::OfferWindows() {
    bool available = report::EnvironmentNamesDisplay();
    if (QtInProcess()) {
        try {
            available = Load().DisplayAvailable();
        } catch (const report::ReportError&) {
            // Offered all the same: the first window asked for then says why it cannot open.
            available = true;
        }
    }
    report::RegisterFrontEnd(available ? this : nullptr);
    report::RegisterPrintDialog(available ? this : nullptr);
    SetUserInterface(available ? this : nullptr);
}

void WindowsPlugin::Wait(std::chrono::milliseconds duration) {
    if (QtInProcess()) {
        try {
            Load().Wait(duration);
            return;
        } catch (const report::ReportError&) {
            // Without the plug-in the host's events cannot be processed here: a plain wait.
        }
    }
    std::this_thread::sleep_for(duration);
}

void WindowsPlugin::ShowPreview(report::Report& report,
                                std::shared_ptr<const report::Document> document) {
    Load().FrontEnd().ShowPreview(report, std::move(document));
}

void WindowsPlugin::ShowDesigner(report::Report& report) { Load().FrontEnd().ShowDesigner(report); }

std::optional<report::PrintChoice> WindowsPlugin::Ask(
    const std::vector<report::PrinterDestination>& destinations,
    const report::PrintChoice& proposal, int pageCount) {
    return Load().PrintDialog().Ask(destinations, proposal, pageCount);
}

void WindowsPlugin::ShowInformation(const std::string& text) {
    Load().UserInterface().ShowInformation(text);
}

void WindowsPlugin::ShowError(const std::string& text, const std::string& detail) {
    Load().UserInterface().ShowError(text, detail);
}

std::optional<std::string> WindowsPlugin::AskSaveFileName(const std::string& title,
                                                          const std::string& defaultName,
                                                          const std::string& filter) {
    return Load().UserInterface().AskSaveFileName(title, defaultName, filter);
}

std::optional<std::string> WindowsPlugin::AskFolder(const std::string& title) {
    return Load().UserInterface().AskFolder(title);
}

}  // namespace trevolan
