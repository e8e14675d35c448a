/*
 * Adds to the certificate holder the templates and schemas folders, kept in the holder's INI
 * section, and one owned signer. Before each signature PrepareSigner copies the holder's
 * certificate data, key container and provider into the signer, and a new certificate kind reopens
 * the signer's store.
 */
#include "nfe/signing/xml_extension.h"

#include "foundation/files/app_paths.h"
#include "nfe/signing/template_file.h"

namespace trevolan {

TvlxXMLExtension::TvlxXMLExtension()
    : FDiretorioEsquemas("Esquemas\\"), FXmlSigner(std::make_unique<TvlxXmlSigner>()) {
    // SetTipoCertificado repeats this whenever the kind changes.
    FXmlSigner->SetCurrentStore(GetCurrentStore());
}

TvlxXMLExtension::~TvlxXMLExtension() = default;

void TvlxXMLExtension::LoadConfig(const std::string& aConfigFile) {
    TvlxCertificateHolder::LoadConfig(aConfigFile);
    SetDiretorioTemplates(
        GetConfigINI()->ReadString(GetSectionINI(), "DiretorioTemplates", "\\Templates"));
    SetDiretorioEsquemas(
        GetConfigINI()->ReadString(GetSectionINI(), "DiretorioEsquemas", "\\Esquemas"));
}

void TvlxXMLExtension::SaveConfig(const std::string& aConfigFile) {
    TvlxCertificateHolder::SaveConfig(aConfigFile);
    GetConfigINI()->WriteString(GetSectionINI(), "DiretorioTemplates", FDiretorioTemplates);
    GetConfigINI()->WriteString(GetSectionINI(), "DiretorioEsquemas", FDiretorioEsquemas);
}

int TvlxXMLExtension::CheckNomeCertificado() {
    return TvlxCertificateHolder::CheckNomeCertificado();
}

void TvlxXMLExtension::SetTipoCertificado(TCertificadoKind value) {
    TvlxCertificateHolder::SetTipoCertificado(value);
    FXmlSigner->SetCurrentStore(GetCurrentStore());
}

void TvlxXMLExtension::SetDiretorioEsquemas(const std::string& value) {
    // An empty value stays empty rather than being resolved.
    FDiretorioEsquemas = value.empty() ? value : ResolveAppPath(value);
}

// Templates are stored raw and resolved on each read, while schemas are resolved when set, so
// SaveConfig writes the templates text as given but the schemas folder already resolved.
std::string TvlxXMLExtension::GetDiretorioTemplates() const {
    return ResolveAppPath(FDiretorioTemplates);
}

std::string TvlxXMLExtension::GetDiretorioEsquemas() const {
    return ExpandAppFileName(FDiretorioEsquemas);
}

std::string TvlxXMLExtension::CarregarSignatureInfo() { return LoadTemplate("signature_info.xml"); }

void TvlxXMLExtension::SetDiretorioTemplates(const std::string& value) {
    FDiretorioTemplates = value;
    IncludeBackslash(FDiretorioTemplates);
}

// Read from the holder on every signature, so a certificate changed since the last call is used.
void TvlxXMLExtension::PrepareSigner() {
    FXmlSigner->SetCertificateData(GetCertData());
    FXmlSigner->SetRSAKey(GetHashCertificado());
    FXmlSigner->SetProviderName(GetProviderName());
}

void TvlxXMLExtension::AssinarXml(std::string& aXml) {
    PrepareSigner();
    FXmlSigner->SignXML(aXml);
}

void TvlxXMLExtension::AssinarXml(std::string& aXml, const std::string& Id) {
    PrepareSigner();
    FXmlSigner->SignXML(aXml, Id);
}

std::string TvlxXMLExtension::LoadTemplate(const std::string& aXMLFileName) {
    // No folder is added here; the name reaches LoadTemplateFile as given, and overriding classes
    // supply their own folder.
    return LoadTemplateFile(aXMLFileName);
}

}  // namespace trevolan
