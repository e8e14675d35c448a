#include "nfe/certificates/folder_certificate_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>

#include "foundation/signatures/crypto_library.h"
#include "nfe/certificates/certificate_subject.h"
#include "nfe/certificates/pkcs12_contents.h"
#include "platform/descriptor.h"
#include "platform/exception.h"
#include "platform/file_io.h"
#include "platform/format.h"
#include "platform/text.h"
#include "platform/write_path.h"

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
    return ReadFileBytes(path, kMaxStoreFileBytes);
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

// Any name ending so, ".pfx" itself included, as Windows takes it.
bool IsPkcs12Name(const std::string& name) {
    const std::string lower = LowerCase(name);
    return lower.ends_with(".pfx") || lower.ends_with(".p12");
}

bool IsCertificateFileName(const fs::path& path) {
    return path.extension() == ".pem" || IsPkcs12Name(path.filename().string());
}

// The PKCS#12 file that holds a container: the container up to a "/", which no name of a file
// of the folder holds.
std::string Pkcs12FileName(const std::string& containerName) {
    return containerName.substr(0, containerName.find('/'));
}

// The container of a certificate of a PKCS#12 file by its thumbprint: the file's name, "/" and
// the thumbprint.
std::string Pkcs12ThumbprintContainer(const std::string& fileName, X509* certificate) {
    return fileName + "/" + CertificateThumbprint(certificate);
}

// The container of a certificate of a PKCS#12 file: the file's name for its one key (or for its
// one certificate, when it holds no key), else the container by its thumbprint.
std::string Pkcs12Container(const std::string& fileName, const Pkcs12Contents& contents,
                            const Pkcs12Contents::Entry& entry) {
    const auto keys = std::count_if(contents.entries.begin(), contents.entries.end(),
                                    [](const auto& each) { return each.privateKey != nullptr; });
    const bool byName = entry.privateKey ? keys == 1 : contents.entries.size() == 1;
    return byName ? fileName : Pkcs12ThumbprintContainer(fileName, entry.certificate.get());
}

// Whether a container names the certificate of a PKCS#12 file. The name by the thumbprint always
// does: a component that took it while the file held several keys still finds its key after the
// others were removed from the file.
bool NamesPkcs12Entry(const std::string& containerName, const std::string& fileName,
                      const Pkcs12Contents& contents, const Pkcs12Contents::Entry& entry) {
    return containerName == Pkcs12Container(fileName, contents, entry) ||
           containerName == Pkcs12ThumbprintContainer(fileName, entry.certificate.get());
}

