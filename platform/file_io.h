#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/descriptor.h"
#include "platform/write_path.h"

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

// The bound of the files that users make or keep and the programs read whole (notes, lists,
// logs, templates, schemas, dictionaries, documents to sign): far above any real one, and low
// enough that no such file can take the machine's memory.
inline constexpr std::size_t kMaxDocumentFileBytes = std::size_t{64} * 1024 * 1024;

// The whole file as bytes, for a name given for reading (links followed). The name is opened
// without blocking, so a FIFO with no writer is never waited on, and only a regular file of at
// most maxBytes is read: a FIFO, device, socket or folder is refused, and a file larger than the
// caller's bound is refused before anything is allocated for it. Raises Exception
// "Não foi possível abrir o arquivo "<path>". <reason>", the reason being the system's, the kind
// of path, the bound passed, or a lack of memory.
std::string ReadFileBytes(const std::string& path, std::size_t maxBytes);
// The same for the file at a place resolved for writing, read before it is rewritten: "" when no
// file is there. The name is opened without following a link laid there since the resolution,
// and a file another user put there meanwhile is refused as WritePath refuses it.
std::string ReadFileBytes(const WritePath& place, std::size_t maxBytes);
// The whole file as UTF-8 text: a byte-order mark decides, else UTF-8 when valid, else
// Windows-1252. Reads and raises as ReadFileBytes.
std::string ReadTextFile(const std::string& path, std::size_t maxBytes);
std::string ReadTextFile(const WritePath& place, std::size_t maxBytes);
// Writes to a temporary name in the same folder and renames it over path, so readers see
// either the old file or the new one whole. The path is resolved by WritePath: a symbolic link
// is followed only under its shared-folder rule, at every link of the path, and at path itself
// its target is replaced while the link stays; another user's file in a shared folder, a
// folder, device, FIFO or socket at path is refused and left alone. A replaced file keeps its
// mode (but FileMode::OwnerOnly is always 0600) and its owner and group where the process may
// set them. On failure the old file stays as it was, the temporary file is removed, and
// Exception names the file and the reason.
void WriteFileAtomically(const std::string& path, std::string_view bytes,
                         FileMode mode = FileMode::Default, FileFlush flush = FileFlush::ToDisk);
// The same at a place the caller resolved, for a rule of its own at the name (LinkAtName).
void WriteFileAtomically(const WritePath& target, std::string_view bytes,
                         FileMode mode = FileMode::Default, FileFlush flush = FileFlush::ToDisk);

// A file opened for appending at a resolved place.
struct OpenedForAppend {
    WritePath place;
    Descriptor file;
    bool created;  // whether this open made the file
};
// Opens the file at place for appending, creating it with newFileMode (less the umask) when
// missing. The name is opened without following a link, so one laid there after the resolution
// is refused, and without blocking, so a FIFO laid there is refused at once; what the open
// found must be a regular file, and one another user put there meanwhile is refused as
// WritePath refuses it.
// Raises Exception naming the file and the reason.
OpenedForAppend OpenForAppend(WritePath place, mode_t newFileMode);

bool FileExists(const std::string& path);
// What a name given for reading is, examined (links followed) without opening it, so that
// another file is never read in place of one that could not be examined. Only a name the system
// reports as absent (ENOENT, ENOTDIR) is Missing; any other failure, such as a folder this user
// may not enter, raises Exception "Não foi possível abrir o arquivo "<path>". <reason>", and a
// FIFO, device or socket raises "… O caminho é <kind>, não um arquivo comum.".
enum class PathKind { Missing, RegularFile, Folder };
PathKind ExaminePathForReading(const std::string& path);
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
