/*
 * Implements the shared part of the web-service client: finding and loading the state's templates,
 * looking up service addresses, and building each request body by filling a template with Format.
 * Every builder reads its template through LerTemplate, so the result depends on
 * DiretorioTemplates and UF in the settings object at the time of the call. The subclasses'
 * operations call these builders and wrap their output for transport.
 */
#include "nfe/webservices/nfe_interface.h"

#include "foundation/files/app_paths.h"
#include "foundation/exceptions/exceptions.h"
#include "foundation/xml/xml_text.h"
#include "nfe/signing/signed_xml_text.h"
#include "nfe/signing/template_file.h"
#include "platform/format.h"
#include "platform/ini_file.h"

namespace trevolan {

TvlxNFEInterface::TvlxNFEInterface(TNFeData* aNFEData) : FNFEData(aNFEData) {}

TvlxNFEInterface::~TvlxNFEInterface() = default;

std::string TvlxNFEInterface::LerTemplate(const std::string& aArquivo) const {
    // Example: "Templates/vm40/" + "SP" gets a separator and is expanded from the program folder.
    // IncludeBackslash runs again after expansion, so the file name is always joined after a
    // separator.
    std::string folder = FNFEData->DiretorioTemplates + FNFEData->UF;
    IncludeBackslash(folder);
    folder = ExpandAppFileName(folder);
    IncludeBackslash(folder);
    return LoadTemplateFile(folder + aArquivo);
}

std::string TvlxNFEInterface::EnderecoServidor(const std::string& aServico) const {
    const IniFile* servers = FNFEData->ServersIni.get();
    // A null servers file and a missing or empty key both give an empty address, so one exception
    // covers both cases; with no file, the message names an empty file name.
    const std::string address =
        servers != nullptr ? servers->ReadString(FNFEData->UF, aServico, "") : "";
    if (address.empty())
        throw EvlxNFeAddressException::CreateFmt(
            "Servidor para %s não definido no arquivo: %s",
            {aServico, servers != nullptr ? servers->FileName() : ""});
    return address;
}

std::string TvlxNFEInterface::GetPedido_Status() {
    return Format(LerTemplate("pedido_status.xml"),
                  {EscapeXmlText(FNFEData->AmbienteStr), EscapeXmlText(FNFEData->LocalCode)});
}

std::string TvlxNFEInterface::GetPedido_CancelarNF(const std::string& aCancelamentoAssinado) {
    // The signed fragment goes in unescaped, and the cleanup runs on the whole filled template,
    // including any declaration in the template itself.
    return RemoverDeclaracaoEQuebras(
        Format(LerTemplate("pedido_cancelarnf.xml"), {aCancelamentoAssinado}));
}

std::string TvlxNFEInterface::GetPedido_ConsultarNF(const std::string& aNotaID) {
    return Format(LerTemplate("pedido_consultanf.xml"),
                  {EscapeXmlText(FNFEData->AmbienteStr), EscapeXmlText(aNotaID)});
}

std::string TvlxNFEInterface::GetPedido_ConsultaRecibo(const std::string& aNumRecibo) {
    return Format(LerTemplate("pedido_consultarecibo.xml"),
                  {EscapeXmlText(FNFEData->AmbienteStr), EscapeXmlText(aNumRecibo)});
}

std::string TvlxNFEInterface::GetPedido_InutilizarNF(const std::string& aInutilizacaoAssinado) {
    return RemoverDeclaracaoEQuebras(
        Format(LerTemplate("pedido_inutilizarnf.xml"), {aInutilizacaoAssinado}));
}

std::string TvlxNFEInterface::GetPedido_ConsultaCadastro(const std::string& aUF,
                                                         const std::string& aXmlDocumento) {
    // Only aUF is escaped; the taxpayer fragment is inserted as it is.
    return Format(LerTemplate("pedido_consultacadastro.xml"), {EscapeXmlText(aUF), aXmlDocumento});
}

}  // namespace trevolan
