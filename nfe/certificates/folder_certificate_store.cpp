#include "nfe/certificates/folder_certificate_store.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>

#include "foundation/signatures/crypto_library.h"
#include "nfe/certificates/certificate_subject.h"
#include "nfe/certificates/pkcs12_contents.h"
#include "platform/exception.h"
#include "platform/file_io.h"
#include "platform/format.h"
#include "platform/text.h"

namespace trevolan {
namespace {

namespace fs = std::filesystem;

// PINs that opened an encrypted key file or a PKCS#12 file, by the file's path, for the life of
// the process; the way a smart-card provider keeps the PIN it was given.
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

// A certificate, a key or a PKCS#12 file with its chain is a few kilobytes.
constexpr std::size_t kMaxStoreFileBytes = 1024 * 1024;

// The bytes of a file of the store: a regular file of bounded size, so a FIFO, a device or a
// huge file named as one is refused with the reason (Exception) instead of blocking or filling
// memory.
std::string StoreFileBytes(const std::string& path) {
    return ReadRegularFileBytes(path, kMaxStoreFileBytes);
}

// The key of a key file; null when there is no key file or the PIN does not open it. Raises
// Exception when the file is there but cannot be read.
EvpPkeyPtr ReadKeyFile(const std::string& path, const std::string& pin) {
    std::error_code error;
    if (!fs::exists(fs::symlink_status(path, error))) return nullptr;
    const std::string bytes = StoreFileBytes(path);
    BioPtr bio = MemoryBio(bytes);
    EvpPkeyPtr key(Crypto().pemReadBioPrivateKey(bio.get(), nullptr, PassphraseCallback,
                                                 const_cast<std::string*>(&pin)));
    TakeOpenSslErrors();
    return key;
}

// The certificate of a certificate file; null when it cannot be read, and the walk passes it by.
X509Ptr ReadCertificateFile(const std::string& path) {
    std::string bytes;
    try {
        bytes = StoreFileBytes(path);
    } catch (const Exception&) {
        return nullptr;
    }
    BioPtr bio = MemoryBio(bytes);
    X509Ptr certificate(Crypto().pemReadBioX509(bio.get(), nullptr, nullptr, nullptr));
    TakeOpenSslErrors();
    return certificate;
}

bool IsPkcs12Name(const std::string& name) {
    const std::string extension = LowerCase(fs::path(name).extension().string());
    return extension == ".pfx" || extension == ".p12";
}

bool IsCertificateFileName(const fs::path& path) {
    return path.extension() == ".pem" || IsPkcs12Name(path.filename().string());
}

// Opens a PKCS#12 file of the store in memory.
Pkcs12Contents OpenPkcs12File(const std::string& path, const std::string& password) {
    try {
        return ReadPkcs12(StoreFileBytes(path), password);
    } catch (const Exception& failure) {
        Pkcs12Contents unreadable;
        unreadable.failure = failure.Message();
        return unreadable;
    }
}

// Why PKCS#12 files did not open with the PIN last offered to them, by path, for the life of
// the process.
std::map<std::string, std::string>& Pkcs12Refusals() {
    static std::map<std::string, std::string> refusals;
    return refusals;
}

// A certificate file of the store with the moment it counts as added.
struct StoreFile {
    fs::file_time_type time;
    std::string name;
    // A regular file of the folder with no other name: stamping it changes nothing elsewhere.
    bool stampable = false;
};

// A file's time on the file clock; one beyond its range (292 years either side of 2174) counts as
// its first or last moment.
fs::file_time_type FileTime(const timespec& time) {
    using std::chrono::seconds;
    using std::chrono::time_point_cast;
    const auto whole =
        std::chrono::file_clock::from_sys(std::chrono::sys_seconds(seconds(time.tv_sec)));
    if (whole >= time_point_cast<seconds>(fs::file_time_type::max()))
        return fs::file_time_type::max();
    if (whole <= time_point_cast<seconds>(fs::file_time_type::min()))
        return fs::file_time_type::min();
    return time_point_cast<fs::file_time_type::duration>(whole) +
           std::chrono::nanoseconds(time.tv_nsec);
}

// Sets the modification time of the file itself, never of a link's target.
void StampFile(const std::string& path, fs::file_time_type time) {
    const auto sinceEpoch = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::file_clock::to_sys(time).time_since_epoch());
    const auto seconds = std::chrono::floor<std::chrono::seconds>(sinceEpoch);
    const timespec times[2] = {{0, UTIME_OMIT},
                               {static_cast<std::time_t>(seconds.count()),
                                static_cast<long>((sinceEpoch - seconds).count())}};
    ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// The certificate files in the order they were added: modification time, then name. A file is
// listed when it is, or links to, a regular file; a symbolic link counts from its own time, the
// moment it was put into the folder. A file stamped later than now (by a clock set back, or by
// the store's earlier builds, which stamped 1 January 2174) counts as added when the store
// first sees it, and is stamped so where the folder may be written; such files keep their order
// among themselves. Listing changes nothing outside the folder: only a regular file with no
// other name is stamped, and a link or a file with other names dated later than now counts as
// added before the others.
std::vector<StoreFile> StoreFilesInOrder(const std::string& folder) {
    std::vector<StoreFile> files;
    const fs::file_time_type now = fs::file_time_type::clock::now();
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        std::error_code entryError;
        struct stat own {};
        if (!IsCertificateFileName(entry.path()) || !entry.is_regular_file(entryError) ||
            ::lstat(entry.path().c_str(), &own) != 0)
            continue;
        StoreFile file{FileTime(own.st_mtim), entry.path().filename().string(),
                       S_ISREG(own.st_mode) && own.st_nlink == 1};
        if (file.time > now && !file.stampable) file.time = fs::file_time_type::min();
        files.push_back(std::move(file));
    }
    const auto byTime = [](const StoreFile& a, const StoreFile& b) {
        return a.time != b.time ? a.time < b.time : a.name < b.name;
    };
    std::sort(files.begin(), files.end(), byTime);
    const auto future = std::find_if(files.begin(), files.end(),
                                     [now](const StoreFile& file) { return file.time > now; });
    auto stamp = now - std::chrono::microseconds(files.end() - future);
    for (auto file = future; file != files.end(); ++file) {
        stamp += std::chrono::microseconds(1);
        file->time = stamp;
        StampFile(folder + file->name, stamp);
    }
    return files;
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

bool FolderCertificateStore::IsPkcs12Container(const std::string& containerName) const {
    std::error_code error;
    return IsPkcs12Name(containerName) && fs::is_regular_file(folder_ + containerName, error);
}

std::vector<StoredCertificate> FolderCertificateStore::Certificates() const {
    std::vector<StoredCertificate> certificates;
    for (const StoreFile& file : StoreFilesInOrder(folder_)) {
        StoredCertificate stored;
        if (IsPkcs12Name(file.name)) {
            const std::string path = folder_ + file.name;
            Pkcs12Contents contents = OpenPkcs12File(path, RememberedPin(path));
            if (!contents.certificate) continue;
            stored.certificate = std::move(contents.certificate);
            stored.containerName = file.name;
            stored.hasPrivateKey = contents.privateKey != nullptr;
        } else {
            const std::string container = fs::path(file.name).stem().string();
            if (IsPkcs12Container(container)) continue;
            stored.certificate = ReadCertificateFile(CertificateFile(container));
            if (!stored.certificate) continue;
            stored.containerName = container;
            // Any file under the key's name counts: reading it tells what is wrong with it.
            std::error_code error;
            stored.hasPrivateKey = fs::exists(fs::symlink_status(KeyFile(container), error));
        }
        stored.subjectName =
            FormatCertificateName(Crypto().x509GetSubjectName(stored.certificate.get()));
        stored.providerName = kProviderName;
        certificates.push_back(std::move(stored));
    }
    return certificates;
}

CertificateKeyPair FolderCertificateStore::KeyPair(const std::string& providerName,
                                                   const std::string& containerName) const {
    const bool knownName = providerName == kProviderName && !containerName.empty() &&
                           containerName.find_first_of("/\\") == std::string::npos &&
                           containerName != "." && containerName != "..";
    CertificateKeyPair pair;
    if (knownName && IsPkcs12Container(containerName)) {
        const std::string path = folder_ + containerName;
        Pkcs12Contents contents = OpenPkcs12File(path, RememberedPin(path));
        pair.certificate = std::move(contents.certificate);
        pair.privateKey = std::move(contents.privateKey);
    } else if (knownName) {
        pair.certificate = ReadCertificateFile(CertificateFile(containerName));
        if (pair.certificate)
            pair.privateKey =
                ReadKeyFile(KeyFile(containerName), RememberedPin(KeyFile(containerName)));
    }
    if (!pair.certificate)
        throw Exception(
            Format("O contêiner %s não existe no provedor %s.", {containerName, providerName}));
    return pair;
}

unsigned long FolderCertificateStore::Unlock(const StoredCertificate& entry,
                                             const std::string& pin) {
    const bool pkcs12 = IsPkcs12Container(entry.containerName);
    const std::string keyFile =
        pkcs12 ? folder_ + entry.containerName : KeyFile(entry.containerName);
    if (pkcs12) {
        const Pkcs12Contents contents = OpenPkcs12File(keyFile, pin);
        if (contents.outcome == Pkcs12Contents::WrongPassword) return kUnlockPinIncorrect;
        if (contents.outcome == Pkcs12Contents::Unusable) throw Exception(contents.failure);
    } else if (!ReadKeyFile(keyFile, pin)) {
        return kUnlockPinIncorrect;
    }
    std::lock_guard lock(pinsMutex);
    UnlockedKeyPins()[keyFile] = pin;
    return kUnlockOk;
}

bool FolderCertificateStore::Remove(const StoredCertificate& entry) {
    std::error_code error;
    if (IsPkcs12Container(entry.containerName))
        return fs::remove(folder_ + entry.containerName, error);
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
    // The certificate counts as added now, after every one already there, though the file
    // system's clock may not have moved since the last one was added.
    const std::vector<StoreFile> files = StoreFilesInOrder(folder_);
    const std::string path = CertificateFile(container);
    WriteFileAtomically(path, BioBytes(certificateBio.get()));
    if (!files.empty() && fs::last_write_time(path, error) <= files.back().time)
        fs::last_write_time(path, files.back().time + std::chrono::microseconds(1), error);
}

void FolderCertificateStore::OpenLockedFiles(const std::string& pin) {
    for (const StoreFile& file : StoreFilesInOrder(folder_)) {
        const std::string path = folder_ + file.name;
        if (!IsPkcs12Name(file.name) || OpenPkcs12File(path, RememberedPin(path)).certificate)
            continue;
        const Pkcs12Contents contents = OpenPkcs12File(path, pin);
        std::lock_guard lock(pinsMutex);
        if (contents.certificate) {
            UnlockedKeyPins()[path] = pin;
            Pkcs12Refusals().erase(path);
        } else {
            Pkcs12Refusals()[path] = contents.failure;
        }
    }
}

std::vector<std::string> FolderCertificateStore::LockedFiles() const {
    std::vector<std::string> locked;
    for (const StoreFile& file : StoreFilesInOrder(folder_)) {
        const std::string path = folder_ + file.name;
        if (!IsPkcs12Name(file.name)) continue;
        const Pkcs12Contents contents = OpenPkcs12File(path, RememberedPin(path));
        if (contents.certificate) continue;
        // A PIN offered earlier says more than the empty password tried here.
        std::string reason = contents.failure;
        if (contents.outcome == Pkcs12Contents::WrongPassword) {
            std::lock_guard lock(pinsMutex);
            const auto refusal = Pkcs12Refusals().find(path);
            if (refusal != Pkcs12Refusals().end()) reason = refusal->second;
        }
        locked.push_back(file.name + " [" + reason + "]");
    }
    return locked;
}

}  // namespace trevolan
