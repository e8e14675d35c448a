#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "foundation/xml/xpath.h"
#include "nfe/certificates/certificate_store.h"

namespace trevolan {

// The rule that keeps the signer's certificate in a KeyInfo (null: nothing to do) holding more
// than one X509Data: walking them in document order, an X509Data whose X509Certificate (child
// name compared in upper case) differs from certificateData once blanks are stripped goes, the
// first that equals it stays, a later equal one goes; an X509Data without a certificate stays.
void RemoveExtraX509DataFrom(xmlNode* keyInfo, std::string_view certificateData);

// Fills enveloped XML signatures (XML-DSig): the text carries a Signature template (SignedInfo
// with the reference and algorithms), and signing writes its digest, its signature value and the
// signer's certificate in KeyInfo, with the private key of a certificate of the store at
// CurrentStore, found by provider and container name.
//
// The text is loaded without whitespace between elements, so the signature stays valid after the
// line breaks of the signed text are removed, and is given back as the XML layer writes it: the
// declaration <?xml version="1.0"?> and CR LF when the source had one, then the document. Every
// Id attribute is registered as an XML ID. The base 64 of SignatureValue and X509Certificate is
// written on one line.
//
// Failures raise EvlxSignatureException, store failures EvlxCertStoreException; none is logged.
class TvlxXmlSigner {
public:
    // Opens the memory store; EvlxDependencyException "CertStore Open failed 0" when it cannot.
    TvlxXmlSigner();
    virtual ~TvlxXmlSigner();
    TvlxXmlSigner(const TvlxXmlSigner&) = delete;
    TvlxXmlSigner& operator=(const TvlxXmlSigner&) = delete;

    // The signer's certificate in base 64 without blanks; picks the X509Data kept in KeyInfo.
    const std::string& GetCertificateData() const { return FCertificateData; }
    void SetCertificateData(std::string value) { FCertificateData = std::move(value); }
    // The key's container and provider names in the store.
    const std::string& GetRSAKey() const { return FRSAKey; }
    void SetRSAKey(std::string value) { FRSAKey = std::move(value); }
    const std::string& GetProviderName() const { return FProviderName; }
    void SetProviderName(std::string value) { FProviderName = std::move(value); }
    // The store location (TCertStoreLocation). A location that cannot be opened raises
    // EvlxCertStoreException "CertStore Open failed, <previous location>" and the previous
    // location stays in effect.
    int GetCurrentStore() const { return FCurrentStore; }
    void SetCurrentStore(int value);

    // Signs the first Signature of the text, in place.
    void SignXML(std::string& aXML);
    // Signs the last Signature whose Id attribute equals Id (exact), in place.
    void SignXML(std::string& aXML, const std::string& Id);
    // Signs the first Signature of the file and writes the file back as one line.
    void SignFile(const std::string& aXmlFile);

    // Of several X509Data in the first KeyInfo, keeps the first whose certificate is
    // CertificateData and those without a certificate; removes the others.
    void RemoveExtraX509Data();
    // The same rule over the KeyInfo of the last Signature whose Id equals Id.
    void RemoveExtraX509DataById(const std::string& Id);
    // Of several X509Data in the first KeyInfo, keeps only the one at the 1-based position n.
    void RemoveExtraX509DataByIndex(int n);
    // The 1-based position in the current store of the first certificate whose key has the
    // container RSAKey of the provider ProviderName; 0 when RSAKey is blank or no certificate
    // has it.
    int FindCertificateIndex() const;

    // Removes CR and LF, then turns every other character below 32 or from 127 to 255 into a
    // blank; characters above 255 stay.
    static std::string CleanText(std::string_view text);
    // Writes the text as one line (CR and LF removed) ended by CR LF, as UTF-8, replacing the
    // file. The text is not narrowed: the signature covers its characters.
    static void SaveSignedFile(const std::string& fileName, const std::string& text);

private:
    void CheckObjectsInitialized();
    void LoadDocument(std::string_view text);
    void SetSignatureTemplate();
    void SetSignatureTemplateById(const std::string& Id);
    void Sign();
    void SignById(const std::string& Id);
    void SignWithStoreKey();

    std::string FCertificateData;
    std::string FRSAKey;
    std::string FProviderName;
    int FCurrentStore = kMemoryStore;
    std::unique_ptr<CertificateStore> FStore;
    TvlxXPath FDocument;
    xmlNode* FSignature = nullptr;
    bool FObjectsAreInitialized = false;
};

}  // namespace trevolan
