#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace trevolan {

enum class FileMode {
    Default,    // a replaced file keeps its mode; a new one gets 0666 less the process umask
    OwnerOnly,  // 0600, for files that hold secrets
};

// Whether a written file is flushed to disk before it is renamed into place.
enum class FileFlush {
    ToDisk,  // files a user edits (templates, settings, lists): nothing typed is lost
    None,    // output that can be made again (exported PDFs), where the flush costs the most
};

// The whole file as bytes. Raises Exception naming the file and the system's reason.
std::string ReadFileBytes(const std::string& path);
// The whole file as bytes, for input that must be bounded before it is read: only a regular
// file of at most maxBytes is read. A FIFO, device or socket is refused without blocking on it.
// Raises Exception naming the file and the reason.
std::string ReadRegularFileBytes(const std::string& path, std::size_t maxBytes);
// The whole file as UTF-8 text: a byte-order mark decides, else UTF-8 when valid, else
// Windows-1252.
std::string ReadTextFile(const std::string& path);
// Writes to a temporary name in the same folder and renames it over path, so readers see
// either the old file or the new one whole. A symbolic link at path is followed: its target is
// replaced and the link stays. As the kernel does with fs.protected_symlinks, a link in a sticky
// folder that others may write to is followed only when it belongs to the caller or to the
// folder's owner, at every link of a chain; another is refused and nothing is written. A
// folder, device, FIFO or socket at path is refused and left alone. A replaced file keeps its
// owner and group where the process may set them. On failure the old file stays as it was, the
// temporary file is removed, and Exception names the file and the reason.
void WriteFileAtomically(const std::string& path, std::string_view bytes,
                         FileMode mode = FileMode::Default, FileFlush flush = FileFlush::ToDisk);

bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
// What tells one version of a file from another, as text: its device and inode, size, and
// modification and status-change times to the nanosecond; "" when the file cannot be examined.
// Whatever was made from the file can be kept while the stamp stays the same. Replacing the file
// by a rename gives another inode, and any write or time change moves the status-change time,
// even when the old size and modification time are put back (as cp -p and rsync -t leave them).
std::string FileStamp(const std::string& path);

// A file's stamp and whether it shows every later change. File times only advance with the
// kernel's clock tick (milliseconds; seconds on some file systems), so a file rewritten within
// the tick of its last change, with its old size and modification time, keeps its stamp. Once
// the last change is older than any such tick the stamp is settled: every later change alters
// it. While it is not, only the file's bytes tell such a rewrite apart.
struct FileVersion {
    std::string stamp;
    bool settled = false;
};
FileVersion FileVersionOf(const std::string& path);

}  // namespace trevolan
