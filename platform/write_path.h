#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>

#include "platform/descriptor.h"
#include "platform/exception.h"

namespace trevolan {

// What a symbolic link at the very name to be written gets.
enum class LinkAtName {
    FollowUnderRule,  // followed when it passes the shared-folder rule, like every other link
    Refuse,           // not followed at all: for files in folders kept for this process alone
    // Not followed: the file written takes the link's place, with the link's owner and group
    // and its target's mode, and the target stays as it was. For folders whose entries are
    // their own and may link to a user's files elsewhere (a certificate store). The link's
    // target must be a regular file, or missing.
    Replace,
};

// The mode asked for folders made for no one in particular: the umask takes from it what the
// user wants withheld, as with mkdir(1).
inline constexpr mode_t kOrdinaryFolderMode = 0777;

// Whether the folders above the one to be made may be made too.
enum class MissingParents {
    Make,    // as mkdir -p: each missing folder on the way, with 0777 less the umask
    Refuse,  // the folder above the one to be made must be there already
};

// Where a file about to be written lands, found one name at a time from held folders rather
// than by the kernel, so that a rule holds at every symbolic link of the path, folder links
// included: as the kernel does with fs.protected_symlinks, a link in a sticky folder that others
// may write to is followed only when it belongs to the caller or to the folder's owner. The
// same rule, as with fs.protected_regular, keeps a regular file of another user in such a folder
// from being written over. Whatever those system settings are, the rules hold here.
//
// Each folder name on the way is opened as a folder, so an automount point there is mounted as
// any program's open of it would mount it.
//
// The folder reached stays held, so creating, renaming and syncing relative to it cannot be
// moved elsewhere by a folder swapped after the check.
class WritePath {
public:
    // Resolves path. Raises Exception "Não foi possível criar o arquivo "<path>". …" when a link
    // is refused, when a folder of the path is missing or no folder, when the name is a folder,
    // device, FIFO or socket, or when it is another user's file in a shared folder.
    static WritePath Resolve(const std::string& path,
                             LinkAtName linkAtName = LinkAtName::FollowUnderRule);

    const std::string& Path() const { return path_; }
    // A descriptor (O_PATH) of the folder that holds the file, and the file's name in it.
    int Folder() const { return folder_.Get(); }
    const struct stat& FolderInfo() const { return folderInfo_; }
    const std::string& Name() const { return name_; }
    // The regular file found at the name, if any; for a link that LinkAtName::Replace replaces,
    // the link's owner and group with its target's mode (none when the link leads nowhere).
    const std::optional<struct stat>& Existing() const { return existing_; }

    // Makes the folder at path when it is missing, through the same walk as Resolve: each name
    // from the folder held before it, every link ruled as Resolve rules links before anything
    // is made behind it, each missing folder made in the folder held and then opened as a folder
    // without following a link. The folder path names gets mode less the umask when it is made;
    // a folder already there is left as it is. Raises FolderNotMade.
    static void MakeFolder(const std::string& path, mode_t mode, MissingParents parents);
    // As MakeFolder, for callers that word the failure without its reason: false in its place.
    static bool TryMakeFolder(const std::string& path, mode_t mode, MissingParents parents);

    // Raises the refusal of a file that belongs neither to the caller nor to the owner of the
    // shared folder that holds it, for a file met after Resolve, such as one opened by name.
    void CheckMayWriteOver(const struct stat& file) const;
    // Flushes the folder's entries to disk, so a rename in it survives a crash.
    void SyncFolder() const;

private:
    struct Goal;

    WritePath(std::string path, Descriptor folder)
        : path_(std::move(path)), folder_(std::move(folder)) {}

    // Walks path one name at a time from held folders, as goal says.
    static WritePath Walk(const std::string& path, const Goal& goal);

    std::string path_;   // as the caller gave it, for messages
    std::string shown_;  // the file reached, after the links, for messages
    Descriptor folder_;
    struct stat folderInfo_ {};
    std::string name_;
    std::optional<struct stat> existing_;
};

// A folder that cannot be made or reached. Reason() is the system's reason, or the rule that
// refused a link, for callers that word the failure themselves.
class FolderNotMade : public Exception {
public:
    FolderNotMade(const std::string& path, std::string reason)
        : Exception("Não foi possível criar a pasta \"" + path + "\". " + reason),
          reason_(std::move(reason)) {}
    const std::string& Reason() const { return reason_; }
    const char* ClassName() const noexcept override { return "FolderNotMade"; }

private:
    std::string reason_;
};

}  // namespace trevolan
