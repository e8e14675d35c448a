// The print-parameter text that the DANFE object reads before every print, after a first line
// that names a shipped template as every writer of the text does.
#include <cstddef>
#include <cstdint>

#include "danfe/nfe_danfe.h"
#include "fuzz/fuzz_support.h"
#include "platform/exception.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace trevolan;
    fuzz::ScratchFolder();
    TvlxNFeDanfe danfe;
    try {
        danfe.SetParams("ArquivoRtm=" + fuzz::SourcePath("data/Templates/vm40/Danfe/Retrato.rtm") +
                        "\r\n" + std::string(fuzz::AsText(data, size)));
        danfe.CarregarParametros();
    } catch (const Exception&) {
    }
    return 0;
}
