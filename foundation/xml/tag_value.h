#pragma once

#include <string>
#include <string_view>

// Reading single values out of XML text without parsing it.
namespace trevolan {

// The raw text between the first "<tag>" and the first "</tag>" (case-sensitive; a prefix is
// part of the tag name; entities are not decoded); empty when the end tag is missing or comes
// first. A start tag that carries attributes is not found: the result then runs from the
// (length of tag + 2)-th character of the text up to "</tag>", a chunk that callers comparing
// a value inside it rely on.
std::string ExtraiValorTag(std::string_view tag, std::string_view texto);

// The receipt number ("nRec") of a web-service answer.
std::string ExtraiNumeroRecibo(std::string_view resposta);

}  // namespace trevolan
