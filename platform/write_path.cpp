#include "platform/write_path.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <string_view>
#include <utility>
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

// The kernel's rule for entries of shared folders (fs.protected_symlinks for links,
// fs.protected_regular for files): in a sticky folder that others may write to, such as /tmp,
// an entry is trusted only when it is the caller's or the folder owner's, so nobody can steer or
// take over another user's write with a link or file planted there.
bool MayTrust(const struct stat& folder, const struct stat& entry) {
    if (entry.st_uid == ::geteuid()) return true;
    const bool shared = (folder.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
    return !shared || folder.st_uid == entry.st_uid;
}

// Opens a name met on the way as a folder. O_DIRECTORY makes the open mount an automount point
// not mounted yet, as any program's open of the folder would; without it the kernel hands back
// the empty mount point. A link or a file there fails with ENOTDIR and is looked at by itself.
int OpenAsFolder(int folder, const std::string& name) {
    return ::openat(folder, name.c_str(), O_PATH | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC);
}

}  // namespace

// What a walk is after: the folder that holds a file to be written, and that file's name, or a
// folder to be reached and made where missing.
struct WritePath::Goal {
    bool folder = false;
    LinkAtName linkAtName = LinkAtName::FollowUnderRule;
    mode_t newFolderMode = 0;  // of the folder the path names, when it is made
    MissingParents parents = MissingParents::Refuse;

    bool MayMake(bool last) const { return folder && (last || parents == MissingParents::Make); }

    [[noreturn]] void Fail(const std::string& path, const std::string& reason) const {
        if (folder) throw FolderNotMade(path, reason);
        CannotCreate(path, reason);
    }
    [[noreturn]] void Fail(const std::string& path, int error) const {
        Fail(path, SystemReason(error));
    }
    [[noreturn]] void LinkNotFollowed(const std::string& path, const std::string& link) const {
        Fail(path, "O link simbólico \"" + link +
                       "\" pertence a outro usuário, numa pasta em que todos podem gravar, e não "
                       "é seguido.");
    }

