#include "nfe/certificates/opened_pkcs12_files.h"

namespace trevolan {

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
    if (!contents)
        contents = std::make_shared<const Pkcs12Contents>(ReadPkcs12(file.bytes, password));
    return contents;
}

void OpenedPkcs12Files::KeepOnly(const std::set<std::string>& paths) {
    std::lock_guard lock(mutex_);
    std::erase_if(files_, [&](const auto& file) { return !paths.contains(file.first); });
}

}  // namespace trevolan
