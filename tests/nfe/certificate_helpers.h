#pragma once

#include <openssl/pem.h>
#include <openssl/pkcs12.h>

#include <memory>
#include <string>
#include <vector>

#include "fixtures/nfe_fixture.h"
#include "fixtures/test_support.h"
#include "foundation/scoped_environment.h"
#include "foundation/signatures/openssl_handles.h"
#include "nfe/certificates/certificate_store.h"
#include "nfe/certificates/certificate_subject.h"
#include "nfe/signing/xml_extension.h"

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

// A PKCS#12 file holding several keys, each with its certificate, as a browser's "back up all"
// exports them ("openssl pkcs12 -export" takes one key); laid out as that command lays out one
// pair with "-name", in its default algorithms: the certificates in a safe encrypted with
// AES-256, the keys shrouded with AES-256, a SHA-256 MAC, each key and its certificate with the
// same local key id and a friendly name, "empresa 1", "empresa 2", ...
inline std::string MultiPairPkcs12(const std::vector<const TestCertificate*>& pairs,
                                   const std::string& password) {
    STACK_OF(PKCS12_SAFEBAG)* certificateBags = nullptr;
    STACK_OF(PKCS12_SAFEBAG)* keyBags = nullptr;
    for (std::size_t index = 0; index < pairs.size(); ++index) {
        const X509Ptr certificate = LoadX509(pairs[index]->certificatePem);
        const EvpPkeyPtr key = LoadKey(pairs[index]->privateKeyPem);
        unsigned char id[EVP_MAX_MD_SIZE];
        unsigned int idLength = 0;
        X509_digest(certificate.get(), EVP_sha1(), id, &idLength);
        const std::string name = "empresa " + std::to_string(index + 1);
        for (PKCS12_SAFEBAG* bag : {PKCS12_add_cert(&certificateBags, certificate.get()),
                                    PKCS12_add_key(&keyBags, key.get(), 0, PKCS12_DEFAULT_ITER,
                                                   NID_aes_256_cbc, password.c_str())}) {
            PKCS12_add_localkeyid(bag, id, static_cast<int>(idLength));
            PKCS12_add_friendlyname_utf8(bag, name.c_str(), -1);
        }
    }
    STACK_OF(PKCS7)* safes = nullptr;
    PKCS12_add_safe(&safes, certificateBags, NID_aes_256_cbc, PKCS12_DEFAULT_ITER,
                    password.c_str());
    PKCS12_add_safe(&safes, keyBags, -1, 0, nullptr);
    PKCS12* file = PKCS12_add_safes(safes, 0);
    PKCS12_set_mac(file, password.c_str(), -1, nullptr, 0, PKCS12_DEFAULT_ITER, EVP_sha256());
    BioPtr bytes(BIO_new(BIO_s_mem()));
    i2d_PKCS12_bio(bytes.get(), file);
    PKCS12_free(file);
    sk_PKCS7_pop_free(safes, PKCS7_free);
    sk_PKCS12_SAFEBAG_pop_free(keyBags, PKCS12_SAFEBAG_free);
    sk_PKCS12_SAFEBAG_pop_free(certificateBags, PKCS12_SAFEBAG_free);
    return BioBytes(bytes.get());
}

// "openssl pkcs12 -export" of the certificate and its key into the work folder under the name,
// with more options when given (a "-certfile" adds certificates); the path, "" when the command
// failed.
inline std::string MakePfx(const TemporaryFolder& work, const TestCertificate& certificate,
                           const std::string& password, const std::string& name,
                           const std::vector<std::string>& options = {}) {
    std::vector<std::string> command = {"openssl",
                                        "pkcs12",
                                        "-export",
                                        "-in",
                                        work.Write("cert.pem", certificate.certificatePem),
                                        "-inkey",
                                        work.Write("key.pem", certificate.privateKeyPem),
                                        "-out",
                                        work.Path() + name,
                                        "-passout",
                                        "pass:" + password};
    command.insert(command.end(), options.begin(), options.end());
    return RunProgram(command) ? work.Path() + name : std::string();
}

// Whether a note signed by the holder passes "xmlsec1 --verify" against the certificate alone.
inline bool SignsAs(TvlxXMLExtension& holder, const TestCertificate& certificate,
                    const TemporaryFolder& work) {
    NFeFixtureOptions options;
    options.withProtocol = false;
    std::string xml = MakeSignedNFe(options).xml;
    holder.AssinarXml(xml);
    const std::string file = work.Write("nota.xml", xml);
    const std::string trusted = work.Write("confiavel.pem", certificate.certificatePem);
    return RunProgram({"xmlsec1", "--verify", "--enabled-reference-uris", "same-doc",
                       "--id-attr:Id", "http://www.portalfiscal.inf.br/nfe:infNFe", "--trusted-pem",
                       trusted, file})
        .has_value();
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
