#pragma once

#include <string>
#include <vector>

#include "nfe/certificates/certificate_store.h"
#include "nfe/certificates/pkcs11_module.h"

namespace trevolan {

// The smart-card store: the certificates of every token of a PKCS#11 module, in the order they
// became valid. The provider name is the token's label with its serial number, the container
// the certificate's object id; the private key is the token's key object with the same id,
// usable once the token is unlocked with its PIN, which logs the process in to it for good.
// Without a module installed there are no tokens, and so no certificates.
class TokenCertificateStore : public CertificateStore {
public:
    explicit TokenCertificateStore(Pkcs11Module& module);

    std::vector<StoredCertificate> Certificates() const override;
    CertificateKeyPair KeyPair(const std::string& providerName,
                               const std::string& containerName) const override;
    unsigned long Unlock(const StoredCertificate& entry, const std::string& pin) override;
    bool Remove(const StoredCertificate& entry) override;
    // Reads the module's tokens again when they have changed (a token plugged in).
    bool ReadAgain() override;
    // Tokens get their keys from their own tools; raises Exception.
    void Add(X509* certificate, EVP_PKEY* privateKey, const std::string& pin) override;

private:
    Pkcs11Module& module_;
};

}  // namespace trevolan
