#pragma once

#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/file_io.h"

namespace trevolan {

// Values made from files (dictionaries, templates, compiled schemas), kept for the process and
// given out again while every file a value was made from is as it was when read: its version
// (FileVersionOf: device, inode, size, both times) is the same and, while that version is not
// settled, its bytes are the same too, since only the bytes then show a rewrite within the
// clock tick of the file's last change. At most a given number of values is kept, the least
// recently used let go first, so that a process serving a folder per job stays the same size.
// Any number of threads may use one cache; values are made outside its lock.
//
//   static FileVersionCache cache(8);
//   auto value = cache.Get<Thing>(path, [&](FileVersionCache::Sources& sources) {
//       return MakeThing(sources.Read(path));  // null: nothing is kept
//   });
class FileVersionCache {
public:
    // The files one value is made from, each read whole through Read.
    class Sources {
    public:
        // The file's bytes; its version is taken before the read, so a change made while it
        // is read shows as another version at the next look. Raises Exception as ReadFileBytes
        // does, for a file of more than kMaxDocumentFileBytes too.
        std::string Read(const std::string& path);
        // Notes a file that was looked for and is not there (a name tried before the one read):
        // the value is made again once a file appears under that name.
        void NoteAbsent(const std::string& path);

    private:
        friend class FileVersionCache;
        struct Reading {
            std::string path;
            FileVersion version;
            std::string bytes;
            bool absent = false;
        };
        std::vector<Reading> readings_;
    };

    explicit FileVersionCache(std::size_t capacity) : capacity_(capacity) {}
    FileVersionCache(const FileVersionCache&) = delete;
    FileVersionCache& operator=(const FileVersionCache&) = delete;

    // The value kept under key while its files are unchanged; otherwise make(sources) is called
    // and what it returns is kept under key with the files it read. A null value is returned
    // and not kept; what make raises passes through. One cache holds values of one type.
    template <typename Value, typename Make>
    std::shared_ptr<const Value> Get(const std::string& key, Make&& make) {
        return std::static_pointer_cast<const Value>(Find(
            key,
            [&make](Sources& sources) -> std::shared_ptr<const void> { return make(sources); }));
    }

private:
    struct KeptSource {
        std::string path;
        std::string stamp;  // "" for a file noted absent
        bool absent = false;
        // The bytes read, kept while the version was not settled.
        std::shared_ptr<const std::string> unsettledBytes;
    };
    struct Entry {
        std::string key;
        std::vector<KeptSource> sources;
        std::shared_ptr<const void> value;
    };

    // Whether the file still has the stamp and, when they were kept, the bytes it was read
    // with; settled tells whether its bytes need no longer be compared.
    static bool Unchanged(const KeptSource& source, bool& settled);
    std::shared_ptr<const void> Find(
        const std::string& key, const std::function<std::shared_ptr<const void>(Sources&)>& make);
    // The entry under key, made the most recently used; null when none is kept.
    Entry* Touch(const std::string& key);
    void Keep(Entry entry);

    const std::size_t capacity_;
    std::mutex mutex_;
    std::list<Entry> entries_;  // most recently used first
};

}  // namespace trevolan
