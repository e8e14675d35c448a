#include "nfe/certificates/folder_certificate_store.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>

#include "foundation/signatures/crypto_library.h"
#include "nfe/certificates/certificate_subject.h"
#include "platform/exception.h"
#include "platform/file_io.h"
#include "platform/format.h"

namespace trevolan {
namespace {

namespace fs = std::filesystem;

// PINs that opened an encrypted key file, by the file's path, for the life of the process; the
// way a smart-card provider keeps the PIN it was given.
std::mutex pinsMutex;
std::map<std::string, std::string>& UnlockedKeyPins() {
    static std::map<std::string, std::string> pins;
    return pins;
}

std::string RememberedPin(const std::string& keyFile) {
    std::lock_guard lock(pinsMutex);
    const auto found = UnlockedKeyPins().find(keyFile);
    return found == UnlockedKeyPins().end() ? std::string() : found->second;
}

// Hands OpenSSL the passphrase; never prompts on a terminal.
int PassphraseCallback(char* buffer, int size, int /*writing*/, void* passphrase) {
    const auto* text = static_cast<const std::string*>(passphrase);
    if (text == nullptr || text->empty() || text->size() > static_cast<std::size_t>(size)) return 0;
    std::memcpy(buffer, text->data(), text->size());
    return static_cast<int>(text->size());
}

// The bytes of a file of the store; "" when it cannot be read, which no PEM reader takes.
std::string StoreFileBytes(const std::string& path) {
    try {
        return ReadFileBytes(path);
    } catch (const Exception&) {
        return {};
    }
}

EvpPkeyPtr ReadKeyFile(const std::string& path, const std::string& pin) {
    const std::string bytes = StoreFileBytes(path);
    BioPtr bio = MemoryBio(bytes);
    EvpPkeyPtr key(Crypto().pemReadBioPrivateKey(bio.get(), nullptr, PassphraseCallback,
                                                 const_cast<std::string*>(&pin)));
    TakeOpenSslErrors();
    return key;
}

X509Ptr ReadCertificateFile(const std::string& path) {
    const std::string bytes = StoreFileBytes(path);
    BioPtr bio = MemoryBio(bytes);
    X509Ptr certificate(Crypto().pemReadBioX509(bio.get(), nullptr, nullptr, nullptr));
    TakeOpenSslErrors();
    return certificate;
}

fs::file_time_type NewestCertificateTime(const std::string& folder) {
    fs::file_time_type newest{};
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (entry.path().extension() == ".pem")
            newest = std::max(newest, entry.last_write_time(error));
    return newest;
}

}  // namespace

FolderCertificateStore::FolderCertificateStore(int location, std::string folder)
    : CertificateStore(location), folder_(std::move(folder)) {}

std::string FolderCertificateStore::CertificateFile(const std::string& containerName) const {
    return folder_ + containerName + ".pem";
}

std::string FolderCertificateStore::KeyFile(const std::string& containerName) const {
    return folder_ + containerName + ".key";
}

std::vector<StoredCertificate> FolderCertificateStore::Certificates() const {
    struct File {
        fs::file_time_type time;
        std::string name;
    };
    std::vector<File> files;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder_, error)) {
        if (entry.path().extension() != ".pem" || !entry.is_regular_file(error)) continue;
        files.push_back({entry.last_write_time(error), entry.path().stem().string()});
    }
    std::sort(files.begin(), files.end(), [](const File& a, const File& b) {
        return a.time != b.time ? a.time < b.time : a.name < b.name;
    });

    std::vector<StoredCertificate> certificates;
    for (const File& file : files) {
        X509Ptr certificate = ReadCertificateFile(CertificateFile(file.name));
        if (!certificate) continue;
        StoredCertificate stored;
        stored.subjectName = FormatCertificateName(Crypto().x509GetSubjectName(certificate.get()));
        stored.providerName = kProviderName;
        stored.containerName = file.name;
        stored.hasPrivateKey = FileExists(KeyFile(file.name));
        stored.certificate = std::move(certificate);
        certificates.push_back(std::move(stored));
    }
    return certificates;
}

CertificateKeyPair FolderCertificateStore::KeyPair(const std::string& providerName,
                                                   const std::string& containerName) const {
    const bool knownName = !containerName.empty() &&
                           containerName.find_first_of("/\\") == std::string::npos &&
                           containerName != "." && containerName != "..";
    CertificateKeyPair pair;
    if (providerName == kProviderName && knownName)
        pair.certificate = ReadCertificateFile(CertificateFile(containerName));
    if (!pair.certificate)
        throw Exception(
            Format("O contêiner %s não existe no provedor %s.", {containerName, providerName}));
    pair.privateKey = ReadKeyFile(KeyFile(containerName), RememberedPin(KeyFile(containerName)));
    return pair;
}

unsigned long FolderCertificateStore::Unlock(const StoredCertificate& entry,
                                             const std::string& pin) {
    const std::string keyFile = KeyFile(entry.containerName);
    if (!ReadKeyFile(keyFile, pin)) return kUnlockPinIncorrect;
    std::lock_guard lock(pinsMutex);
    UnlockedKeyPins()[keyFile] = pin;
    return kUnlockOk;
}

bool FolderCertificateStore::Remove(const StoredCertificate& entry) {
    std::error_code error;
    const bool removed = fs::remove(CertificateFile(entry.containerName), error);
    fs::remove(KeyFile(entry.containerName), error);
    return removed;
}

void FolderCertificateStore::Add(X509* certificate, EVP_PKEY* privateKey, const std::string& pin) {
    std::error_code error;
    fs::create_directories(folder_, error);
    if (error)
        throw Exception(Format("A pasta %s não pode ser criada: %s", {folder_, error.message()}));
    ::chmod(folder_.c_str(), 0700);

    const std::string container = CertificateThumbprint(certificate);
    if (privateKey != nullptr) {
        BioPtr keyBio(Crypto().bioNew(Crypto().bioSMem()));
        const EVP_CIPHER* cipher = pin.empty() ? nullptr : Crypto().evpAes256Cbc();
        if (Crypto().pemWriteBioPkcs8PrivateKey(keyBio.get(), privateKey, cipher, nullptr, 0,
                                                PassphraseCallback,
                                                const_cast<std::string*>(&pin)) != 1)
            throw Exception("A chave privada não pode ser gravada: " + TakeOpenSslErrors());
        WriteFileAtomically(KeyFile(container), BioBytes(keyBio.get()), FileMode::OwnerOnly);
    }
    BioPtr certificateBio(Crypto().bioNew(Crypto().bioSMem()));
    Crypto().pemWriteBioX509(certificateBio.get(), certificate);
    // The walk follows modification times, and the file system's clock may not have moved
    // since the last certificate was added.
    const fs::file_time_type newest = NewestCertificateTime(folder_);
    const std::string path = CertificateFile(container);
    WriteFileAtomically(path, BioBytes(certificateBio.get()));
    if (fs::last_write_time(path, error) <= newest)
        fs::last_write_time(path, newest + std::chrono::microseconds(1), error);
}

}  // namespace trevolan
