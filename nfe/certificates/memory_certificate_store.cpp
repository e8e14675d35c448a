/*
 * Holds the memory store's certificates in one function-local static vector, guarded by a
 * namespace-level mutex, so every MemoryCertificateStore instance reads and writes the same
 * entries. Add files a certificate and its optional key under the certificate's thumbprint.
 * Certificates lists the entries, KeyPair finds one by provider and container, and Remove erases
 * one by container. Unlock accepts any PIN, because the keys held here are not locked.
 */
#include "nfe/certificates/memory_certificate_store.h"

#include <mutex>

#include "foundation/signatures/crypto_library.h"
#include "nfe/certificates/certificate_subject.h"
#include "platform/exception.h"
#include "platform/format.h"

namespace trevolan {
namespace {

// One stored certificate, with the thumbprint Add computed as its container; privateKey is null
// when Add was given no key.
struct Entry {
    std::string container;
    X509Ptr certificate;
    EvpPkeyPtr privateKey;
};

// This mutex guards every read and write of Entries(); the vector is a function-local static, so
// all store objects share it.
std::mutex entriesMutex;
std::vector<Entry>& Entries() {
    static std::vector<Entry> entries;
    return entries;
}

}  // namespace

MemoryCertificateStore::MemoryCertificateStore() : CertificateStore(kMemoryStore) {}

std::vector<StoredCertificate> MemoryCertificateStore::Certificates() const {
    std::lock_guard lock(entriesMutex);
    std::vector<StoredCertificate> certificates;
    for (const Entry& entry : Entries()) {
        StoredCertificate stored;
        stored.certificate = ShareX509(entry.certificate.get());
        stored.subjectName =
            FormatCertificateName(Crypto().x509GetSubjectName(entry.certificate.get()));
        stored.providerName = kProviderName;
        stored.containerName = entry.container;
        // An entry added without a key is still listed, marked as having none.
        stored.hasPrivateKey = entry.privateKey != nullptr;
        certificates.push_back(std::move(stored));
    }
    return certificates;
}

CertificateKeyPair MemoryCertificateStore::KeyPair(const std::string& providerName,
                                                   const std::string& containerName) const {
    std::lock_guard lock(entriesMutex);
    // A provider name other than this store's reaches the throw, even when some entry's container
    // matches.
    if (providerName == kProviderName) {
        for (const Entry& entry : Entries())
            if (entry.container == containerName)
                return {ShareX509(entry.certificate.get()), ShareEvpPkey(entry.privateKey.get())};
    }
    throw Exception(
        Format("O contêiner %s não existe no provedor %s.", {containerName, providerName}));
}

unsigned long MemoryCertificateStore::Unlock(const StoredCertificate& /*entry*/,
                                             const std::string& /*pin*/) {
    return kUnlockOk;
}

bool MemoryCertificateStore::Remove(const StoredCertificate& entry) {
    std::lock_guard lock(entriesMutex);
    // Matches on the container name alone, so the entry's other fields play no part; true only
    // when something was erased.
    return std::erase_if(Entries(), [&entry](const Entry& held) {
               return held.container == entry.containerName;
           }) > 0;
}

void MemoryCertificateStore::Add(X509* certificate, EVP_PKEY* privateKey,
                                 const std::string& /*pin*/) {
    // The thumbprint is computed before the lock is taken. Adding the same certificate again
    // replaces the earlier entry, so each thumbprint appears at most once. The PIN is ignored.
    const std::string container = CertificateThumbprint(certificate);
    std::lock_guard lock(entriesMutex);
    std::erase_if(Entries(),
                  [&container](const Entry& held) { return held.container == container; });
    Entries().push_back({container, ShareX509(certificate), ShareEvpPkey(privateKey)});
}

}  // namespace trevolan
