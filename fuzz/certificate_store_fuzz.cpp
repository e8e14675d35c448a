// The files of a folder store: the input is a certificate file, "--" on a line of its own, a key
// file, "--", then a PIN. The store is walked, the key unlocked with the PIN and the pair taken.
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "fuzz/fuzz_support.h"
#include "nfe/certificates/certificate_store.h"
#include "platform/exception.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace trevolan;
    static const bool storeInScratch = [] {
        std::filesystem::create_directories(fuzz::ScratchFolder() + "loja");
        SetLocalMachineStoreFolder(fuzz::ScratchFolder() + "loja/");
        return true;
    }();
    (void)storeInScratch;
    const std::vector<std::string> parts = fuzz::SplitParts(fuzz::AsText(data, size), 3);
    const std::string container = "0a1b2c3d4e5f60718293a4b5c6d7e8f901234567";
    fuzz::WriteScratchFile("loja/" + container + ".pem", parts[0]);
    fuzz::WriteScratchFile("loja/" + container + ".key", parts[1]);
    try {
        const std::unique_ptr<CertificateStore> store = OpenCertificateStore(kLocalMachineStore);
        for (const StoredCertificate& entry : store->Certificates()) {
            store->Unlock(entry, parts[2]);
            store->KeyPair(entry.providerName, entry.containerName);
        }
    } catch (const Exception&) {
    }
    return 0;
}
