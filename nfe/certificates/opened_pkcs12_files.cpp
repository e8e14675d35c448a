#include "nfe/certificates/opened_pkcs12_files.h"

namespace trevolan {

OpenedPkcs12Files& OpenedPkcs12Files::Process() {
    // Never freed: keys handed out from it may be used until the process ends.
    static auto* const files = new OpenedPkcs12Files();
    return *files;
}

std::shared_ptr<const Pkcs12Contents> OpenedPkcs12Files::Open(const std::string& path,
                                                              std::string bytes,
                                                              const std::string& password) {
    std::lock_guard lock(mutex_);
    OpenedFile& file = files_[path];
    if (file.bytes != bytes) {
        file.bytes = std::move(bytes);
        file.byPassword.clear();
    }
    std::shared_ptr<const Pkcs12Contents>& contents = file.byPassword[password];
    // Decrypted under the lock: two stores asking for one file at once decrypt it once.
    if (!contents)
        contents = std::make_shared<const Pkcs12Contents>(ReadPkcs12(file.bytes, password));
    return contents;
}

void OpenedPkcs12Files::KeepOnly(const std::string& folder, const std::set<std::string>& paths) {
    std::lock_guard lock(mutex_);
    std::erase_if(files_, [&](const auto& file) {
        const std::string& path = file.first;
        const bool inFolder =
            path.starts_with(folder) && path.find('/', folder.size()) == std::string::npos;
        return inFolder && !paths.contains(path);
    });
}

}  // namespace trevolan
