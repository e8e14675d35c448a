#pragma once

#include <memory>
#include <string>
#include <vector>

#include "foundation/signatures/openssl_handles.h"

namespace trevolan {

// Locations of the certificate store "MY", numbered as the holder's certificate kinds are.
enum TCertStoreLocation : int {
    kMemoryStore = 0,           // a list kept by the process, empty at start
    kLocalMachineStore = 1,     // a folder of the machine (CertificateStoreFolder)
    kCurrentUserStore = 2,      // $XDG_DATA_HOME/trevolan/certificados/MY/
    kActiveDirectoryStore = 3,  // not available here: opening it fails
    kSmartCardStore = 4,        // every token of the PKCS#11 module (Pkcs11ModulePath), if any
};

// One certificate of a store, as the store's walk gives it.
struct StoredCertificate {
    X509Ptr certificate;
    std::string subjectName;   // FormatCertificateName of the subject
    std::string providerName;  // "arquivo", "memoria" or the token's label
    // The SHA-1 thumbprint in hex, the PKCS#12 file's name (with "/" and the thumbprint in a
    // file of several keys), or the token object's id in hex.
    std::string containerName;
    bool hasPrivateKey = false;
    // From a PKCS#12 file of a folder store, whose password is the PIN of its keys.
    bool inPkcs12File = false;
};

// A certificate and the private key of its container.
struct CertificateKeyPair {
    X509Ptr certificate;
    EvpPkeyPtr privateKey;
};

// Results of Unlock, numbered as PKCS#11 numbers them (CKR_...).
enum TUnlockResult : unsigned long {
    kUnlockOk = 0x00,
    kUnlockArgumentsBad = 0x07,
    kUnlockPinIncorrect = 0xA0,
    kUnlockPinLenRange = 0xA2,
};

// A store of certificates with their private keys, in the order they were added. Certificates
// are public; a key held in a file is PKCS#8, encrypted with the PIN it was added with (when
// one was given) and readable by its owner only, or inside a PKCS#12 file under its password.
class CertificateStore {
public:
    explicit CertificateStore(int location) : location_(location) {}
    virtual ~CertificateStore() = default;
    CertificateStore(const CertificateStore&) = delete;
    CertificateStore& operator=(const CertificateStore&) = delete;

    int Location() const { return location_; }

    virtual std::vector<StoredCertificate> Certificates() const = 0;
    // The certificate and key of a container; the key is null when it cannot be had (missing,
    // or locked and not unlocked). Raises Exception with the reason when the container does
    // not exist.
    virtual CertificateKeyPair KeyPair(const std::string& providerName,
                                       const std::string& containerName) const = 0;
    // Makes the key of the container usable with the PIN (logs in to the token; remembers the
    // PIN of an encrypted key file or of a PKCS#12 file, its password, for this process; a
    // PKCS#12 file made without a password takes any PIN). The PIN is never logged or kept on
    // disk.
    virtual unsigned long Unlock(const StoredCertificate& entry, const std::string& pin) = 0;
    // True when the entry was there and is gone.
    virtual bool Remove(const StoredCertificate& entry) = 0;
    // Adds a certificate with its key; the key file is encrypted with a non-empty PIN.
    // Raises Exception when the store cannot take it.
    virtual void Add(X509* certificate, EVP_PKEY* privateKey, const std::string& pin) = 0;
    // Opens with the PIN the files of the store that are read only with their password (the
    // PKCS#12 files of a folder store): their certificates are listed from then on, for the
    // life of the process. Stores without such files ignore it.
    virtual void OpenLockedFiles(const std::string& /*pin*/) {}
    // The files whose certificates are not listed because they could not be opened, each as
    // "name [reason]".
    virtual std::vector<std::string> LockedFiles() const { return {}; }
    // Reads again what the store is made of when it may have changed since it was opened (the
    // tokens plugged in); true when there was something new to read. Stores that read their
    // source on every call have nothing to do.
    virtual bool ReadAgain() { return false; }

private:
    int location_;
};

// Opens the store at a location; raises Exception with the reason when it cannot be opened. A
// store folder that does not exist, or a PKCS#11 module that cannot be loaded, opens as an empty
// store, as a smart-card store with no card inserted does.
std::unique_ptr<CertificateStore> OpenCertificateStore(int location);

// The folder of a folder store (local machine or current user), with a trailing "/". The local
// machine's folder is the setting below, else TREVOLAN_CERTIFICATE_STORE, else
// /etc/trevolan/certificados/MY/.
std::string CertificateStoreFolder(int location);
void SetLocalMachineStoreFolder(const std::string& folder);

// The PKCS#11 module of the smart-card store: the setting below, else TREVOLAN_PKCS11_MODULE,
// else the OpenSC module (found by the system loader).
std::string Pkcs11ModulePath();
void SetPkcs11ModulePath(const std::string& path);

// The SHA-1 thumbprint of the certificate in upper-case hex.
std::string CertificateThumbprint(X509* certificate);
// The DER certificate in base 64 on one line.
std::string CertificateBase64(X509* certificate);
// Negative when the first certificate became valid before the second, or as early and ends
// earlier; zero when both are valid over the same time.
int CompareValidity(X509* first, X509* second);

}  // namespace trevolan
