#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>

#include "platform/descriptor.h"

namespace trevolan {

// What a symbolic link at the very name to be written gets.
enum class LinkAtName {
    FollowUnderRule,  // followed when it passes the shared-folder rule, like every other link
    Refuse,           // not followed at all: for files in folders kept for this process alone
};

// Where a file about to be written lands, found one name at a time from held folders rather
// than by the kernel, so that a rule holds at every symbolic link of the path, folder links
// included: as the kernel does with fs.protected_symlinks, a link in a sticky folder that others
// may write to is followed only when it belongs to the caller or to the folder's owner. The
// same rule, as with fs.protected_regular, keeps a regular file of another user in such a folder
// from being written over. Whatever those system settings are, the rules hold here.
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
    // The regular file found at the name, if any.
    const std::optional<struct stat>& Existing() const { return existing_; }

    // Raises the refusal of a file that belongs neither to the caller nor to the owner of the
    // shared folder that holds it, for a file met after Resolve, such as one opened by name.
    void CheckMayWriteOver(const struct stat& file) const;
    // Flushes the folder's entries to disk, so a rename in it survives a crash.
    void SyncFolder() const;

private:
    WritePath(std::string path, Descriptor folder)
        : path_(std::move(path)), folder_(std::move(folder)) {}

    std::string path_;   // as the caller gave it, for messages
    std::string shown_;  // the file reached, after the links, for messages
    Descriptor folder_;
    struct stat folderInfo_ {};
    std::string name_;
    std::optional<struct stat> existing_;
};

}  // namespace trevolan