    Descriptor OpenStart(const std::string& path, bool absolute) const {
        Descriptor start(::open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (start.Get() < 0) Fail(path, errno);
        return start;
    }
    struct stat InfoOf(const std::string& path, int fd) const {
        struct stat info {};
        if (::fstat(fd, &info) != 0) Fail(path, errno);
        return info;
    }
    // What a file that takes a link's place keeps: the link's owner and group, and the mode of
    // the regular file it leads to; none when it leads nowhere.
    std::optional<struct stat> ReplacedLink(const std::string& path, int folder,
                                            const std::string& name, struct stat link) const {
        struct stat target {};
        if (::fstatat(folder, name.c_str(), &target, 0) != 0) {
            if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
            Fail(path, errno);
        }
        if (!S_ISREG(target.st_mode)) NotARegularFile("criar", path, target.st_mode);
        link.st_mode = target.st_mode;
        return link;
    }
    std::string LinkText(const std::string& path, int link) const {
        std::vector<char> buffer(PATH_MAX);
        const ssize_t length = ::readlinkat(link, "", buffer.data(), buffer.size());
        if (length < 0) Fail(path, errno);
        if (static_cast<std::size_t>(length) >= buffer.size()) Fail(path, ENAMETOOLONG);
        if (length == 0) Fail(path, ENOENT);
        return std::string(buffer.data(), static_cast<std::size_t>(length));
    }
};

WritePath WritePath::Resolve(const std::string& path, LinkAtName linkAtName) {
    if (NamesAFolder(path)) CannotCreate(path, EISDIR);
    Goal goal;
    goal.linkAtName = linkAtName;
    WritePath resolved = Walk(path, goal);
    if (resolved.existing_) resolved.CheckMayWriteOver(*resolved.existing_);
    return resolved;
}

void WritePath::MakeFolder(const std::string& path, mode_t mode, MissingParents parents) {
    if (path.empty()) throw FolderNotMade(path, SystemReason(ENOENT));
    Goal goal;
    goal.folder = true;
    goal.newFolderMode = mode;
    goal.parents = parents;
    Walk(path, goal);
}

bool WritePath::TryMakeFolder(const std::string& path, mode_t mode, MissingParents parents) {
    try {
        MakeFolder(path, mode, parents);
        return true;
    } catch (const FolderNotMade&) {
        return false;
    }
}

WritePath WritePath::Walk(const std::string& path, const Goal& goal) {
    const bool absolute = path.front() == '/';
    WritePath walked(path, goal.OpenStart(path, absolute));
    std::string shownFolder = absolute ? "/" : "";
    std::deque<std::string> pending = NamesOf(path);
    int linksFollowed = 0;
    bool retryAfterMaking = false;
    while (!pending.empty()) {
        const std::string name = std::move(pending.front());
        pending.pop_front();
        const bool last = pending.empty();
        const bool folderName = !last || goal.folder;
        const bool justMade = std::exchange(retryAfterMaking, false);
        if (name == "..") {
            // Physically, as the kernel does: the parent of the folder held, wherever a link
            // led to it.
            if (!folderName) goal.Fail(path, EISDIR);
            Descriptor parent(
                ::openat(walked.folder_.Get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (parent.Get() < 0) goal.Fail(path, errno);
            walked.folder_ = std::move(parent);
            shownFolder = Joined(shownFolder, name);
            continue;
        }
        if (folderName) {
            Descriptor folder(OpenAsFolder(walked.folder_.Get(), name));
            if (folder.Get() >= 0) {
                walked.folder_ = std::move(folder);
                shownFolder = Joined(shownFolder, name);
                continue;
            }
            if (errno == ENOENT && goal.MayMake(last) && !justMade) {
                // Made in the folder held, then opened like any other folder of the path: a
                // link laid at the name meanwhile is ruled before anything goes behind it.
                const mode_t mode = last ? goal.newFolderMode : kOrdinaryFolderMode;
                if (::mkdirat(walked.folder_.Get(), name.c_str(), mode) != 0 && errno != EEXIST)
                    goal.Fail(path, errno);
                pending.push_front(name);
                retryAfterMaking = true;
                continue;
            }
            if (errno != ENOTDIR) goal.Fail(path, errno);
        }
        Descriptor entry(
            ::openat(walked.folder_.Get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (entry.Get() < 0) {
            if (errno != ENOENT || folderName) goal.Fail(path, errno);
            walked.name_ = name;
            break;
        }
        const struct stat info = goal.InfoOf(path, entry.Get());
        if (S_ISLNK(info.st_mode)) {
            if (!folderName && goal.linkAtName == LinkAtName::Refuse) goal.Fail(path, ELOOP);
            if (!folderName && goal.linkAtName == LinkAtName::Replace) {
                walked.name_ = name;
                walked.existing_ = goal.ReplacedLink(path, walked.folder_.Get(), name, info);
                break;
            }
            if (!MayTrust(goal.InfoOf(path, walked.folder_.Get()), info))
                goal.LinkNotFollowed(path, Joined(shownFolder, name));
            if (++linksFollowed > kMaxLinks) goal.Fail(path, ELOOP);
            const std::string target = goal.LinkText(path, entry.Get());
            if (!folderName && NamesAFolder(target)) goal.Fail(path, EISDIR);
            if (target.front() == '/') {
                walked.folder_ = goal.OpenStart(path, true);
                shownFolder.assign(1, '/');
            }
            const std::deque<std::string> targetNames = NamesOf(target);
            pending.insert(pending.begin(), targetNames.begin(), targetNames.end());
            continue;
        }
        if (folderName) {
            // A folder put there since the open above, or anything else: no folder.
            if (!S_ISDIR(info.st_mode)) goal.Fail(path, ENOTDIR);
            walked.folder_ = std::move(entry);
            shownFolder = Joined(shownFolder, name);
            continue;
        }
        if (!S_ISREG(info.st_mode)) NotARegularFile("criar", path, info.st_mode);
        walked.name_ = name;
        walked.existing_ = info;
    }
    walked.shown_ = Joined(shownFolder, walked.name_);
    walked.folderInfo_ = goal.InfoOf(path, walked.folder_.Get());
    return walked;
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
