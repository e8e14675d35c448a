#include "report/layout/template_cache.h"

#include <cstdint>

#include "platform/file_version_cache.h"
#include "report/template/template_reader.h"
#include "report/text/report_error.h"

namespace trevolan::report {

namespace {

// A handful of layouts and variants are in use at a time.
FileVersionCache& CachedTemplates() {
    static FileVersionCache cache(16);
    return cache;
}

}  // namespace

std::shared_ptr<const CompiledTemplate> TemplateCache::Load(const std::string& path,
                                                            const TextMeasurer& measurer) {
    // A template is compiled for the measurer that lays it out.
    const std::string key =
        path + '\n' + std::to_string(reinterpret_cast<std::uintptr_t>(&measurer));
    return CachedTemplates().Get<CompiledTemplate>(key, [&](FileVersionCache::Sources& sources) {
        auto source = std::make_shared<const ReportTemplate>(TemplateReader::ReadFile(
            path, [&sources](const std::string& file) { return sources.Read(file); }));
        try {
            return CompiledTemplate::Create(source, measurer);
        } catch (const ReportError& error) {
            throw ReportError("O modelo de relatório " + path + " é inválido. " + error.Message());
        }
    });
}

}  // namespace trevolan::report
