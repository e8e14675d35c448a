#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "nfe/certificates/pkcs12_contents.h"

namespace trevolan {

// The PKCS#12 files a store has opened, by path, with what each password gave. The same bytes
// opened with the same password give the same contents, so a load or a listing that walks a
// file several times decrypts it once; the caller reads the file every time, so a file replaced
// in any way, its time kept or not, is opened anew.
class OpenedPkcs12Files {
public:
    std::shared_ptr<const Pkcs12Contents> Open(const std::string& path, std::string bytes,
                                               const std::string& password);
    // Forgets every file but those of the paths.
    void KeepOnly(const std::set<std::string>& paths);

private:
    struct OpenedFile {
        std::string bytes;
        std::map<std::string, std::shared_ptr<const Pkcs12Contents>> byPassword;
    };

    std::mutex mutex_;
    std::map<std::string, OpenedFile> files_;
};

}  // namespace trevolan
