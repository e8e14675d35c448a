/*
 * Completes the NF-e component with the web-service client of its manual version, the copy of
 * settings that client reads, and the NF-e keys of the configuration file. SetVersaoManual
 * replaces the client and hands it a pointer to the component's TNFeData, which AtualizarNFeData
 * refreshes from the current settings; GetNFe raises until that has happened. The converter is
 * pointed at the version's templates folder after Init, after a load, and whenever the templates
 * folder is set. LoadConfig and SaveConfig fall back to section "NFE", read the extra keys through
 * the base's hook, and write them after the base's writes.
 */
#include "nfe/component/nfe.h"

#include "foundation/exceptions/exceptions.h"
#include "foundation/files/app_paths.h"
#include "foundation/nfe/access_key.h"
#include "nfe/webservices/nfe30_intf.h"
#include "nfe/webservices/nfe40_intf.h"
#include "platform/write_path.h"

namespace trevolan {

TvlxNFe::TvlxNFe() {
    // Server certificates are verified whatever this says; it stays off so the setting tells
    // the truth.
    SetIgnoreInvalidCertificates(false);
    SetTipoCertificado(ckFile);
    SetAnexarDanfePDF(true);
}

TvlxNFe::~TvlxNFe() = default;

void TvlxNFe::Init() {
    TvlxCustomNFe::Init();
    FConversor.SetDiretorioTemplates(GetDiretorioTemplates());
}

void TvlxNFe::SetVersaoManual(TVersaoManual aValue) {
    TvlxCustomNFe::SetVersaoManual(aValue);
    // The old client is dropped before the new one is built, and any version other than vm40 gets
    // the 3.0 client.
    fNFe.reset();
    if (aValue == TVersaoManual::vm40)
        fNFe = std::make_unique<TvlxNFE40Intf>(&GetNFeData());
    else
        fNFe = std::make_unique<TvlxNFE30Intf>(&GetNFeData());
    AtualizarNFeData();
    // The callback captures this, so each connection's setup goes through ConfigurarConexao of
    // this component.
    fNFe->SetOnGetValidCertificate(
        [this](CURL* transport, TimedTransfer& request) { ConfigurarConexao(transport, request); });
}

TvlxNFEInterface& TvlxNFe::GetNFe() {
    if (!fNFe) throw EvlxNFeConfigException("Versão do Manual não definida");
    return *fNFe;
}

void TvlxNFe::AtualizarNFeData() {
    TNFeData& data = GetNFeData();
    data.ArquivoServidoresHom = GetArquivoServidoresHom();
    data.ArquivoServidoresProd = GetArquivoServidoresProd();
    // The client reaches only the servers of these settings, or none: never servers that
    // another configuration left behind.
    data.ServersIni = ServersInForce();
    data.Ambiente = GetAmbiente();
    data.AmbienteStr = GetAmbienteStr();
    data.DiretorioLog = GetDiretorioLog();
    data.ValidarEsquemaAntesEnvio = GetValidarEsquemaAntesEnvio();
    data.IgnoreInvalidCertificates = GetIgnoreInvalidCertificates();
    data.TimeOut = GetTimeOut();
    data.DiretorioEsquemas = GetDiretorioEsquemas();
    data.DiretorioTemplates = GetDiretorioTemplates();
    data.NomeCeritificado = GetNomeCertificado().Text();
    data.VersaoManual = GetVersaoManual();
    data.LocalCode = GetCodigoLocal();
    data.UF = GetUF();
    data.CNPJ = GetCNPJ();
}

std::string TvlxNFe::GetDiretorioTemplatesUF() const {
    return GetDiretorioTemplates() + GetUF() + "/";
}

std::string TvlxNFe::LoadTemplate(const std::string& aXMLFileName) {
    return TvlxCustomNFe::LoadTemplate(ExpandAppFileName(GetDiretorioTemplatesUF()) + aXMLFileName);
}

void TvlxNFe::SetDiretorioTemplates(const std::string& value) {
    TvlxCustomNFe::SetDiretorioTemplates(value);
    FConversor.SetDiretorioTemplates(GetDiretorioTemplates());
}

std::string TvlxNFe::CalculaChaveNFe(const std::string& aDtEmissao, const std::string& aUF,
                                     const std::string& aCNPJ, const std::string& aModelo,
                                     const std::string& aSerie, const std::string& aNRNota,
                                     const std::string& aCodSistema, const std::string& aTpEmis) {
    // Settings are copied to the client data first. The 4.0 key takes aTpEmis, passed before
    // aCodSistema, while the 3.0 key takes no emission type.
    AtualizarNFeData();
    if (GetVersaoManual() == TVersaoManual::vm40)
        return GeraChaveNFe40(aDtEmissao, aUF, aCNPJ, aModelo, aSerie, aNRNota, aTpEmis,
                              aCodSistema);
    return GeraChaveNFe30(aDtEmissao, aUF, aCNPJ, aModelo, aSerie, aNRNota, aCodSistema);
}

void TvlxNFe::LoadConfig(const std::string& aConfigFile) {
    // Section "NFE" is set only when none is set, so a section chosen before the load is kept.
    if (GetSectionINI().empty()) SetSectionINI("NFE");
    TvlxCustomNFe::LoadConfig(aConfigFile);
    // The load may have changed the version or the templates folder, so the converter is pointed
    // at the folder again.
    FConversor.SetDiretorioTemplates(GetDiretorioTemplates());
}

void TvlxNFe::LerChavesConfig(const IniFile& ini) {
    const std::string section = GetSectionINI();
    SetMaxSizeLoteEnvio(ini.ReadInteger(section, "MaxSizeLoteEnvio", 500));
    SetDiretorioXmlDestinatario(
        ini.ReadString(section, "DiretorioXmlDestinatario", "XmlDestinatario\\"));
    SetAnexarDanfePDF(ini.ReadBool(section, "AnexarDanfePDF", true));
}

void TvlxNFe::SaveConfig(const std::string& aConfigFile) {
    if (GetSectionINI().empty()) SetSectionINI("NFE");
    // Checked before the base opens the file, so a refused value leaves it unchanged.
    RecusarQuebrasDeLinha({{"DiretorioXmlDestinatario", fDiretorioXmlDestinatario}});
    TvlxCustomNFe::SaveConfig(aConfigFile);
    IniFile& ini = *GetConfigINI();
    const std::string section = GetSectionINI();
    ini.WriteInteger(section, "MaxSizeLoteEnvio", fMaxSizeLoteEnvio);
    ini.WriteString(section, "DiretorioXmlDestinatario", fDiretorioXmlDestinatario);
    ini.WriteBool(section, "AnexarDanfePDF", GetAnexarDanfePDF());
}

void TvlxNFe::CheckConfig() {
    TvlxCustomNFe::CheckConfig();
    // Resolved under the program folder, as every user of the folder resolves it.
    const std::string folder = ExpandAppFileName(fDiretorioXmlDestinatario);
    // Created only when its parent exists; the message names the configured value, not the
    // expanded path.
    if (!WritePath::TryMakeFolder(folder, kOrdinaryFolderMode, MissingParents::Refuse))
        throw EvlxNFeCheckParams::CreateFmt(
            "O caminho configurado para salvar o XMLDestinatario é inválido. %s",
            {fDiretorioXmlDestinatario});
    if (fMaxSizeLoteEnvio < 1)
        throw EvlxNFeCheckParams("O tamanho máximo para o lote está com valor menor que um.");
}

}  // namespace trevolan
