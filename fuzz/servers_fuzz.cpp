// The servers file: every state's service addresses read and handed to the SOAP client, which
// must refuse whatever is not an HTTP or HTTPS address.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "nfe/transport/soap_client.h"
#include "platform/exception.h"
#include "platform/ini_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace trevolan;
    IniFile servers(fuzz::WriteScratchFile("nfeServidores.ini", fuzz::AsText(data, size)));
    StringList states;
    servers.ReadSections(states);
    for (std::size_t state = 0; state < states.Count(); ++state) {
        StringList services;
        servers.ReadSection(states[state], services);
        for (std::size_t service = 0; service < services.Count(); ++service) {
            TvlxSOAPClient client;
            try {
                client.SetURL(servers.ReadString(states[state], services[service], ""));
            } catch (const Exception&) {
            }
        }
    }
    return 0;
}
