// The component's exchange-log readers and the reads of the operations' answers. The input is a
// name mask, "--" on a line of its own, then a log's text: the log is listed with the mask, read,
// and shown as a DANFE as VisualizarDanfeLog reads it; the text is also taken as an answer
// whose status code and receipt number the operations look at.
#include <cstddef>
#include <cstdint>

#include "foundation/xml/tag_value.h"
#include "fuzz/fuzz_component.h"
#include "fuzz/fuzz_support.h"
#include "platform/string_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace trevolan;
    TvlxNFe& component = fuzz::Component();
    const std::vector<std::string> parts = fuzz::SplitParts(fuzz::AsText(data, size), 2);
    const std::string& mask = parts[0];
    const std::string& text = parts[1];
    const std::string log = fuzz::WriteScratchFile("Log/1-7-env-lot.xml", text);
    fuzz::Attempt([&] {
        StringList logs;
        component.ListarLogs(&logs, lfCustom, mask);
        component.ListarLogs(&logs, lfEnvLot, mask);
    });
    fuzz::Attempt([&] { component.LerLog(log); });
    fuzz::Attempt([&] { component.VisualizarDanfeLog(log); });
    ExtraiValorTag("cStat", text);
    ExtraiNumeroRecibo(text);
    return 0;
}
