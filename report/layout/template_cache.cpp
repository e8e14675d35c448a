#include "report/layout/template_cache.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <list>
#include <mutex>

#include "report/text/report_error.h"
#include "report/template/template_reader.h"

namespace trevolan::report {

namespace {

// A handful of layouts and variants are in use at a time.
constexpr std::size_t MaximumCachedTemplates = 16;

// Timestamps are only as fine as the kernel's clock tick, so a file replaced within a tick is
// told apart by its inode (saving writes a new file and renames it over the old one).
struct FileStamp {
    unsigned long long device = 0;
    unsigned long long inode = 0;
    long long size = 0;
    long long modifiedSeconds = 0;
    long long modifiedNanoseconds = 0;

    bool operator==(const FileStamp&) const = default;
};

struct CachedTemplate {
    std::string path;
    FileStamp stamp;
    const TextMeasurer* measurer;
    std::shared_ptr<const CompiledTemplate> compiled;
};

std::mutex cacheMutex;
std::list<CachedTemplate> cache;

FileStamp StampOf(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        throw ReportError("Não foi possível ler o modelo de relatório " + path + ": " +
                          std::strerror(errno));
    }
    return {static_cast<unsigned long long>(status.st_dev),
            static_cast<unsigned long long>(status.st_ino), static_cast<long long>(status.st_size),
            static_cast<long long>(status.st_mtim.tv_sec),
            static_cast<long long>(status.st_mtim.tv_nsec)};
}

}  // namespace

std::shared_ptr<const CompiledTemplate> TemplateCache::Load(const std::string& path,
                                                            const TextMeasurer& measurer) {
    FileStamp stamp = StampOf(path);
    {
        std::lock_guard lock(cacheMutex);
        for (auto entry = cache.begin(); entry != cache.end(); ++entry) {
            if (entry->path == path && entry->stamp == stamp && entry->measurer == &measurer) {
                cache.splice(cache.begin(), cache, entry);
                return cache.front().compiled;
            }
        }
    }
    auto source = std::make_shared<const ReportTemplate>(TemplateReader::ReadFile(path));
    std::shared_ptr<const CompiledTemplate> compiled;
    try {
        compiled = CompiledTemplate::Create(source, measurer);
    } catch (const ReportError& error) {
        throw ReportError("O modelo de relatório " + path + " é inválido. " + error.Message());
    }
    std::lock_guard lock(cacheMutex);
    cache.remove_if([&](const CachedTemplate& entry) {
        return entry.path == path && entry.measurer == &measurer;
    });
    cache.push_front({path, stamp, &measurer, compiled});
    if (cache.size() > MaximumCachedTemplates) {
        cache.pop_back();
    }
    return compiled;
}

}  // namespace trevolan::report
