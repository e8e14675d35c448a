#pragma once

#include <string>
#include <string_view>

#include "nfemodel/rules/nfe_rule.h"
#include "nfemodel/dictionary/vlx_xml_data_set.h"
#include "platform/text.h"

// What the rule conditions share to read a note.
namespace trevolan::rule_reading {

// The text of the field in the current record of the first part that has it.
inline const std::string& Valor(const TvlxNFeRule& rule, std::string_view campo) {
    return rule.Nota().Campo(campo).Value();
}

inline void Gravar(const TvlxNFeRule& rule, std::string_view campo, std::string_view valor) {
    rule.Nota().Campo(campo).SetValue(valor);
}

// The first two characters (fewer when the text is shorter).
inline std::string DoisPrimeiros(std::string_view texto) { return Copy(texto, 1, 2); }

inline bool Preenchido(std::string_view texto) { return !texto.empty(); }

// A value that the own rules and the writer treat as absent ("NULL" in any case).
inline bool Nulo(std::string_view texto) { return UpperCase(texto) == "NULL"; }

// Moves through every record of the part from the first; true at the first record for which
// `breaks` holds, with the part left on it.
template <class Predicate>
bool AlgumRegistro(TXmlDataSet& part, Predicate breaks) {
    for (part.First(); !part.Eof(); part.Next())
        if (breaks()) return true;
    return false;
}

// The item walk: every item of the note in turn, with its detail parts showing that item.
template <class Predicate>
bool AlgumItem(const TvlxNFeRule& rule, Predicate breaks) {
    return AlgumRegistro(rule.Nota().FindDataSet("H"), breaks);
}

}  // namespace trevolan::rule_reading
