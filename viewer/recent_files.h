#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "foundation/files/monotonic_clock.h"

namespace trevolan {

// The list of recently opened files, "recent.dat" in the viewer's user folder: full paths, the
// newest first, one per line ended by CR LF, UTF-8. Several viewers may update it at once: each
// update holds a lock beside the file while it reads, changes and replaces it, waits a bounded
// time for another holder, and skips the update when that time runs out (the open that wanted
// it has succeeded anyway). Updating is best effort: a failure goes to standard error.
class RecentFiles {
public:
    static constexpr std::size_t MaximumCount = 6;
    static constexpr std::chrono::milliseconds LockWait{2000};

    // folder ends with "/"; "" gives a list that is always empty and never written.
    explicit RecentFiles(std::string folder, MonotonicClock& clock = SystemMonotonicClock());

    const std::string& FileName() const { return fileName_; }

    // The first MaximumCount paths in file order; empty when the file is missing, cannot be read,
    // is no regular file or is larger than six paths need. Blank lines, and lines longer than
    // any path, do not count.
    std::vector<std::string> Load() const;
    // Puts the file (made absolute) on top of the list and saves it, creating the folder when
    // missing. Returns the list as it stands afterwards.
    std::vector<std::string> Add(const std::string& path);

    // The list with path on top: an equal entry moves up (paths compare exactly, as the file
    // system does), and the oldest entries beyond the maximum drop out.
    static std::vector<std::string> WithOnTop(std::vector<std::string> paths,
                                              const std::string& path);

private:
    std::string folder_;
    std::string fileName_;
    MonotonicClock& clock_;
};

}  // namespace trevolan
