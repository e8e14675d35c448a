// The report template loader.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "platform/exception.h"
#include "report/template/template_reader.h"

// Hands the input bytes as the text of a template named "fuzz.rtm" to the report template reader,
// ignoring any Exception it raises.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace trevolan;
    fuzz::ScratchFolder();
    try {
        report::TemplateReader::ReadText(fuzz::AsText(data, size), "fuzz.rtm");
    } catch (const Exception&) {
    }
    return 0;
}
