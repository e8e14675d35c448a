/*
 * Works out where each store location lives and opens the matching store. The folder and PKCS#11
 * module paths come from a value set in the process, else an environment variable, else a built-in
 * default, and both are read under one shared mutex. OpenCertificateStore maps a location number
 * to a memory, folder or token store and raises Exception for the rest. It also gives helpers for
 * single certificates: a SHA-1 thumbprint, base 64 of the DER form, and an ordering by validity
 * period.
 */
#include "nfe/certificates/certificate_store.h"

#include <openssl/sha.h>

#include <cstdlib>
#include <mutex>

#include "foundation/signatures/crypto_library.h"
#include "nfe/certificates/folder_certificate_store.h"
#include "nfe/certificates/memory_certificate_store.h"
#include "nfe/certificates/pkcs11_module.h"
#include "nfe/certificates/token_certificate_store.h"
#include "platform/exception.h"
#include "platform/format.h"
#include "platform/paths.h"
#include "platform/special_folders.h"

namespace trevolan {
namespace {

// Guards both settings below, since the setters and readers may run on different threads.
std::mutex settingsMutex;
std::string localMachineFolder;
std::string pkcs11Module;

// A set value wins, and an unset or empty environment variable falls back. For example, value ""
// with TREVOLAN_PKCS11_MODULE unset gives "opensc-pkcs11.so".
std::string Setting(const std::string& value, const char* variable, const char* fallback) {
    if (!value.empty()) return value;
    const char* environment = std::getenv(variable);
    return environment != nullptr && *environment != '\0' ? environment : fallback;
}

}  // namespace

std::string CertificateStoreFolder(int location) {
    if (location == kLocalMachineStore) {
        std::lock_guard lock(settingsMutex);
        // The trailing separator lets callers append file names directly.
        return IncludeTrailingSeparator(Setting(localMachineFolder, "TREVOLAN_CERTIFICATE_STORE",
                                                "/etc/trevolan/certificados/MY/"));
    }
    // Every other location resolves to the user's data folder, which reads no setting and so takes
    // no lock.
    const std::string dataHome = SpecialFolderPath(SpecialFolderKind::LocalAppData);
    if (dataHome.empty()) throw Exception("A pasta de dados do usuário não foi encontrada.");
    return dataHome + "/trevolan/certificados/MY/";
}

void SetLocalMachineStoreFolder(const std::string& folder) {
    std::lock_guard lock(settingsMutex);
    localMachineFolder = folder;
}

std::string Pkcs11ModulePath() {
    std::lock_guard lock(settingsMutex);
    return Setting(pkcs11Module, "TREVOLAN_PKCS11_MODULE", "opensc-pkcs11.so");
}

void SetPkcs11ModulePath(const std::string& path) {
    std::lock_guard lock(settingsMutex);
    pkcs11Module = path;
}

std::unique_ptr<CertificateStore> OpenCertificateStore(int location) {
    switch (location) {
        case kMemoryStore:
            return std::make_unique<MemoryCertificateStore>();
        case kLocalMachineStore:
        case kCurrentUserStore:
            return std::make_unique<FolderCertificateStore>(location,
                                                            CertificateStoreFolder(location));
        case kSmartCardStore:
            // The module path is resolved as the store opens, so a later SetPkcs11ModulePath
            // affects only stores opened after it.
            return std::make_unique<TokenCertificateStore>(Pkcs11Module::Get(Pkcs11ModulePath()));
        case kActiveDirectoryStore:
            throw Exception(
                "O repositório de certificados do Active Directory não está disponível.");
        default:
            throw Exception(Format("Repositório de certificados %d desconhecido.", {location}));
    }
}

std::string CertificateThumbprint(X509* certificate) {
    unsigned char digest[SHA_DIGEST_LENGTH];
    unsigned int length = 0;
    // The buffer holds SHA_DIGEST_LENGTH bytes, the size of a SHA-1 digest, and length receives
    // how many were written.
    Crypto().x509Digest(certificate, Crypto().evpSha1(), digest, &length);
    return Pkcs11IdText(digest, length);
}

std::string CertificateBase64(X509* certificate) { return Base64(CertificateDer(certificate)); }

int CompareValidity(X509* first, X509* second) {
    const int start = Crypto().asn1TimeCompare(Crypto().x509Get0NotBefore(first),
                                               Crypto().x509Get0NotBefore(second));
    // Start dates decide first, and end dates are compared only when the starts are equal. Two
    // certificates starting together order the one that expires sooner first.
    return start != 0 ? start
                      : Crypto().asn1TimeCompare(Crypto().x509Get0NotAfter(first),
                                                 Crypto().x509Get0NotAfter(second));
}

}  // namespace trevolan
