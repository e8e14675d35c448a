// The request templates of a state's folder as the operations read and fill them. The input's
// first byte picks the template, the rest is its text.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iterator>

#include "fuzz/fuzz_component.h"
#include "fuzz/fuzz_support.h"
#include "platform/exception.h"
#include "platform/format.h"

namespace {

using namespace trevolan;

struct Template {
    const char* name;
    std::function<void(TvlxNFe&)> read;
};

const Template kTemplates[] = {
    {"pedido_status.xml", [](TvlxNFe& nfe) { nfe.GetNFe().GetPedido_Status(); }},
    {"pedido_consultanf.xml",
     [](TvlxNFe& nfe) {
         nfe.GetNFe().GetPedido_ConsultarNF("35120311222333000181550010000048211382182560");
     }},
    {"pedido_consultarecibo.xml",
     [](TvlxNFe& nfe) { nfe.GetNFe().GetPedido_ConsultaRecibo("351000000012345"); }},
    {"pedido_cancelarnf.xml",
     [](TvlxNFe& nfe) {
         nfe.GetNFe().GetPedido_CancelarNF("<?xml version=\"1.0\"?>\r\n<cancNFe/>");
     }},
    {"pedido_inutilizarnf.xml",
     [](TvlxNFe& nfe) { nfe.GetNFe().GetPedido_InutilizarNF("<inutNFe/>\r\n"); }},
    {"pedido_consultacadastro.xml",
     [](TvlxNFe& nfe) {
         nfe.GetNFe().GetPedido_ConsultaCadastro("SP", "<CNPJ>11222333000181</CNPJ>");
     }},
    // The batch request: its version is read first, then it is filled as a batch is.
    {"pedido_enviarnota.xml",
     [](TvlxNFe& nfe) {
         nfe.GetVersaoTemplateLote();
         Format(nfe.LoadTemplate("pedido_enviarnota.xml"), {"7", "<NFe/>", ""});
     }},
};

// A component whose templates folder lies in the scratch folder.
TvlxNFe& ComponentOfScratchTemplates() {
    static TvlxNFe* const component = [] {
        std::filesystem::create_directories(fuzz::ScratchFolder() + "modelos/vm40/SP");
        TvlxNFe* made = fuzz::NewComponent().release();
        made->SetDiretorioTemplates(fuzz::ScratchFolder() + "modelos/");
        made->AtualizarNFeData();
        return made;
    }();
    return *component;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    TvlxNFe& component = ComponentOfScratchTemplates();
    const Template& chosen = kTemplates[data[0] % std::size(kTemplates)];
    fuzz::WriteScratchFile(std::string("modelos/vm40/SP/") + chosen.name,
                           fuzz::AsText(data + 1, size - 1));
    try {
        chosen.read(component);
    } catch (const Exception&) {
    }
    return 0;
}
