/*
 * Keeps one PKCS#11 login per token name, made through a session this object holds open, and lets
 * a later unlock through only with the PIN that made that login. The constructor draws a random
 * HMAC key once; Digest keys a SHA-256 HMAC of each PIN with it, so only that digest is held.
 * Unlock asks SessionState for the kept session's state, which reopens a session when the old
 * handle no longer answers, and then either compares digests or calls C_Login and records the new
 * digest.
 */
#include "nfe/certificates/token_logins.h"

#include "foundation/signatures/crypto_library.h"
#include "nfe/certificates/certificate_store.h"
#include "platform/exception.h"

namespace trevolan {
namespace {

// Both user states count: a login shows in read-only and read-write sessions alike.
bool IsUserLoggedIn(CK_STATE state) {
    return state == CKS_RO_USER_FUNCTIONS || state == CKS_RW_USER_FUNCTIONS;
}

}  // namespace

TokenLogins::TokenLogins(CK_FUNCTION_LIST& functions) : functions_(functions) {
    // The wrapper's result 1 is success; anything else stops construction, so no object exists
    // without a key.
    if (Crypto().randBytes(digestKey_.data(), static_cast<int>(digestKey_.size())) != 1)
        throw Exception("Não foi possível gerar a chave de verificação do PIN.");
}

TokenLogins::PinDigest TokenLogins::Digest(const std::string& pin) const {
    PinDigest digest{};
    unsigned int length = 0;
    // The 32-byte digest is exactly the SHA-256 output, so the returned length is not checked.
    Crypto().hmac(Crypto().evpSha256(), digestKey_.data(), static_cast<int>(digestKey_.size()),
                  reinterpret_cast<const unsigned char*>(pin.data()), pin.size(), digest.data(),
                  &length);
    return digest;
}

CK_RV TokenLogins::SessionState(CK_SLOT_ID slot, Login& login, CK_STATE& state) {
    CK_SESSION_INFO info{};
    if (login.session != CK_INVALID_HANDLE &&
        functions_.C_GetSessionInfo(login.session, &info) == CKR_OK) {
        state = info.state;
        return CKR_OK;
    }
    // No session yet, or the token was pulled out and its sessions and login went with it.
    login = Login{};
    CK_RV result =
        functions_.C_OpenSession(slot, CKF_SERIAL_SESSION, nullptr, nullptr, &login.session);
    if (result != CKR_OK) {
        // Kept invalid so the next call tries to open a session again instead of asking a dead
        // handle.
        login.session = CK_INVALID_HANDLE;
        return result;
    }
    // A new session may already see a login made by another session of the process, so its state
    // is read rather than assumed public.
    result = functions_.C_GetSessionInfo(login.session, &info);
    state = info.state;
    return result;
}

unsigned long TokenLogins::Unlock(CK_SLOT_ID slot, const std::string& token,
                                  const std::string& pin) {
    // An unknown name gets an empty Login here, so the first call always opens a session.
    Login& login = logins_[token];
    CK_STATE state = CKS_RO_PUBLIC_SESSION;
    if (const CK_RV result = SessionState(slot, login, state); result != CKR_OK) return result;
    const PinDigest digest = Digest(pin);
    // Constant-time compare; with no digest recorded, the login was made elsewhere and every PIN
    // is refused.
    if (IsUserLoggedIn(state))
        return login.pin &&
                       Crypto().cryptoMemcmp(login.pin->data(), digest.data(), digest.size()) == 0
                   ? kUnlockOk
                   : kUnlockPinIncorrect;

    // Cleared before C_Login, so a failed login leaves no digest of an earlier PIN behind.
    login.pin.reset();
    auto* text = reinterpret_cast<unsigned char*>(const_cast<char*>(pin.data()));
    const CK_RV result = functions_.C_Login(login.session, CKU_USER, text, pin.size());
    // Logged in by something of the process other than this: the PIN that did it is unknown.
    if (result == CKR_USER_ALREADY_LOGGED_IN) return kUnlockPinIncorrect;
    if (result != CKR_OK) return result;
    login.pin = digest;
    return kUnlockOk;
}

}  // namespace trevolan
