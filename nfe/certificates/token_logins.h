#pragma once

#include <p11-kit/pkcs11.h>

#include <array>
#include <map>
#include <optional>
#include <string>

namespace trevolan {

// The logins to the tokens of one PKCS#11 module, kept while the process runs. A token's login
// belongs to the whole process (every session of the module sees it), so it is made once,
// through a session kept open for it, and never ended: ending it would take the key from every
// component signing with that token. Whether the token still holds the login is asked of the
// token each time, as a token pulled out and plugged in again has lost it. Of the PIN that made
// a login only a keyed digest is kept, to tell that PIN from another without presenting either
// to the token again. The caller serialises the calls.
class TokenLogins {
public:
    explicit TokenLogins(CK_FUNCTION_LIST& functions);

    // Unlocks the token in the slot, known by its provider name, with the PIN: presented to the
    // token only when the token holds no login; while it holds one, the PIN that made it is
    // accepted and any other is refused (kUnlockPinIncorrect) without reaching the token.
    // Returns kUnlockOk or the module's refusal (a CKR_ code).
    unsigned long Unlock(CK_SLOT_ID slot, const std::string& token, const std::string& pin);

private:
    using PinDigest = std::array<unsigned char, 32>;
    struct Login {
        CK_SESSION_HANDLE session = CK_INVALID_HANDLE;
        std::optional<PinDigest> pin;  // of the PIN that made the token's login, if we made it
    };

    // The state of the token's kept session, opening one when there is none or the one kept
    // is gone with its token.
    CK_RV SessionState(CK_SLOT_ID slot, Login& login, CK_STATE& state);
    PinDigest Digest(const std::string& pin) const;

    CK_FUNCTION_LIST& functions_;
    std::array<unsigned char, 32> digestKey_{};
    std::map<std::string, Login> logins_;
};

}  // namespace trevolan
