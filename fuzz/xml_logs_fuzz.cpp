// The readers of the exchange logs: the bytes as a log's text (or a name looked up in the log
// folder), read by every search and list.
#include <cstddef>
#include <cstdint>

#include "foundation/nfe/nfe_xml_logs.h"
#include "foundation/text/string_stream.h"
#include "fuzz/fuzz_support.h"
#include "platform/string_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace trevolan;
    const std::string log(fuzz::AsText(data, size));
    const std::string folder = fuzz::ScratchFolder();
    const std::string key = "35100599999999000191550010000012331000012351";
    fuzz::Attempt([&] { TvlxNFeXMLLogs::AchaNFeAssinadaLogEnvio(key, log, folder); });
    fuzz::Attempt([&] { TvlxNFeXMLLogs::AchaInfProtLogConsRec(key, log, folder); });
    fuzz::Attempt([&] { TvlxNFeXMLLogs::AchaInfProtLogConsNF(key, log, folder); });
    fuzz::Attempt([&] {
        StringList keys;
        TvlxNFeXMLLogs::ListaChavesLogRecibo(log, 100, keys, folder);
    });
    fuzz::Attempt([&] {
        TvlxStringStream ids;
        TvlxNFeXMLLogs::ListaChavesLogEnv(log, ids, folder);
    });
    return 0;
}
