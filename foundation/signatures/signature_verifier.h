#pragma once

#include <string_view>

namespace trevolan {

// True when the first DigestValue of the signed note equals the first digVal of its protocol.
// A note without a DigestValue never matches: there is nothing to compare.
bool DigestConfere(std::string_view xmlNota, std::string_view xmlProtocolo);

// Verifies the first XML signature of the text (the Signature element found through the prefix
// na, which nameSpace binds to the XML-DSig namespace, e.g.
// xmlns:na='http://www.w3.org/2000/09/xmldsig#') with the certificate its KeyInfo carries.
//
// This proves that the signed content is intact and was signed by the holder of that
// certificate's key; it does not say who that is, since no trust chain is checked. The
// signature must have one Reference, to the Id of an element beside it (for a Signature inside
// NFe, its infNFe), and no Id may occur twice, so that a signature over other content cannot
// stand in for the note's. Only same-document references and the canonicalisation, enveloped,
// RSA and SHA transforms of NF-e signatures are accepted; nothing is fetched.
//
// Whitespace-only text between elements is dropped before verifying, as NF-e signatures are
// made over text without it. Every failure raises EvlxNFeValidadeAssinatura with its reason.
void VerificaAssinaturaXml(std::string_view xml, std::string_view nameSpace);

}  // namespace trevolan
