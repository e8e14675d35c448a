// A PKCS#12 file as an operator copies one into a folder store, listed as a search lists it (the
// empty password first, then the one its seeds were made with), then the first subject listed
// removed as RemoverCertificado removes it. Fails (aborts) when a certificate of another subject
// is no longer listed, or no longer has its key under the container it was listed with, and
// when a removal that took nothing changed the file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/signatures/crypto_library.h"
#include "fuzz/fuzz_support.h"
#include "nfe/certificates/certificate_store.h"
#include "platform/file_io.h"

namespace {

using namespace trevolan;

void Require(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "pkcs12_removal: %s\n", what);
    std::abort();
}

bool Listed(const std::vector<StoredCertificate>& listing, X509* certificate) {
    for (const StoredCertificate& entry : listing)
        if (Crypto().x509Cmp(entry.certificate.get(), certificate) == 0) return true;
    return false;
}

// The certificate and, when it was listed with one, its key under the container it was listed
// with: what a component that loaded it before the removal signs with.
bool StillSigns(const CertificateStore& store, const StoredCertificate& entry) {
    CertificateKeyPair pair;
    fuzz::Attempt([&] { pair = store.KeyPair(entry.providerName, entry.containerName); });
    if (!pair.certificate || Crypto().x509Cmp(pair.certificate.get(), entry.certificate.get()) != 0)
        return false;
    return !entry.hasPrivateKey ||
           (pair.privateKey &&
            Crypto().x509CheckPrivateKey(pair.certificate.get(), pair.privateKey.get()) == 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool storeInScratch = [] {
        std::filesystem::create_directories(fuzz::ScratchFolder() + "loja-pkcs12");
        SetLocalMachineStoreFolder(fuzz::ScratchFolder() + "loja-pkcs12/");
        return true;
    }();
    (void)storeInScratch;
    const std::string path =
        fuzz::WriteScratchFile("loja-pkcs12/empresas.pfx", fuzz::AsText(data, size));
    const std::unique_ptr<CertificateStore> store = OpenCertificateStore(kLocalMachineStore);
    std::vector<StoredCertificate> listed;
    fuzz::Attempt([&] {
        store->OpenLockedFiles("segredo");
        listed = store->Certificates();
    });
    if (listed.empty()) return 0;

    const std::string before = ReadFileBytes(path, kMaxDocumentFileBytes);
    const std::string subject = listed.front().subjectName;
    bool removed = false;
    fuzz::Attempt([&] {
        for (const StoredCertificate& entry : listed)
            if (entry.subjectName == subject && store->Remove(entry)) removed = true;
    });
    if (!removed)
        Require(ReadFileBytes(path, kMaxDocumentFileBytes) == before,
                "a failed removal changed the file");

    std::vector<StoredCertificate> relisted;
    fuzz::Attempt([&] { relisted = store->Certificates(); });
    for (const StoredCertificate& entry : listed) {
        if (entry.subjectName == subject) continue;
        Require(Listed(relisted, entry.certificate.get()),
                "another certificate is no longer listed");
        Require(StillSigns(*store, entry), "another certificate no longer signs");
    }
    return 0;
}
