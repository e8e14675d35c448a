#pragma once

#include <memory>
#include <string>

#include "nfe/certificates/certificate_holder.h"
#include "nfe/signing/xml_signer.h"

namespace trevolan {

// The certificate holder with the folders of the request templates and the XSD schemas, the
// reading of template files and the signing of XML with the loaded certificate.
class TvlxXMLExtension : public TvlxCertificateHolder {
public:
    // The schemas folder starts as "Esquemas\"; the signer opens the store of the holder's kind.
    TvlxXMLExtension();
    ~TvlxXMLExtension() override;

    // Also reads "DiretorioTemplates" (default "\Templates") and "DiretorioEsquemas" (default
    // "\Esquemas") through their setters.
    void LoadConfig(const std::string& aConfigFile) override;
    // Also writes both folders as stored.
    void SaveConfig(const std::string& aConfigFile) override;
    int CheckNomeCertificado() override;
    // Also moves the signer to the kind's store.
    void SetTipoCertificado(TCertificadoKind value) override;

    // Stores the text; a non-empty one becomes the folder ResolveAppPath finds for it.
    virtual void SetDiretorioEsquemas(const std::string& value);
    // The stored folder resolved under the program folder.
    virtual std::string GetDiretorioTemplates() const;
    // The stored folder with the program folder in front when it is relative.
    virtual std::string GetDiretorioEsquemas() const;
    // The template "signature_info.xml", read through LoadTemplate.
    virtual std::string CarregarSignatureInfo();
    // Stores the text with a trailing separator when it is not empty.
    virtual void SetDiretorioTemplates(const std::string& value);
    // Sign the text in place with the loaded certificate; signer failures pass up unchanged.
    virtual void AssinarXml(std::string& aXml);
    virtual void AssinarXml(std::string& aXml, const std::string& Id);
    // The text of the file without accents; EvlxTemplateNotFoundException
    // "Arquivo de template não encontrado: <name>" when it does not exist.
    virtual std::string LoadTemplate(const std::string& aXMLFileName);

    TvlxXmlSigner& GetXmlSigner() { return *FXmlSigner; }

private:
    void PrepareSigner();

    std::string FDiretorioEsquemas;
    std::string FDiretorioTemplates;
    std::unique_ptr<TvlxXmlSigner> FXmlSigner;
};

}  // namespace trevolan