// Takes the folder's lock for the life of the descriptor: removals read a file and write it back
// without what they remove, so two at once, from any processes, would each write back what the
// other removed. The lock is the folder's own, so no lock file lies among the certificates. No
// descriptor when the folder cannot be opened, and then it lists nothing to remove either. A file
// system that locks no folder (NFS grants exclusive locks only to files open for writing) leaves
// removals unlocked, as they were.
Descriptor LockFolder(const std::string& folder) {
    Descriptor locked(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    while (locked.Get() >= 0 && ::flock(locked.Get(), LOCK_EX) != 0 && errno == EINTR) {
    }
    return locked;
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
// its first or last moment. The range is compared in seconds since 1970 before any conversion:
// converting a time far beyond it would overflow.
fs::file_time_type FileTime(const timespec& time) {
    using namespace std::chrono;
    const sys_seconds at{seconds(time.tv_sec)};
    if (at >= file_clock::to_sys(floor<seconds>(fs::file_time_type::max())))
        return fs::file_time_type::max();
    if (at <= file_clock::to_sys(ceil<seconds>(fs::file_time_type::min())))
        return fs::file_time_type::min();
    return time_point_cast<fs::file_time_type::duration>(file_clock::from_sys(at)) +
           nanoseconds(time.tv_nsec);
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

bool SameCertificate(X509* first, X509* second) { return Crypto().x509Cmp(first, second) == 0; }

// The same certificate found in several files is one entry: the one with its key, at the place
// of the file that holds the key, so a public copy put in later does not make an old
// certificate count as added after its renewal.
std::vector<StoredCertificate> OnePerCertificate(std::vector<StoredCertificate> certificates) {
    std::vector<StoredCertificate> unique;
    for (StoredCertificate& certificate : certificates) {
        const auto same = std::find_if(unique.begin(), unique.end(), [&](const auto& kept) {
            return SameCertificate(kept.certificate.get(), certificate.certificate.get());
        });
        if (same == unique.end()) {
            unique.push_back(std::move(certificate));
        } else if (!same->hasPrivateKey && certificate.hasPrivateKey) {
            unique.erase(same);
            unique.push_back(std::move(certificate));
        }
    }
    return unique;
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
    const std::string fileName = Pkcs12FileName(containerName);
    std::error_code error;
    return IsPkcs12Name(fileName) && fs::is_regular_file(folder_ + fileName, error);
}

std::shared_ptr<const Pkcs12Contents> FolderCertificateStore::OpenPkcs12File(
    const std::string& fileName, const std::string& password) const {
    const std::string path = folder_ + fileName;
    std::string bytes;
    try {
        bytes = StoreFileBytes(path);
    } catch (const Exception& failure) {
        auto unreadable = std::make_shared<Pkcs12Contents>();
        unreadable->failure = failure.Message();
        return unreadable;
    }
    return OpenedPkcs12Files::Process().Open(path, std::move(bytes), password);
}

FolderCertificateStore::OpenedAsRemembered FolderCertificateStore::OpenAsRemembered(
    const std::string& fileName) const {
    OpenedAsRemembered opened{nullptr, RememberedPin(folder_ + fileName)};
    opened.contents = OpenPkcs12File(fileName, opened.password);
    // The file may have been replaced under its name by one made without a password.
    if (opened.contents->outcome == Pkcs12Contents::WrongPassword && !opened.password.empty()) {
        opened.password.clear();
        opened.contents = OpenPkcs12File(fileName, opened.password);
    }
    return opened;
}

std::shared_ptr<const Pkcs12Contents> FolderCertificateStore::OpenPkcs12File(
    const std::string& fileName) const {
    return OpenAsRemembered(fileName).contents;
}

std::vector<StoredCertificate> FolderCertificateStore::Certificates() const {
    std::vector<StoredCertificate> certificates;
    std::set<std::string> pkcs12Files;
    const auto add = [&](X509* certificate, std::string container, bool hasPrivateKey,
                         bool inPkcs12File) {
        StoredCertificate& stored = certificates.emplace_back();
        stored.certificate = ShareX509(certificate);
        stored.subjectName = FormatCertificateName(Crypto().x509GetSubjectName(certificate));
        stored.providerName = kProviderName;
        stored.containerName = std::move(container);
        stored.hasPrivateKey = hasPrivateKey;
        stored.inPkcs12File = inPkcs12File;
    };
    for (const StoreFile& file : StoreFilesInOrder(folder_)) {
        if (IsPkcs12Name(file.name)) {
            pkcs12Files.insert(folder_ + file.name);
            const std::shared_ptr<const Pkcs12Contents> contents = OpenPkcs12File(file.name);
            for (const Pkcs12Contents::Entry& entry : contents->entries)
                add(entry.certificate.get(), Pkcs12Container(file.name, *contents, entry),
                    entry.privateKey != nullptr, true);
        } else {
            const std::string container = fs::path(file.name).stem().string();
            if (IsPkcs12Container(container)) continue;
            const X509Ptr certificate = ReadCertificateFile(CertificateFile(container));
            if (!certificate) continue;
            // Any file under the key's name counts: reading it tells what is wrong with it.
            std::error_code error;
            add(certificate.get(), container,
                fs::exists(fs::symlink_status(KeyFile(container), error)), false);
        }
    }
    OpenedPkcs12Files::Process().KeepOnly(folder_, pkcs12Files);
    return OnePerCertificate(std::move(certificates));
}

CertificateKeyPair FolderCertificateStore::KeyPair(const std::string& providerName,
                                                   const std::string& containerName) const {
    // Any name a file of the folder may have; "/" only between a PKCS#12 file's name and a
    // thumbprint.
    const std::string fileName = Pkcs12FileName(containerName);
    const bool knownName = providerName == kProviderName && !fileName.empty() && fileName != "." &&
                           fileName != ".." && containerName.find('\0') == std::string::npos &&
                           (fileName == containerName || IsPkcs12Name(fileName));
    CertificateKeyPair pair;
    if (knownName && IsPkcs12Container(containerName)) {
        const std::shared_ptr<const Pkcs12Contents> contents = OpenPkcs12File(fileName);
        for (const Pkcs12Contents::Entry& entry : contents->entries) {
            if (!NamesPkcs12Entry(containerName, fileName, *contents, entry)) continue;
            pair.certificate = ShareX509(entry.certificate.get());
            pair.privateKey = ShareEvpPkey(entry.privateKey.get());
        }
    } else if (knownName && fileName == containerName) {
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
    const std::string fileName = Pkcs12FileName(entry.containerName);
    const std::string keyFile = pkcs12 ? folder_ + fileName : KeyFile(entry.containerName);
    if (pkcs12) {
        // A file made without a password opens whatever the PIN.
        if (OpenPkcs12File(fileName, "")->outcome == Pkcs12Contents::Opened) return kUnlockOk;
        const std::shared_ptr<const Pkcs12Contents> contents = OpenPkcs12File(fileName, pin);
        if (contents->outcome == Pkcs12Contents::WrongPassword) return kUnlockPinIncorrect;
        if (contents->outcome == Pkcs12Contents::Unusable) throw Exception(contents->failure);
    } else if (!ReadKeyFile(keyFile, pin)) {
        return kUnlockPinIncorrect;
    }
    std::lock_guard lock(pinsMutex);
    UnlockedKeyPins()[keyFile] = pin;
    return kUnlockOk;
}

bool FolderCertificateStore::Remove(const StoredCertificate& entry) {
    X509* removed = entry.certificate.get();
    const Descriptor lock = LockFolder(folder_);
    bool any = false;
    // From every file that holds the certificate: a copy left behind would list it again.
    for (const StoreFile& file : StoreFilesInOrder(folder_)) {
        if (IsPkcs12Name(file.name)) {
            any = RemoveFromPkcs12File(file.name, removed) || any;
            continue;
        }
        const std::string container = fs::path(file.name).stem().string();
        if (IsPkcs12Container(container)) continue;
        const X509Ptr certificate = ReadCertificateFile(CertificateFile(container));
        if (!certificate || !SameCertificate(certificate.get(), removed)) continue;
        std::error_code error;
        any = fs::remove(CertificateFile(container), error) || any;
        fs::remove(KeyFile(container), error);
    }
    return any;
}

bool FolderCertificateStore::RemoveFromPkcs12File(const std::string& fileName,
                                                  X509* removed) const {
    const std::string path = folder_ + fileName;
    // Read now, under the folder's lock, as it is listed; the rest is written back under the
    // password that opened it.
    const auto [contents, password] = OpenAsRemembered(fileName);
    Pkcs12Contents kept;
    for (const Pkcs12Contents::Entry& each : contents->entries)
        if (!SameCertificate(each.certificate.get(), removed))
            kept.entries.push_back(each.Shared());
    if (kept.entries.size() == contents->entries.size()) return false;
    // Only the store's entry goes: a link, never the file it leads to.
    std::error_code error;
    if (kept.entries.empty()) return fs::remove(path, error);
    struct stat own {};
    if (::lstat(path.c_str(), &own) != 0) return false;
    for (const Pkcs12Contents::Entry& authority : contents->authorities)
        kept.authorities.push_back(authority.Shared());
    // A link is replaced by the file written: the user's file it leads to stays as it was.
    WriteFileAtomically(WritePath::Resolve(path, LinkAtName::Replace), WritePkcs12(kept, password));
    // It keeps the moment it counts as added, so the order of the store does not change.
    StampFile(path, FileTime(own.st_mtim));
    return true;
}

void FolderCertificateStore::Add(X509* certificate, EVP_PKEY* privateKey, const std::string& pin) {
    std::error_code error;
    try {
        WritePath::MakeFolder(folder_, kOrdinaryFolderMode, MissingParents::Make);
    } catch (const FolderNotMade& failure) {
        throw Exception(Format("A pasta %s não pode ser criada: %s", {folder_, failure.Reason()}));
    }
    ::chmod(folder_.c_str(), 0700);

    // The store writes its own entries: a link laid at a name is replaced, never written through.
    const std::string container = CertificateThumbprint(certificate);
    if (privateKey != nullptr) {
        BioPtr keyBio(Crypto().bioNew(Crypto().bioSMem()));
        const EVP_CIPHER* cipher = pin.empty() ? nullptr : Crypto().evpAes256Cbc();
        if (Crypto().pemWriteBioPkcs8PrivateKey(keyBio.get(), privateKey, cipher, nullptr, 0,
                                                PassphraseCallback,
                                                const_cast<std::string*>(&pin)) != 1)
            throw Exception("A chave privada não pode ser gravada: " + TakeOpenSslErrors());
        WriteFileAtomically(WritePath::Resolve(KeyFile(container), LinkAtName::Replace),
                            BioBytes(keyBio.get()), FileMode::OwnerOnly);
    }
    BioPtr certificateBio(Crypto().bioNew(Crypto().bioSMem()));
    Crypto().pemWriteBioX509(certificateBio.get(), certificate);
    // The certificate counts as added now, after every one already there, though the file
    // system's clock may not have moved since the last one was added.
    const std::vector<StoreFile> files = StoreFilesInOrder(folder_);
    const std::string path = CertificateFile(container);
    WriteFileAtomically(WritePath::Resolve(path, LinkAtName::Replace),
                        BioBytes(certificateBio.get()));
    if (!files.empty() && fs::last_write_time(path, error) <= files.back().time)
        fs::last_write_time(path, files.back().time + std::chrono::microseconds(1), error);
}

void FolderCertificateStore::OpenLockedFiles(const std::string& pin) {
    for (const StoreFile& file : StoreFilesInOrder(folder_)) {
        const std::string path = folder_ + file.name;
        if (!IsPkcs12Name(file.name) ||
            OpenPkcs12File(file.name)->outcome == Pkcs12Contents::Opened)
            continue;
        const std::shared_ptr<const Pkcs12Contents> contents = OpenPkcs12File(file.name, pin);
        std::lock_guard lock(pinsMutex);
        if (contents->outcome == Pkcs12Contents::Opened) {
            UnlockedKeyPins()[path] = pin;
            Pkcs12Refusals().erase(path);
        } else {
            Pkcs12Refusals()[path] = contents->failure;
        }
    }
}

std::vector<std::string> FolderCertificateStore::LockedFiles() const {
    std::vector<std::string> locked;
    for (const StoreFile& file : StoreFilesInOrder(folder_)) {
        const std::string path = folder_ + file.name;
        if (!IsPkcs12Name(file.name)) continue;
        const std::shared_ptr<const Pkcs12Contents> contents = OpenPkcs12File(file.name);
        if (contents->outcome == Pkcs12Contents::Opened) continue;
        // A PIN offered earlier says more than the empty password tried here.
        std::string reason = contents->failure;
        if (contents->outcome == Pkcs12Contents::WrongPassword) {
            std::lock_guard lock(pinsMutex);
            const auto refusal = Pkcs12Refusals().find(path);
            if (refusal != Pkcs12Refusals().end()) reason = refusal->second;
        }
        locked.push_back(file.name + " [" + reason + "]");
    }
    return locked;
}

}  // namespace trevolan
