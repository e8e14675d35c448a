/*
 * Serves the certificates of every token of the module as a certificate store: Certificates lists
 * each token's certificate objects, naming each by its token and by the text of its object id, and
 * KeyPair, Unlock and Remove use those two names to find the token and the certificate again. The
 * key of a certificate is the token's key object with the same id. Each public method holds the
 * module's mutex for its whole run, so slots and enumerated objects are never read while another
 * call changes them. Add refuses outright.
 */
#include "nfe/certificates/token_certificate_store.h"

#include <algorithm>

#include "foundation/signatures/crypto_library.h"
#include "nfe/certificates/certificate_subject.h"
#include "platform/exception.h"
#include "platform/format.h"

namespace trevolan {
namespace {

// The first certificate of the token whose id, as text, equals the container name; null when the
// token's certificates cannot be enumerated or none matches.
PKCS11_CERT* FindCertificate(PKCS11_SLOT* slot, const std::string& containerName) {
    PKCS11_CERT* certificates = nullptr;
    unsigned int count = 0;
    if (P11().enumerateCerts(slot->token, &certificates, &count) != 0) return nullptr;
    for (unsigned int i = 0; i < count; ++i)
        if (Pkcs11IdText(certificates[i].id, certificates[i].id_len) == containerName)
            return &certificates[i];
    return nullptr;
}

// A key object of the token with the id; private keys are seen only after the login.
bool HasKeyWithId(PKCS11_SLOT* slot, const unsigned char* id, std::size_t length, bool privateKey,
                  PKCS11_KEY** found = nullptr) {
    PKCS11_KEY* keys = nullptr;
    unsigned int count = 0;
    const int result = privateKey ? P11().enumerateKeys(slot->token, &keys, &count)
                                  : P11().enumeratePublicKeys(slot->token, &keys, &count);
    if (result != 0) return false;
    for (unsigned int i = 0; i < count; ++i) {
        // The lengths are compared first, so std::equal never reads past the end of either id.
        if (keys[i].id_len == length && std::equal(id, id + length, keys[i].id)) {
            if (found != nullptr) *found = &keys[i];
            return true;
        }
    }
    return false;
}

// Signing code (xmlsec) takes an RSA key for a private one only when it can read the private
// exponent, which a token never gives out. A placeholder exponent (the modulus) lets the key
// through; it is never computed with, as the token's key method does the signing.
void MarkAsPrivateKey(EVP_PKEY* key) {
    // Only RSA keys are changed; any other key, or a null one, is left as it is.
    if (key == nullptr || Crypto().evpPkeyGetBaseId(key) != EVP_PKEY_RSA) return;
    RSA* rsa = Crypto().evpPkeyGet1Rsa(key);
    if (rsa == nullptr) return;
    const BIGNUM* modulus = nullptr;
    const BIGNUM* exponent = nullptr;
    Crypto().rsaGet0Key(rsa, &modulus, nullptr, &exponent);
    // Only a key with no private exponent gets one; with null modulus and public exponent,
    // rsaSet0Key leaves those as they are and takes the duplicated modulus as its own.
    if (modulus != nullptr && exponent == nullptr)
        Crypto().rsaSet0Key(rsa, nullptr, nullptr, Crypto().bnDup(modulus));
    // Releases the reference that evpPkeyGet1Rsa took.
    Crypto().rsaFree(rsa);
}

}  // namespace

TokenCertificateStore::TokenCertificateStore(Pkcs11Module& module)
    : CertificateStore(kSmartCardStore), module_(module) {}

std::vector<StoredCertificate> TokenCertificateStore::Certificates() const {
    std::lock_guard lock(module_.Mutex());
    std::vector<StoredCertificate> certificates;
    for (PKCS11_SLOT* slot : module_.TokenSlots()) {
        PKCS11_CERT* tokenCertificates = nullptr;
        unsigned int count = 0;
        if (P11().enumerateCerts(slot->token, &tokenCertificates, &count) != 0) continue;
        for (unsigned int i = 0; i < count; ++i) {
            const PKCS11_CERT& certificate = tokenCertificates[i];
            if (certificate.x509 == nullptr) continue;
            StoredCertificate stored;
            stored.certificate = ShareX509(certificate.x509);
            stored.subjectName =
                FormatCertificateName(Crypto().x509GetSubjectName(certificate.x509));
            stored.providerName = TokenProviderName(slot);
            stored.containerName = Pkcs11IdText(certificate.id, certificate.id_len);
            // The public key object is looked for first, as it is seen without a login; a
            // certificate with an empty id counts as having no key.
            stored.hasPrivateKey = certificate.id_len > 0 &&
                                   (HasKeyWithId(slot, certificate.id, certificate.id_len, false) ||
                                    HasKeyWithId(slot, certificate.id, certificate.id_len, true));
            certificates.push_back(std::move(stored));
        }
    }
    // Empties the OpenSSL error queue of whatever the enumerations left, so a later reader of the
    // queue does not take those errors for its own.
    TakeOpenSslErrors();
    // Of certificates of one subject on several tokens (last year's token and this year's), the
    // one that became valid last, then the one valid longest, comes last and is the one chosen.
    std::stable_sort(certificates.begin(), certificates.end(), [](const auto& a, const auto& b) {
        return CompareValidity(a.certificate.get(), b.certificate.get()) < 0;
    });
    return certificates;
}

CertificateKeyPair TokenCertificateStore::KeyPair(const std::string& providerName,
                                                  const std::string& containerName) const {
    std::lock_guard lock(module_.Mutex());
    // A provider name that no token carries leaves slot null, which ends in the same exception as
    // a missing container.
    PKCS11_SLOT* slot = module_.FindToken(providerName);
    PKCS11_CERT* certificate = slot != nullptr ? FindCertificate(slot, containerName) : nullptr;
    if (certificate == nullptr || certificate->x509 == nullptr) {
        TakeOpenSslErrors();
        throw Exception(
            Format("O contêiner %s não existe no provedor %s.", {containerName, providerName}));
    }
    CertificateKeyPair pair;
    pair.certificate = ShareX509(certificate->x509);
    PKCS11_KEY* key = nullptr;
    // Without a private key object of the same id the pair holds the certificate alone, with a
    // null key, which MarkAsPrivateKey passes over.
    if (HasKeyWithId(slot, certificate->id, certificate->id_len, true, &key))
        pair.privateKey.reset(P11().getPrivateKey(key));
    MarkAsPrivateKey(pair.privateKey.get());
    TakeOpenSslErrors();
    return pair;
}

unsigned long TokenCertificateStore::Unlock(const StoredCertificate& entry,
                                            const std::string& pin) {
    std::lock_guard lock(module_.Mutex());
    PKCS11_SLOT* slot = module_.FindToken(entry.providerName);
    // With no token of that provider name the module is not asked, and kUnlockArgumentsBad is
    // returned.
    return slot != nullptr ? module_.Unlock(slot, pin) : kUnlockArgumentsBad;
}

bool TokenCertificateStore::ReadAgain() {
    std::lock_guard lock(module_.Mutex());
    return module_.ReadSlotsAgain();
}

bool TokenCertificateStore::Remove(const StoredCertificate& entry) {
    std::lock_guard lock(module_.Mutex());
    PKCS11_SLOT* slot = module_.FindToken(entry.providerName);
    PKCS11_CERT* certificate =
        slot != nullptr ? FindCertificate(slot, entry.containerName) : nullptr;
    // Zero is taken as success; a certificate that is not found counts as not removed.
    const bool removed = certificate != nullptr && P11().removeCertificate(certificate) == 0;
    TakeOpenSslErrors();
    return removed;
}

void TokenCertificateStore::Add(X509* /*certificate*/, EVP_PKEY* /*privateKey*/,
                                const std::string& /*pin*/) {
    throw Exception(
        "Certificados de cartão inteligente são gravados com as ferramentas do cartão.");
}

}  // namespace trevolan
