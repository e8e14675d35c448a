#include "platform/write_path.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <string_view>
#include <vector>

#include "platform/exception.h"
#include "platform/file_errors_p.h"

namespace trevolan {
namespace {

// The kernel's limit of links followed in one path.
constexpr int kMaxLinks = 40;

// The names of a path; empty names and "." change nothing and are left out.
std::deque<std::string> NamesOf(std::string_view path) {
    std::deque<std::string> names;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view name = path.substr(start, end - start);
        if (!name.empty() && name != ".") names.emplace_back(name);
        start = end + 1;
    }
    return names;
}

// Whether a path names a folder by its form alone ("a/", "a/.", "a/..", "/").
bool NamesAFolder(std::string_view path) {
    return path.empty() || path.back() == '/' || path == "." || path == ".." ||
           path.ends_with("/.") || path.ends_with("/..");
}

std::string Joined(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    return folder.back() == '/' ? folder + name : folder + '/' + name;
}

Descriptor OpenStart(const std::string& path, bool absolute) {
    Descriptor start(::open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (start.Get() < 0) CannotCreate(path, errno);
    return start;
}

struct stat InfoOf(const std::string& path, int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) CannotCreate(path, errno);
    return info;
}

std::string LinkText(const std::string& path, int link) {
    std::vector<char> buffer(PATH_MAX);
    const ssize_t length = ::readlinkat(link, "", buffer.data(), buffer.size());
    if (length < 0) CannotCreate(path, errno);
    if (static_cast<std::size_t>(length) >= buffer.size()) CannotCreate(path, ENAMETOOLONG);
    if (length == 0) CannotCreate(path, ENOENT);
    return std::string(buffer.data(), static_cast<std::size_t>(length));
}

// The kernel's rule for entries of shared folders (fs.protected_symlinks for links,
// fs.protected_regular for files): in a sticky folder that others may write to, such as /tmp,
// an entry is trusted only when it is the caller's or the folder owner's, so nobody can steer or
// take over another user's write with a link or file planted there.
bool MayTrust(const struct stat& folder, const struct stat& entry) {
    if (entry.st_uid == ::geteuid()) return true;
    const bool shared = (folder.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
    return !shared || folder.st_uid == entry.st_uid;
}

[[noreturn]] void LinkNotFollowed(const std::string& path, const std::string& link) {
    throw Exception("Não foi possível criar o arquivo \"" + path + "\". O link simbólico \"" +
                    link +
                    "\" pertence a outro usuário, numa pasta em que todos podem gravar, e não é "
                    "seguido.");
}

}  // namespace

WritePath WritePath::Resolve(const std::string& path, LinkAtName linkAtName) {
    if (NamesAFolder(path)) CannotCreate(path, EISDIR);
    const bool absolute = path.front() == '/';
    WritePath resolved(path, OpenStart(path, absolute));
    std::string shownFolder = absolute ? "/" : "";
    std::deque<std::string> pending = NamesOf(path);
    int linksFollowed = 0;
    while (!pending.empty()) {
        const std::string name = std::move(pending.front());
        pending.pop_front();
        const bool last = pending.empty();
        if (name == "..") {
            // Physically, as the kernel does: the parent of the folder held, wherever a link
            // led to it.
            if (last) CannotCreate(path, EISDIR);
            Descriptor parent(
                ::openat(resolved.folder_.Get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (parent.Get() < 0) CannotCreate(path, errno);
            resolved.folder_ = std::move(parent);
            shownFolder = Joined(shownFolder, name);
            continue;
        }
        Descriptor entry(
            ::openat(resolved.folder_.Get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (entry.Get() < 0) {
            if (errno != ENOENT || !last) CannotCreate(path, errno);
            resolved.name_ = name;
            break;
        }
        const struct stat info = InfoOf(path, entry.Get());
        if (S_ISLNK(info.st_mode)) {
            if (last && linkAtName == LinkAtName::Refuse) CannotCreate(path, ELOOP);
            if (!MayTrust(InfoOf(path, resolved.folder_.Get()), info))
                LinkNotFollowed(path, Joined(shownFolder, name));
            if (++linksFollowed > kMaxLinks) CannotCreate(path, ELOOP);
            const std::string target = LinkText(path, entry.Get());
            if (last && NamesAFolder(target)) CannotCreate(path, EISDIR);
            if (target.front() == '/') {
                resolved.folder_ = OpenStart(path, true);
                shownFolder.assign(1, '/');
            }
            const std::deque<std::string> targetNames = NamesOf(target);
            pending.insert(pending.begin(), targetNames.begin(), targetNames.end());
            continue;
        }
        if (!last) {
            if (!S_ISDIR(info.st_mode)) CannotCreate(path, ENOTDIR);
            resolved.folder_ = std::move(entry);
            shownFolder = Joined(shownFolder, name);
            continue;
        }
        if (!S_ISREG(info.st_mode)) NotARegularFile("criar", path, info.st_mode);
        resolved.name_ = name;
        resolved.existing_ = info;
    }
    resolved.shown_ = Joined(shownFolder, resolved.name_);
    resolved.folderInfo_ = InfoOf(path, resolved.folder_.Get());
    if (resolved.existing_) resolved.CheckMayWriteOver(*resolved.existing_);
    return resolved;
}

void WritePath::CheckMayWriteOver(const struct stat& file) const {
    if (MayTrust(folderInfo_, file)) return;
    throw Exception("Não foi possível criar o arquivo \"" + path_ + "\". O arquivo \"" + shown_ +
                    "\" pertence a outro usuário, numa pasta em que todos podem gravar, e não é "
                    "substituído.");
}

void WritePath::SyncFolder() const {
    // A descriptor opened with O_PATH cannot be synced; the folder is opened again through it.
    Descriptor folder(::openat(folder_.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Get() >= 0) ::fsync(folder.Get());
}

}  // namespace trevolan
