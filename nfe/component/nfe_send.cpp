#include "nfe/component/nfe.h"

#include "foundation/xml/tag_value.h"
#include "nfe/component/operation_checks_p.h"

// Sending a batch: the request is logged before the call, and pending-work files tie each note
// and the receipt to that log.
namespace trevolan {

std::string TvlxNFe::EnviarNF(const std::string& aNumLote, std::string aLoteNotas) {
    AtualizarNFeData();
    const std::string request = ValidarLoteParaEnvio(aNumLote, aLoteNotas);
    RecusarSeparadorDePasta(aNumLote);
    std::string name;
    GerarNomeArquivoLog("env-lot", aNumLote, name);
    GravarLog(request, "env-lot", aNumLote, name);
    GravarIndicesLote(name);
    const std::string result = GetNFe().EnviarNF(aNumLote, request);
    GravarLog(result, "rec", aNumLote, "");
    if (const std::string recibo = ExtraiNumeroRecibo(result); !recibo.empty())
        GravarIndiceEnvio(recibo, name);
    return result;
}

}  // namespace trevolan
