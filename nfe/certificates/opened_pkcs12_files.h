#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "nfe/certificates/pkcs12_contents.h"

namespace trevolan {

// The PKCS#12 files the process has opened, by path, with what each password gave. The same
// bytes opened with the same password give the same contents, so the stores a program makes for
// its loads, searches and signatures decrypt a file once; the caller reads the file every time,
// so a file replaced in any way, its time kept or not, is opened anew. The passwords and keys
// held here stay in memory and are never written or logged.
class OpenedPkcs12Files {
public:
    // The one table of the process; safe to use from several threads.
    static OpenedPkcs12Files& Process();

    std::shared_ptr<const Pkcs12Contents> Open(const std::string& path, std::string bytes,
                                               const std::string& password);
    // Forgets the files of the folder (a path ending in "/") but those of the paths, which are
    // the PKCS#12 files found there now; files of other folders stay.
    void KeepOnly(const std::string& folder, const std::set<std::string>& paths);

private:
    struct OpenedFile {
        std::string bytes;
        std::map<std::string, std::shared_ptr<const Pkcs12Contents>> byPassword;
    };

    std::mutex mutex_;
    std::map<std::string, OpenedFile> files_;
};

}  // namespace trevolan
