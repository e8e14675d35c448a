/*
 * Signs XML that already holds an XML-DSig Signature template, using a key and certificate from a
 * certificate store and the xmlsec library. Each SignXML or SignFile call makes sure xmlsec is
 * initialized, loads the text into the held document, picks the Signature element, signs it, trims
 * the KeyInfo, and writes the document back. FSignature points into FDocument and is cleared on
 * each load. The store, provider name, key container and certificate data are set before a signing
 * call and kept between calls.
 */
#include "nfe/signing/xml_signer.h"

#include "foundation/exceptions/exceptions.h"
#include "foundation/signatures/crypto_library.h"
#include "foundation/signatures/xmlsec_handles.h"
#include "foundation/signatures/xmlsec_openssl_library.h"
#include "platform/file_io.h"
#include "platform/text.h"

namespace trevolan {
namespace {

// Elements count as signature elements only when bound to this namespace, whatever prefix they
// use.
constexpr const char* kDSigNamespace = "http://www.w3.org/2000/09/xmldsig#";
// Binds the prefix na in the held document's queries, so ".//na:Signature" finds signature
// elements whatever prefix the document itself uses.
constexpr std::string_view kSignatureBinding = "xmlns:na='http://www.w3.org/2000/09/xmldsig#'";

// Both local name and namespace must match; an element of that name in another namespace, or in
// none, is skipped.
bool IsDSigElement(const xmlNode* node, std::string_view localName) {
    return node != nullptr && node->type == XML_ELEMENT_NODE && XmlText(node->name) == localName &&
           node->ns != nullptr && XmlText(node->ns->href) == kDSigNamespace;
}

// The XML-DSig elements of that name below root, in document order.
void CollectDescendants(xmlNode* root, std::string_view localName, std::vector<xmlNode*>& found) {
    // Depth-first in child order, so results come in document order; matches are searched below
    // too, and recursion depth equals element depth.
    for (xmlNode* child = root->children; child != nullptr; child = child->next) {
        if (child->type != XML_ELEMENT_NODE) continue;
        if (IsDSigElement(child, localName)) found.push_back(child);
        CollectDescendants(child, localName, found);
    }
}

// A null root gives an empty list, so a failed FirstDescendant result can be passed straight in.
std::vector<xmlNode*> Descendants(xmlNode* root, std::string_view localName) {
    std::vector<xmlNode*> found;
    if (root != nullptr) CollectDescendants(root, localName, found);
    return found;
}

// Collects every match in the subtree and keeps only the first.
xmlNode* FirstDescendant(xmlNode* root, std::string_view localName) {
    const std::vector<xmlNode*> found = Descendants(root, localName);
    return found.empty() ? nullptr : found.front();
}

// Drops tab, CR, LF and space only; for example, "AB C\r\nD" becomes "ABCD".
std::string WithoutBlanks(std::string_view text) {
    std::string result;
    for (const char c : text)
        if (c != '\t' && c != '\r' && c != '\n' && c != ' ') result += c;
    return result;
}

// xmlNodeGetContent returns a newly allocated copy of the node's text, which XmlCharPtr releases.
std::string NodeContent(xmlNode* node) {
    const XmlCharPtr content(xmlNodeGetContent(node));
    return XmlText(content.get());
}

// Unlinking before freeing detaches the node from its parent and siblings, so the tree keeps no
// pointer to freed memory.
void RemoveNode(xmlNode* node) {
    xmlUnlinkNode(node);
    xmlFreeNode(node);
}

// MSXML registers Id, ID and id as XML IDs by itself; xmlsec resolves "#..." only through them.
void RegisterIds(xmlDoc* document) {
    // The list is ended by nullptr, as the ID-adding call requires.
    static const xmlChar* idNames[] = {BAD_CAST "Id", BAD_CAST "ID", BAD_CAST "id", nullptr};
    XmlSec().addIDs(document, xmlDocGetRootElement(document), idNames);
}

// KeyInfo is rewritten with one X509Data for the signer's certificate, as a signature object
// that purges KeyInfo and then writes the key's certificates does.
void PrepareKeyInfo(xmlNode* signature) {
    // Finds or creates KeyInfo inside the template; a null result aborts the signature.
    xmlNode* keyInfo = XmlSec().tmplSignatureEnsureKeyInfo(signature, nullptr);
    if (keyInfo == nullptr) throw EvlxSignatureException("Sign failed.");
    while (keyInfo->children != nullptr) RemoveNode(keyInfo->children);
    xmlNode* x509Data = XmlSec().tmplKeyInfoAddX509Data(keyInfo);
    if (x509Data == nullptr || XmlSec().tmplX509DataAddCertificate(x509Data) == nullptr)
        throw EvlxSignatureException("Sign failed.");
}

// xmlsec breaks base 64 into lines; outside SignedInfo that changes no signed byte.
void TightenBase64(xmlNode* signature) {
    // Blanks are removed from the text of SignatureValue and X509Certificate only; both lie
    // outside SignedInfo.
    std::vector<xmlNode*> texts = Descendants(signature, "SignatureValue");
    for (xmlNode* certificate : Descendants(signature, "X509Certificate"))
        texts.push_back(certificate);
    for (xmlNode* node : texts) {
        const std::string text = WithoutBlanks(NodeContent(node));
        // Clearing and then adding replaces all the node's children with one text node.
        xmlNodeSetContent(node, nullptr);
        xmlNodeAddContent(node, XmlChars(text));
    }
    for (xmlNode* keyInfo : Descendants(signature, "KeyInfo")) {
        std::vector<xmlNode*> blanks;
        // An iterative pre-order walk: it descends into an element's children first, else climbs
        // until a next sibling exists, and stops back at keyInfo. Blanks are removed only after
        // the walk, so it never steps onto a freed node.
        for (xmlNode* node = keyInfo; node != nullptr;) {
            if (node->type == XML_TEXT_NODE && xmlIsBlankNode(node)) blanks.push_back(node);
            if (node->children != nullptr && node->type == XML_ELEMENT_NODE) {
                node = node->children;
                continue;
            }
            while (node != keyInfo && node->next == nullptr) node = node->parent;
            node = node == keyInfo ? nullptr : node->next;
        }
        for (xmlNode* blank : blanks) RemoveNode(blank);
    }
}

}  // namespace

// Looks at the X509Certificate children of each X509Data. The first certificate equal to
// certificateData (blanks removed) is kept, and any other certificate removes its whole X509Data.
// For example, with certificates A (the signer), B and A, only the first stays. With at most one
// X509Data nothing changes.
void RemoveExtraX509DataFrom(xmlNode* keyInfo, std::string_view certificateData) {
    const std::vector<xmlNode*> x509DataList = Descendants(keyInfo, "X509Data");
    if (x509DataList.size() <= 1) return;
    bool signerSeen = false;
    for (xmlNode* x509Data : x509DataList) {
        for (xmlNode* child = x509Data->children; child != nullptr; child = child->next) {
            // The compared name includes any prefix, so "ds:X509Certificate" does not match, while
            // an unprefixed X509Certificate matches in any letter case.
            const std::string name = child->ns != nullptr && child->ns->prefix != nullptr
                                         ? XmlText(child->ns->prefix) + ":" + XmlText(child->name)
                                         : XmlText(child->name);
            if (UpperCase(name) != "X509CERTIFICATE") continue;
            const bool isSigner = WithoutBlanks(NodeContent(child)) == certificateData;
            if (isSigner && !signerSeen) {
                signerSeen = true;
                continue;
            }
            // Its X509Data is freed while its children are being walked, so the break leaves that
            // loop before the freed child's next pointer is read.
            RemoveNode(x509Data);
            break;
        }
    }
}

TvlxXmlSigner::TvlxXmlSigner() {
    try {
        // Keys are looked up in the kMemoryStore store until SetCurrentStore is called; a failure
        // to open it is reported as a dependency error.
        FStore = OpenCertificateStore(kMemoryStore);
    } catch (const Exception&) {
        throw EvlxDependencyException::CreateFmt("CertStore Open failed %d", {kMemoryStore});
    }
    FDocument.AddNameSpace(kSignatureBinding);
}

TvlxXmlSigner::~TvlxXmlSigner() = default;

void TvlxXmlSigner::SetCurrentStore(int value) {
    try {
        // Opened before FCurrentStore changes, so on failure the previous store and kind stay in
        // place.
        FStore = OpenCertificateStore(value);
    } catch (const Exception&) {
        throw EvlxCertStoreException::CreateFmt("CertStore Open failed, %d", {FCurrentStore});
    }
    FCurrentStore = value;
}

void TvlxXmlSigner::CheckObjectsInitialized() {
    // Runs once per signer; a failure leaves the flag clear, so the next call tries again.
    if (FObjectsAreInitialized) return;
    try {
        InitializeXmlSecLibrary();
    } catch (const XmlSecError& failure) {
        throw EvlxSignatureException("can not initialize xmlsec: " + failure.Message());
    }
    FObjectsAreInitialized = true;
}

void TvlxXmlSigner::LoadDocument(std::string_view text) {
    // Cleared first, because the old pointer belongs to the document being replaced.
    FSignature = nullptr;
    if (!FDocument.LoadXml(text))
        throw EvlxSignatureException("Could not load xml. The Xml could be invalid.");
}

void TvlxXmlSigner::SetSignatureTemplate() {
    FSignature = nullptr;
    // The first Signature in document order.
    if (FDocument.SelectSingleNode(".//na:Signature"))
        FSignature = FDocument.GetSelectedNode().Raw();
    if (FSignature == nullptr) throw EvlxSignatureException("Failed to set the signature property");
}

void TvlxXmlSigner::SetSignatureTemplateById(const std::string& Id) {
    FSignature = nullptr;
    // When several signatures carry the Id, the last one wins.
    if (FDocument.SelectNodes(".//na:Signature")) {
        for (const XmlNode& signature : FDocument.GetSelectedNodes())
            if (signature.HasAttribute("Id") && signature.GetAttribute("Id") == Id)
                FSignature = signature.Raw();
    }
    if (FSignature == nullptr) throw EvlxSignatureException("Failed to set the signature property");
}

void TvlxXmlSigner::SignWithStoreKey() {
    if (FSignature == nullptr) throw EvlxSignatureException("Invalid signature template");
    CertificateKeyPair pair;
    try {
        // Finds the pair by provider and container name; store errors are rewrapped with both
        // names and the store's message.
        pair = FStore->KeyPair(FProviderName, FRSAKey);
    } catch (const Exception& failure) {
        throw EvlxSignatureException::CreateFmt(
            "Erro ao assinar documento [ProviderName %s, RSAKey %s]\r\nMensagem %s",
            {FProviderName, FRSAKey, failure.Message()});
    }
    if (!pair.privateKey)
        throw EvlxSignatureException::CreateFmt(
            "Invalid key: %s. Check your certified information.", {FRSAKey});

    const XmlSecLibrary& xmlSec = XmlSec();
    const XmlSecOpenSslLibrary& openSsl = XmlSecOpenSsl();
    // Collects xmlsec's messages for CheckXmlSec to put into the XmlSecError it throws.
    XmlSecErrorCapture errors;
    try {
        XmlSecKeyPtr key(xmlSec.keyCreate());
        CheckXmlSec(key != nullptr, "xmlSecKeyCreate", errors);
        XmlSecKeyDataPtr keyValue(openSsl.evpKeyAdopt(pair.privateKey.get()));
        CheckXmlSec(keyValue != nullptr, "xmlSecOpenSSLEvpKeyAdopt", errors);
        // Each release comes only after the adopting call succeeded, so on failure the smart
        // pointer still frees the object, and nothing is ever freed twice.
        pair.privateKey.release();  // adopted by keyValue
        CheckXmlSec(xmlSec.keySetValue(key.get(), keyValue.get()) >= 0, "xmlSecKeySetValue",
                    errors);
        keyValue.release();  // adopted by key

        // Owned by key, so it gets no wrapper of its own.
        xmlSecKeyDataPtr x509Data = xmlSec.keyEnsureData(key.get(), openSsl.keyDataX509GetKlass());
        CheckXmlSec(x509Data != nullptr, "xmlSecKeyEnsureData", errors);
        // The store's own certificate object goes into the key: nothing is encoded or decoded.
        CheckXmlSec(pair.certificate != nullptr &&
                        openSsl.keyDataX509AdoptCert(x509Data, pair.certificate.get()) >= 0,
                    "xmlSecOpenSSLKeyDataX509AdoptCert", errors);
        pair.certificate.release();  // adopted by x509Data

        // Done on every signature, because each call loads a fresh document.
        RegisterIds(FSignature->doc);
        PrepareKeyInfo(FSignature);
        XmlSecDSigCtxPtr context(xmlSec.dSigCtxCreate(nullptr));
        CheckXmlSec(context != nullptr, "xmlSecDSigCtxCreate", errors);
        // Only references inside the document: nothing is fetched while signing.
        context->enabledReferenceUris =
            xmlSecTransformUriTypeEmpty | xmlSecTransformUriTypeSameDocument;
        // The context frees its signing key with itself; the release keeps the key from being
        // freed twice.
        context->signKey = key.release();
        CheckXmlSec(xmlSec.dSigCtxSign(context.get(), FSignature) >= 0, "Sign failed.", errors);
    } catch (const XmlSecError& failure) {
        throw EvlxSignatureException(failure.Message());
    }
    // Runs only after a successful signature, since it rewrites text the signature produced.
    TightenBase64(FSignature);
}

// Uses the document's first KeyInfo, while SignById uses the KeyInfo of the Signature with that
// Id.
void TvlxXmlSigner::Sign() {
    SignWithStoreKey();
    RemoveExtraX509Data();
}

void TvlxXmlSigner::SignById(const std::string& Id) {
    SignWithStoreKey();
    RemoveExtraX509DataById(Id);
}

// The order is initialize, load (clearing FSignature), choose template, sign. aXML is replaced
// only at the end, so a failure leaves the caller's text untouched.
void TvlxXmlSigner::SignXML(std::string& aXML) {
    CheckObjectsInitialized();
    LoadDocument(aXML);
    SetSignatureTemplate();
    Sign();
    aXML = FDocument.GetXml();
}

void TvlxXmlSigner::SignXML(std::string& aXML, const std::string& Id) {
    CheckObjectsInitialized();
    LoadDocument(aXML);
    SetSignatureTemplateById(Id);
    SignById(Id);
    aXML = FDocument.GetXml();
}

void TvlxXmlSigner::SignFile(const std::string& aXmlFile) {
    CheckObjectsInitialized();
    if (!FileExists(aXmlFile))
        throw EvlxSignatureException::CreateFmt("Cannot find the file: %s.", {aXmlFile});
    std::string text;
    try {
        // The read is capped at kMaxDocumentFileBytes; read and parse failures both give "Could
        // not load file".
        text = ReadTextFile(aXmlFile, kMaxDocumentFileBytes);
    } catch (const Exception&) {
        throw EvlxSignatureException::CreateFmt("Could not load file: %s", {aXmlFile});
    }
    FSignature = nullptr;
    if (!FDocument.LoadXml(text))
        throw EvlxSignatureException::CreateFmt("Could not load file: %s", {aXmlFile});
    SetSignatureTemplate();
    Sign();
    SaveSignedFile(aXmlFile, FDocument.GetXml());
}

void TvlxXmlSigner::RemoveExtraX509Data() {
    if (!FDocument.Document()) return;
    RemoveExtraX509DataFrom(
        FirstDescendant(reinterpret_cast<xmlNode*>(FDocument.Document().get()), "KeyInfo"),
        FCertificateData);
}

void TvlxXmlSigner::RemoveExtraX509DataById(const std::string& Id) {
    if (!FDocument.Document()) return;
    xmlNode* signature = nullptr;
    // The last Signature with a matching Id is taken, as in SetSignatureTemplateById.
    for (xmlNode* candidate :
         Descendants(reinterpret_cast<xmlNode*>(FDocument.Document().get()), "Signature")) {
        const XmlCharPtr value(xmlGetProp(candidate, BAD_CAST "Id"));
        if (value != nullptr && XmlText(value.get()) == Id) signature = candidate;
    }
    if (signature != nullptr)
        RemoveExtraX509DataFrom(FirstDescendant(signature, "KeyInfo"), FCertificateData);
}

// Keeps only the n-th X509Data (counted from 1) of the first KeyInfo; for example, n=2 with three
// entries removes the first and third. An n outside 1..size removes every entry.
void TvlxXmlSigner::RemoveExtraX509DataByIndex(int n) {
    if (!FDocument.Document()) return;
    xmlNode* keyInfo =
        FirstDescendant(reinterpret_cast<xmlNode*>(FDocument.Document().get()), "KeyInfo");
    const std::vector<xmlNode*> x509DataList = Descendants(keyInfo, "X509Data");
    if (x509DataList.size() <= 1) return;
    for (std::size_t index = 0; index < x509DataList.size(); ++index)
        if (static_cast<int>(index) != n - 1) RemoveNode(x509DataList[index]);
}

int TvlxXmlSigner::FindCertificateIndex() const {
    // A blank container name gives 0, which means not found.
    if (Trim(FRSAKey).empty()) return 0;
    // Searches a newly opened store of the current kind, apart from FStore.
    const std::unique_ptr<CertificateStore> store = OpenCertificateStore(FCurrentStore);
    int position = 0;
    // The position counts from 1 over every listed certificate, including those without a key.
    for (const StoredCertificate& certificate : store->Certificates()) {
        ++position;
        // A container is named within its provider: tokens number their keys alike.
        if (certificate.hasPrivateKey && certificate.providerName == FProviderName &&
            certificate.containerName == FRSAKey)
            return position;
    }
    return 0;
}

// Works on UTF-16 units: CR and LF are dropped, other codes below 32 and codes from 127 to 255
// become blanks, and higher codes stay. For example, "a\tb\r\nc" becomes "a bc".
std::string TvlxXmlSigner::CleanText(std::string_view text) {
    const std::u16string wide = Utf8ToUtf16(text);
    std::u16string cleaned;
    for (const char16_t c : wide) {
        if (c == u'\r' || c == u'\n') continue;
        cleaned += (c < 32 || (c >= 127 && c <= 255)) ? u' ' : c;
    }
    return Utf16ToUtf8(cleaned);
}

void TvlxXmlSigner::SaveSignedFile(const std::string& fileName, const std::string& text) {
    std::string line = text;
    // Every CR and LF is removed, so the file holds the document on one line followed by a single
    // CR LF.
    std::erase_if(line, [](char c) { return c == '\r' || c == '\n'; });
    WriteFileAtomically(fileName, line + "\r\n");
}

}  // namespace trevolan
