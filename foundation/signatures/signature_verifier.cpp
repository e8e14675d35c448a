/*
 * Verifies the XML digital signature of a document against the certificate it carries, and
 * compares a note's DigestValue with a protocol's digVal. VerificaAssinaturaXml parses the text,
 * takes the Signature that .//na:Signature selects, registers every Id attribute as an XML ID
 * while refusing repeats, requires the single Reference to point at an element beside the
 * Signature, and then runs xmlsec with only the canonicalisation, digest and RSA transforms
 * listed. The order matters: the reference check and xmlsec both resolve "#..." through the IDs
 * registered first. Each refusal is an Exception that the public entry raises again as
 * EvlxNFeValidadeAssinatura.
 */
#include "foundation/signatures/signature_verifier.h"

#include <set>
#include <string>

#include "foundation/exceptions/exceptions.h"
#include "foundation/xml/libxml_handles.h"
#include "foundation/xml/tag_value.h"
#include "foundation/signatures/xmlsec_handles.h"
#include "foundation/signatures/xmlsec_openssl_library.h"
#include "foundation/xml/xpath.h"
#include "platform/format.h"

namespace trevolan {
namespace {

constexpr const char* kDSigNamespace = "http://www.w3.org/2000/09/xmldsig#";

[[noreturn]] void Refuse(std::string reason) { throw Exception(std::move(reason)); }

bool IsElement(const xmlNode* node, std::string_view localName,
               const char* namespaceUri = nullptr) {
    // Without a namespace argument only the local name is compared, so an element of any namespace
    // passes.
    if (node == nullptr || node->type != XML_ELEMENT_NODE || XmlText(node->name) != localName)
        return false;
    if (namespaceUri == nullptr) return true;
    return node->ns != nullptr && XmlText(node->ns->href) == namespaceUri;
}

// The next element in document order, depth first.
xmlNode* NextElement(xmlNode* node, const xmlNode* root) {
    // Descends first: the first element child is the next element.
    if (node->children != nullptr) {
        for (xmlNode* child = node->children; child != nullptr; child = child->next)
            if (child->type == XML_ELEMENT_NODE) return child;
    }
    // Otherwise climbs, taking the next element sibling of the node or of an ancestor; stopping at
    // root keeps the walk inside root's subtree. In <a><b/><c/></a> with root a, b leads to c and
    // c to null.
    while (node != root) {
        for (xmlNode* sibling = node->next; sibling != nullptr; sibling = sibling->next)
            if (sibling->type == XML_ELEMENT_NODE) return sibling;
        node = node->parent;
    }
    return nullptr;
}

// Registers every Id attribute of the document as an XML ID, so that "#..." references
// resolve, and refuses a value that occurs twice: which copy a reference meant would be
// ambiguous, the usual shape of a signature-wrapping attack.
void RegisterUniqueIds(xmlDoc* document) {
    xmlNode* root = xmlDocGetRootElement(document);
    std::set<std::string> seen;
    // The walk covers root and every element under it, in document order.
    for (xmlNode* element = root; element != nullptr; element = NextElement(element, root)) {
        for (xmlAttr* attribute = element->properties; attribute != nullptr;
             attribute = attribute->next) {
            // Only an attribute with no namespace named exactly Id counts; "ID" or "id" are not
            // registered.
            if (attribute->ns != nullptr || XmlText(attribute->name) != "Id") continue;
            // The third argument substitutes entity references, so two values written differently
            // but equal as text count as the same Id.
            const XmlCharPtr value(xmlNodeListGetString(document, attribute->children, 1));
            const std::string id = XmlText(value.get());
            // insert reports false when the value was already seen, so a second element with the
            // same Id is refused before any ID is registered.
            if (!seen.insert(id).second)
                Refuse(Format(
                    "O Id %s aparece mais de uma vez no XML; a assinatura digital não pode ser "
                    "verificada.",
                    {id}));
        }
    }
    // xmlsec takes a null-terminated list of attribute names.
    static const xmlChar* idNames[] = {BAD_CAST "Id", nullptr};
    XmlSec().addIDs(document, root, idNames);
}

// The one Reference of the signature must point at the Id of an element beside the Signature
// (the note's infNFe when the Signature sits in an NFe).
void CheckReferenceTarget(xmlDoc* document, xmlNode* signature) {
    // SignedInfo is looked for among the direct children of Signature only, in the dsig namespace.
    xmlNode* signedInfo = signature->children;
    while (signedInfo != nullptr && !IsElement(signedInfo, "SignedInfo", kDSigNamespace))
        signedInfo = signedInfo->next;
    if (signedInfo == nullptr) return;  // xmlsec reports the malformed signature
    xmlNode* reference = nullptr;
    for (xmlNode* child = signedInfo->children; child != nullptr; child = child->next) {
        if (!IsElement(child, "Reference", kDSigNamespace)) continue;
        // A second Reference is refused as soon as it is met.
        if (reference != nullptr) Refuse("A assinatura digital deve ter uma única referência.");
        reference = child;
    }
    if (reference == nullptr) return;

    const XmlCharPtr uriText(xmlGetProp(reference, BAD_CAST "URI"));
    const std::string uri = XmlText(uriText.get());
    const auto wrongTarget = [&uri]() {
        Refuse(Format(
            "A referência \"%s\" da assinatura digital não aponta para o elemento assinado junto "
            "dela.",
            {uri}));
    };
    // Only a same-document fragment with a name is accepted: "", "#" or any external URI is
    // refused.
    if (uri.size() < 2 || uri[0] != '#') wrongTarget();
    // Resolves through the IDs RegisterUniqueIds registered; the ID attribute's parent is the
    // element it names.
    const xmlAttr* id = xmlGetID(document, BAD_CAST(uri.c_str() + 1));
    const xmlNode* target = id != nullptr ? id->parent : nullptr;
    // The ID must come from an un-namespaced Id attribute, and its element must share a parent
    // with the Signature.
    if (target == nullptr || id->ns != nullptr || XmlText(id->name) != "Id" ||
        target->parent != signature->parent)
        wrongTarget();
    // Under an NFe the target must also be named infNFe, in whatever namespace.
    if (IsElement(signature->parent, "NFe") && !IsElement(target, "infNFe")) wrongTarget();
}

// Turns a negative xmlsec result into a failure that carries what errors captured.
void Enable(int result, std::string_view what, const XmlSecErrorCapture& errors) {
    CheckXmlSec(result >= 0, what, errors);
}

// Verifies with the key of the certificate in KeyInfo, accepting only what NF-e signatures use.
void VerifyWithEmbeddedCertificate(xmlNode* signature) {
    const XmlSecLibrary& xmlSec = XmlSec();
    const XmlSecOpenSslLibrary& openSsl = XmlSecOpenSsl();
    // Passed to every check below, so a failure names what xmlsec reported.
    XmlSecErrorCapture errors;
    XmlSecKeysMngrPtr manager(xmlSec.keysMngrCreate());
    CheckXmlSec(manager != nullptr, "xmlSecKeysMngrCreate", errors);
    CheckXmlSec(openSsl.appDefaultKeysMngrInit(manager.get()) >= 0,
                "xmlSecCryptoAppDefaultKeysMngrInit", errors);
    XmlSecDSigCtxPtr context(xmlSec.dSigCtxCreate(manager.get()));
    CheckXmlSec(context != nullptr, "xmlSecDSigCtxCreate", errors);

    // References inside a Manifest are not processed.
    context->flags |= XMLSEC_DSIG_FLAGS_IGNORE_MANIFESTS;
    // Only same-document references are followed, so nothing outside the parsed text is fetched.
    context->enabledReferenceUris = xmlSecTransformUriTypeSameDocument;
    // The certificate is taken as it is: the DANFE accepts any issuer, and no trust roots of the
    // tax authorities' chain are at hand.
    context->keyInfoReadCtx.flags |= XMLSEC_KEYINFO_FLAGS_X509DATA_DONT_VERIFY_CERTS;
    // X509Data is put on the list of key data kinds read from KeyInfo, so the key comes from the
    // embedded certificate.
    Enable(xmlSec.ptrListAdd(
               &context->keyInfoReadCtx.enabledKeyData,
               const_cast<void*>(static_cast<const void*>(openSsl.keyDataX509GetKlass()))),
           "enable X509Data", errors);
    // The four canonicalisation forms are allowed both inside references and for SignedInfo.
    for (const xmlSecTransformId transform :
         {xmlSec.transformInclC14NGetKlass(), xmlSec.transformInclC14NWithCommentsGetKlass(),
          xmlSec.transformExclC14NGetKlass(), xmlSec.transformExclC14NWithCommentsGetKlass()}) {
        Enable(xmlSec.dSigCtxEnableReferenceTransform(context.get(), transform),
               "enable reference transform", errors);
        Enable(xmlSec.dSigCtxEnableSignatureTransform(context.get(), transform),
               "enable signature transform", errors);
    }
    // Enveloped signature and SHA-1 or SHA-256 digests are allowed only inside references.
    for (const xmlSecTransformId transform :
         {xmlSec.transformEnvelopedGetKlass(), openSsl.transformSha1GetKlass(),
          openSsl.transformSha256GetKlass()})
        Enable(xmlSec.dSigCtxEnableReferenceTransform(context.get(), transform),
               "enable reference transform", errors);
    // Only RSA with SHA-1 or SHA-256 is allowed as the signature method; any other algorithm, like
    // any transform not enabled here, makes dSigCtxVerify fail.
    for (const xmlSecTransformId transform :
         {openSsl.transformRsaSha1GetKlass(), openSsl.transformRsaSha256GetKlass()})
        Enable(xmlSec.dSigCtxEnableSignatureTransform(context.get(), transform),
               "enable signature transform", errors);

    // A negative result means the signature could not be processed at all: malformed, a transform
    // not enabled, or no usable key.
    if (xmlSec.dSigCtxVerify(context.get(), signature) < 0)
        Refuse(Format("Não foi possível verificar a assinatura digital: %s", {errors.Text()}));
    // A digest or signature value that does not match still returns success: the status tells.
    if (context->status == xmlSecDSigStatusSucceeded) return;
    // The first reference whose digest failed decides the message.
    for (xmlSecSize i = 0; i < xmlSec.ptrListGetSize(&context->signedInfoReferences); ++i) {
        const auto* reference = static_cast<const xmlSecDSigReferenceCtx*>(
            xmlSec.ptrListGetItem(&context->signedInfoReferences, i));
        if (reference != nullptr && reference->status != xmlSecDSigStatusSucceeded)
            Refuse("O DigestValue da assinatura digital não confere com o conteúdo assinado.");
    }
    // Every reference matched, so the mismatch is in the SignatureValue.
    Refuse("O SignatureValue da assinatura digital não confere com o conteúdo assinado.");
}

void Verify(std::string_view xml, std::string_view nameSpace) {
    // xmlsec is prepared before anything is parsed or looked up.
    InitializeXmlSecLibrary();
    TvlxXPath document;
    // A text that does not parse holds no signature; its parse failure tells why.
    document.SetXml(xml);
    document.AddNameSpace(nameSpace);
    // ".//" searches the whole document, so a Signature under any element is found.
    if (!document.SelectSingleNode(".//na:Signature"))
        Refuse("Assinatura digital não encontrada no XML.");
    const XmlNode& signature = document.GetSelectedNode();
    xmlDoc* tree = signature.Document().get();
    // IDs are registered on the tree that holds the selected Signature, before either check that
    // resolves "#...".
    RegisterUniqueIds(tree);
    CheckReferenceTarget(tree, signature.Raw());
    VerifyWithEmbeddedCertificate(signature.Raw());
}

}  // namespace

bool DigestConfere(std::string_view xmlNota, std::string_view xmlProtocolo) {
    // ExtraiValorTag takes each value from the text as it stands, with no parsing or signature
    // check.
    const std::string digest = ExtraiValorTag("DigestValue", xmlNota);
    // An empty DigestValue never matches, even when digVal is empty too.
    return !digest.empty() && digest == ExtraiValorTag("digVal", xmlProtocolo);
}

void VerificaAssinaturaXml(std::string_view xml, std::string_view nameSpace) {
    // Every Exception, parse failures from SetXml included, leaves as EvlxNFeValidadeAssinatura
    // with the same message.
    try {
        Verify(xml, nameSpace);
    } catch (const Exception& failure) {
        throw EvlxNFeValidadeAssinatura(failure.Message());
    }
}

}  // namespace trevolan
