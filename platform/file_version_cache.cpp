/*
 * Keeps values built from files, keyed by string, in a list ordered most recently used first and
 * bounded by capacity_. Find compares each source of a kept value with its current stamp, and
 * compares unsettled sources with their bytes too. Any difference rebuilds the value through make,
 * whose reads go through Sources so they are recorded.
 */
#include "platform/file_version_cache.h"

#include <algorithm>
#include <optional>

#include "platform/exception.h"

namespace trevolan {

// An absent source stays valid only while its path still cannot be examined. A present source
// needs the same stamp and, while unsettled, the same bytes; a failed read counts as a change.
bool FileVersionCache::Unchanged(const KeptSource& source, bool& settled) {
    const FileVersion version = FileVersionOf(source.path);
    if (source.absent) {
        settled = true;
        return version.stamp.empty();
    }
    if (version.stamp.empty() || version.stamp != source.stamp) return false;
    if (source.unsettledBytes) {
        try {
            if (ReadFileBytes(source.path, kMaxDocumentFileBytes) != *source.unsettledBytes)
                return false;
        } catch (const Exception&) {
            return false;
        }
    }
    settled = version.settled;
    return true;
}

std::string FileVersionCache::Sources::Read(const std::string& path) {
    // The version is taken before the read, so a change during the read leaves a stale stamp that
    // forces a rebuild next time.
    FileVersion version = FileVersionOf(path);
    std::string bytes = ReadFileBytes(path, kMaxDocumentFileBytes);
    readings_.push_back({path, std::move(version), bytes});
    return bytes;
}

void FileVersionCache::Sources::NoteAbsent(const std::string& path) {
    readings_.push_back({path, {}, {}, true});
}

std::shared_ptr<const void> FileVersionCache::Find(
    const std::string& key, const std::function<std::shared_ptr<const void>(Sources&)>& make) {
    // The entry is copied and the lock released, so the file checks run unlocked while other
    // threads may replace the entry.
    std::optional<Entry> kept;
    {
        std::lock_guard lock(mutex_);
        if (const Entry* entry = Touch(key)) kept = *entry;
    }
    if (kept) {
        std::vector<bool> settled(kept->sources.size(), false);
        bool unchanged = true;
        for (std::size_t index = 0; unchanged && index < kept->sources.size(); ++index) {
            bool isSettled = false;
            unchanged = Unchanged(kept->sources[index], isSettled);
            settled[index] = isSettled;
        }
        if (unchanged) {
            std::lock_guard lock(mutex_);
            // Bytes are dropped only if the entry still holds the value that was checked.
            if (Entry* entry = Touch(key); entry != nullptr && entry->value == kept->value) {
                for (std::size_t index = 0; index < settled.size(); ++index)
                    if (settled[index]) entry->sources[index].unsettledBytes.reset();
            }
            return kept->value;
        }
    }

    Sources sources;
    std::shared_ptr<const void> value = make(sources);
    if (!value) return nullptr;
    Entry entry{key, {}, value};
    for (Sources::Reading& reading : sources.readings_) {
        std::shared_ptr<const std::string> bytes;
        // Bytes are kept only for unsettled stamps, where a rewrite with the same stamp could
        // otherwise go unseen.
        if (!reading.version.settled)
            bytes = std::make_shared<const std::string>(std::move(reading.bytes));
        entry.sources.push_back(
            {reading.path, reading.version.stamp, reading.absent, std::move(bytes)});
    }
    std::lock_guard lock(mutex_);
    Keep(std::move(entry));
    return value;
}

FileVersionCache::Entry* FileVersionCache::Touch(const std::string& key) {
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const Entry& entry) { return entry.key == key; });
    if (found == entries_.end()) return nullptr;
    // Moves the node to the front without copying it.
    entries_.splice(entries_.begin(), entries_, found);
    return &entries_.front();
}

void FileVersionCache::Keep(Entry entry) {
    entries_.remove_if([&](const Entry& old) { return old.key == entry.key; });
    entries_.push_front(std::move(entry));
    // Keep leaves one entry per key, so the list exceeds capacity_ by at most one.
    if (entries_.size() > capacity_) entries_.pop_back();
}

}  // namespace trevolan
