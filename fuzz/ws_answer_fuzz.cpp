// A web-service answer as it arrives: the body's bytes decoded to text, then the result element
// (or a SOAP fault) taken out of the envelope.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "nfe/transport/soap_client.h"
#include "platform/exception.h"
#include "platform/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace trevolan;
    fuzz::ScratchFolder();
    TvlxSOAPClient client;
    client.SetTargetNamespace("http://www.portalfiscal.inf.br/nfe/wsdl/NfeStatusServico2");
    client.SetResultTag("nfeStatusServicoNF2Result");
    client.SetRemoveBOM(true);
    try {
        client.ExtractResult(DecodeTextBytes(fuzz::AsText(data, size)));
    } catch (const Exception&) {
    }
    return 0;
}
