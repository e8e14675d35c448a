// The signature and digest checks, the recipient-XML builders and the batch checks. The input is
// three texts, each ended by "--" on a line of its own: a signed note or send log, a protocol or
// query log, and a batch of notes. The logs are given as texts, so that nothing is read from
// the log folder.
#include <cstddef>
#include <cstdint>

#include "foundation/signatures/signature_verifier.h"
#include "fuzz/fuzz_component.h"
#include "fuzz/fuzz_support.h"
#include "platform/string_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace trevolan;
    TvlxNFe& component = fuzz::Component();
    const std::vector<std::string> parts = fuzz::SplitParts(fuzz::AsText(data, size), 3);
    const std::string& note = parts[0];
    const std::string& protocol = parts[1];
    const std::string& batch = parts[2];
    const std::string key = "35120311222333000181550010000048211382182560";
    fuzz::Attempt(
        [&] { VerificaAssinaturaXml(note, "xmlns:na='http://www.w3.org/2000/09/xmldsig#'"); });
    fuzz::Attempt([&] { DigestConfere(note, protocol); });
    fuzz::Attempt([&] {
        StringList problems;
        component.ValidarArquivoXmlDestinatario(note, &problems);
    });
    fuzz::Attempt([&] { component.GerarXMLEnvioDestinatario(key, note, protocol, ""); });
    fuzz::Attempt([&] { component.GerarXMLCancelamentoDestinatario(key, note, protocol, ""); });
    fuzz::Attempt([&] { component.ValidarQtdeNotas(batch); });
    fuzz::Attempt([&] { component.ExtrairNota(component.ContarNotas(batch) - 1, batch); });
    fuzz::Attempt([&] { component.ChecarAssinatura(batch); });
    return 0;
}
