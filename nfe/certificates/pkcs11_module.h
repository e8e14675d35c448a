#pragma once

#include "nfe/certificates/p11_library.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "nfe/certificates/token_logins.h"

namespace trevolan {

// A PKCS#11 module loaded through libp11, once per path, and kept for the life of the process:
// keys handed out by its tokens point into it, and the login to a token is the process's, as a
// smart-card provider's PIN is. Its slots are listed when it is loaded and again, into a new
// list, when ReadSlotsAgain finds that its tokens have changed (one plugged in later). Lists
// read before are never released: releasing one would close every session of its slots and
// with them the login of those tokens, which the keys handed out from them need.
class Pkcs11Module {
public:
    // A module that cannot be loaded (none installed at the path) is a reader with no card in
    // it: it has no tokens, and the next Get tries to load it again. Raises
    // EvlxDependencyException when libp11 itself is missing.
    static Pkcs11Module& Get(const std::string& path);

    // Every call into the module holds this lock.
    std::mutex& Mutex() { return mutex_; }
    // The slots that hold an initialised token, in the newest list.
    std::vector<PKCS11_SLOT*> TokenSlots() const;
    // The slot of the token with this provider name (TokenProviderName), null when none.
    PKCS11_SLOT* FindToken(const std::string& providerName) const;
    // Reads the module's slots again when the tokens it reports differ from those of the
    // newest list; true when a new list was read.
    bool ReadSlotsAgain();
    // Unlocks the token of the slot with the PIN (TokenLogins::Unlock).
    unsigned long Unlock(PKCS11_SLOT* slot, const std::string& pin);

    Pkcs11Module(const Pkcs11Module&) = delete;
    Pkcs11Module& operator=(const Pkcs11Module&) = delete;

private:
    struct SlotList {
        PKCS11_SLOT* slots = nullptr;
        unsigned int count = 0;
    };

    Pkcs11Module() = default;
    // Raises Exception naming the module when it cannot be loaded.
    explicit Pkcs11Module(const std::string& path);
    // Reads the module's slots into a new list; false when the module could not list them.
    bool ReadSlots();

    std::mutex mutex_;
    PKCS11_CTX* context_ = nullptr;
    CK_FUNCTION_LIST* functions_ = nullptr;
    std::vector<SlotList> lists_;
    std::unique_ptr<TokenLogins> logins_;
};

// The provider name of a token: its label and, between brackets, its serial number, as two
// tokens of one label (vendors ship one default label) are two providers.
std::string TokenProviderName(const PKCS11_SLOT* slot);

// The id of a token object in upper-case hex.
std::string Pkcs11IdText(const unsigned char* id, std::size_t length);

}  // namespace trevolan
