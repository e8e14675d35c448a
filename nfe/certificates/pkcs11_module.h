#pragma once

#include "nfe/certificates/p11_library.h"

#include <mutex>
#include <string>
#include <vector>

namespace trevolan {

// A PKCS#11 module loaded through libp11, once per path, and kept for the life of the process:
// keys handed out by its tokens point into it, and the module's login state is per process, as
// a smart-card provider's PIN is. Its slots are listed when it is loaded, so a token inserted
// later is seen by the next process.
class Pkcs11Module {
public:
    // A module that cannot be loaded (none installed at the path) is a reader with no card in
    // it: it has no tokens, and the next Get tries to load it again. Raises
    // EvlxDependencyException when libp11 itself is missing.
    static Pkcs11Module& Get(const std::string& path);

    // Every call into the module holds this lock.
    std::mutex& Mutex() { return mutex_; }
    // The slots that hold an initialised token.
    std::vector<PKCS11_SLOT*> TokenSlots() const;
    // The slot of the token with this label, null when none.
    PKCS11_SLOT* FindToken(const std::string& label) const;

    Pkcs11Module(const Pkcs11Module&) = delete;
    Pkcs11Module& operator=(const Pkcs11Module&) = delete;

private:
    Pkcs11Module() = default;
    // Raises Exception naming the module when it cannot be loaded.
    explicit Pkcs11Module(const std::string& path);

    std::mutex mutex_;
    PKCS11_CTX* context_ = nullptr;
    PKCS11_SLOT* slots_ = nullptr;
    unsigned int slotCount_ = 0;
};

// The id of a token object in upper-case hex.
std::string Pkcs11IdText(const unsigned char* id, std::size_t length);

}  // namespace trevolan
