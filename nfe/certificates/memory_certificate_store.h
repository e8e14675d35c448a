#pragma once

#include <vector>

#include "nfe/certificates/certificate_store.h"

namespace trevolan {

// The memory store: certificates and keys added during this process, shared by every object
// that opens it and gone when the process ends.
class MemoryCertificateStore : public CertificateStore {
public:
    MemoryCertificateStore();

    std::vector<StoredCertificate> Certificates() const override;
    CertificateKeyPair KeyPair(const std::string& providerName,
                               const std::string& containerName) const override;
    unsigned long Unlock(const StoredCertificate& entry, const std::string& pin) override;
    bool Remove(const StoredCertificate& entry) override;
    void Add(X509* certificate, EVP_PKEY* privateKey, const std::string& pin) override;

    static constexpr const char* kProviderName = "memoria";
};

}  // namespace trevolan
