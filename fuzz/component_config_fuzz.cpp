// The component's configuration file as LoadConfig reads it into a fresh component: its own,
// certificate, mail and DANFE settings.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_component.h"
#include "fuzz/fuzz_support.h"
#include "platform/exception.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace trevolan;
    const std::unique_ptr<TvlxNFe> component = fuzz::NewComponent();
    const std::string file = fuzz::WriteScratchFile("nfeConfig.ini", fuzz::AsText(data, size));
    try {
        component->LoadConfig(file);
    } catch (const Exception&) {
    }
    return 0;
}
