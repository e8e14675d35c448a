#include "nfe/component/nfe.h"

#include <cctype>

#include "foundation/text/accents.h"
#include "foundation/exceptions/exceptions.h"
#include "foundation/xml/xml_text.h"
#include "platform/format.h"
#include "platform/text.h"

// Signing the notes of a batch, each inside an NFe element of its own.
namespace trevolan {

namespace {

// "#" and the Id attribute of the note's infNFe start tag, as written there.
std::string GetReferenciaId(const std::string& aNota) {
    const std::size_t start = aNota.find("<infNFe");
    const std::size_t end = start == std::string::npos ? start : aNota.find('>', start);
    if (end != std::string::npos) {
        const std::string startTag = aNota.substr(start, end - start);
        for (std::size_t at = startTag.find("Id="); at != std::string::npos;
             at = startTag.find("Id=", at + 1)) {
            const std::size_t first = at + 4;
            if (!std::isspace(static_cast<unsigned char>(startTag[at - 1])) ||
                first > startTag.size() || (startTag[at + 3] != '"' && startTag[at + 3] != '\''))
                continue;
            const std::size_t closing = startTag.find(startTag[at + 3], first);
            if (closing != std::string::npos) return "#" + startTag.substr(first, closing - first);
        }
    }
    throw EvlxNFeException("Campo Id não encontrado para nota fiscal");
}

// The note inside the signing template with a signature template that points at it.
std::string MontarXmlAssinatura(TvlxNFe& component, std::string aNota) {
    aNota = ReplaceAll(aNota, "º", "o");
    const std::string signature =
        Format(component.CarregarSignatureInfo(), {EscapeXmlText(GetReferenciaId(aNota), true)});
    return Format(component.LoadTemplate("assinar_nota.xml"), {aNota, signature});
}

}  // namespace

std::string TvlxNFe::AssinarNota(std::string aXML) {
    AtualizarNFeData();
    aXML = RemoveAcentos(aXML);
    BuscarCertificado();
    std::string result;
    ValidarQtdeNotas(aXML);
    const int count = ContarNotas(aXML);
    for (int index = 0; index < count; ++index) {
        std::string note = ExtrairNota(index, aXML);
        if (note.empty()) continue;
        note = MontarXmlAssinatura(*this, EscaparXml(note));
        ValidarContingencia(note);
        AssinarXml(note);
        LimparXmlAssinado(note);
        result += note;
    }
    return result;
}

std::string TvlxNFe::GerarNotasAleatorias(int /*Qtde*/, const std::string& /*CNPJ*/) {
    throw EvlxNFeException("Este método está obsoleto.");
}

}  // namespace trevolan
