#pragma once

#include <openssl/pem.h>

#include <memory>
#include <string>

#include "fixtures/nfe_fixture.h"
#include "fixtures/test_support.h"
#include "foundation/signatures/openssl_handles.h"
#include "foundation/scoped_environment.h"
#include "nfe/certificates/certificate_store.h"
#include "nfe/certificates/certificate_subject.h"

namespace trevolan::testing {

inline X509Ptr LoadX509(const std::string& pem) {
    BioPtr bio = MemoryBio(pem);
    return X509Ptr(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
}

inline EvpPkeyPtr LoadKey(const std::string& pem) {
    BioPtr bio = MemoryBio(pem);
    return EvpPkeyPtr(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
}

// Adds the test certificate with its key (or without one) to the store at the location.
inline void AddToStore(int location, const TestCertificate& certificate, bool withKey = true,
                       const std::string& pin = "") {
    const X509Ptr x509 = LoadX509(certificate.certificatePem);
    const EvpPkeyPtr key = withKey ? LoadKey(certificate.privateKeyPem) : nullptr;
    OpenCertificateStore(location)->Add(x509.get(), key.get(), pin);
}

inline std::string SubjectOf(const TestCertificate& certificate) {
    return FormatCertificateName(X509_get_subject_name(LoadX509(certificate.certificatePem).get()));
}

inline std::string ContainerOf(const TestCertificate& certificate) {
    return CertificateThumbprint(LoadX509(certificate.certificatePem).get());
}

// The current user's and the local machine's stores in a temporary folder of the test.
class TemporaryCertificateStores {
public:
    TemporaryCertificateStores()
        : dataHome_("XDG_DATA_HOME", folder_.Path() + "dados"),
          localMachine_("TREVOLAN_CERTIFICATE_STORE", folder_.Path() + "maquina/MY/") {}

    const std::string& Path() const { return folder_.Path(); }

private:
    TemporaryFolder folder_;
    ScopedEnvironment dataHome_;
    ScopedEnvironment localMachine_;
};

}  // namespace trevolan::testing
