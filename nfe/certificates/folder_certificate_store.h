#pragma once

#include <memory>
#include <string>
#include <vector>

#include "nfe/certificates/certificate_store.h"
#include "nfe/certificates/opened_pkcs12_files.h"

namespace trevolan {

// A store kept in a folder: per certificate "<thumbprint>.pem" (public) and "<thumbprint>.key"
// (PKCS#8, owner-only, encrypted with the PIN it was added with when one was given), or a
// PKCS#12 file ".pfx" or ".p12" that an operator copied in. A PKCS#12 file is opened in memory
// with the PIN offered to OpenLockedFiles (its password), or with no password; until then its
// certificates are not listed and LockedFiles names it. It lists each of its certificates with
// the key of the file it was issued on, and each end-entity certificate whose key it lacks,
// without a key; the container of its one certificate with a key is the file's name, those of
// several are the name, "/" and the thumbprint, and the name with the thumbprint finds its
// certificate whatever the file holds. Its PIN is its password: Unlock checks that the PIN
// opens it, when it has one. The same certificate in several files is listed once, with its key,
// where the file holding the key comes; Remove takes it out of every file that holds it, writing
// a PKCS#12 file that holds others again under its password. The store changes only its own
// entries: a link in the folder is replaced or removed, never written through. Removals take
// the folder's lock, so those of several processes follow one another. Files are visited in
// the order they were added (modification time, then name): a certificate added by the store counts
// from the moment it was added, one copied in from its file's time, one linked in from the link's
// own time. Listing changes no file outside the folder. Files are read only when regular and of
// bounded size. A missing folder is an empty store; the folder is made, owner-only, by the first
// Add.
class FolderCertificateStore : public CertificateStore {
public:
    FolderCertificateStore(int location, std::string folder);

    std::vector<StoredCertificate> Certificates() const override;
    CertificateKeyPair KeyPair(const std::string& providerName,
                               const std::string& containerName) const override;
    unsigned long Unlock(const StoredCertificate& entry, const std::string& pin) override;
    bool Remove(const StoredCertificate& entry) override;
    void Add(X509* certificate, EVP_PKEY* privateKey, const std::string& pin) override;
    void OpenLockedFiles(const std::string& pin) override;
    std::vector<std::string> LockedFiles() const override;

    static constexpr const char* kProviderName = "arquivo";

private:
    std::string CertificateFile(const std::string& containerName) const;
    std::string KeyFile(const std::string& containerName) const;
    // Whether the container is a PKCS#12 file of the folder. A PEM certificate named after one
    // ("cert.pfx.pem" beside "cert.pfx") would share its container name: the PKCS#12 file,
    // which carries its key, takes the name, and the PEM file is not listed beside it.
    bool IsPkcs12Container(const std::string& containerName) const;
    // A PKCS#12 file of the folder opened with the password.
    std::shared_ptr<const Pkcs12Contents> OpenPkcs12File(const std::string& fileName,
                                                         const std::string& password) const;
    // A PKCS#12 file of the folder opened with the password it was last opened with in this
    // process, or with none when that one no longer opens it; and the password that was used.
    struct OpenedAsRemembered {
        std::shared_ptr<const Pkcs12Contents> contents;
        std::string password;
    };
    OpenedAsRemembered OpenAsRemembered(const std::string& fileName) const;
    std::shared_ptr<const Pkcs12Contents> OpenPkcs12File(const std::string& fileName) const;
    // Takes the certificate and the key it pairs with out of a PKCS#12 file of the folder that
    // is open: the file is written again, under the password it was opened with, with its other
    // certificates, their keys and its authorities, their friendly names and key ids, keeping
    // its time, mode and owner; a link is replaced by the file written, which takes the mode of
    // the link's target. A file left with no end-entity certificate is removed. True when the
    // file held the certificate.
    bool RemoveFromPkcs12File(const std::string& fileName, X509* removed) const;

    std::string folder_;
};

}  // namespace trevolan
