#pragma once

#include <string>
#include <vector>

#include "nfe/certificates/certificate_store.h"

namespace trevolan {

// A store kept in a folder: per certificate "<thumbprint>.pem" (public) and "<thumbprint>.key"
// (PKCS#8, owner-only, encrypted with the PIN it was added with when one was given). Files are
// visited in the order they were added (modification time, then name). A missing folder is an
// empty store; the folder is made, owner-only, by the first Add.
class FolderCertificateStore : public CertificateStore {
public:
    FolderCertificateStore(int location, std::string folder);

    std::vector<StoredCertificate> Certificates() const override;
    CertificateKeyPair KeyPair(const std::string& providerName,
                               const std::string& containerName) const override;
    unsigned long Unlock(const StoredCertificate& entry, const std::string& pin) override;
    bool Remove(const StoredCertificate& entry) override;
    void Add(X509* certificate, EVP_PKEY* privateKey, const std::string& pin) override;

    static constexpr const char* kProviderName = "arquivo";

private:
    std::string CertificateFile(const std::string& containerName) const;
    std::string KeyFile(const std::string& containerName) const;

    std::string folder_;
};

}  // namespace trevolan
