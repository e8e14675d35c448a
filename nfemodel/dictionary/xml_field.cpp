/*
 * A string field that also carries how it is written as XML and which values it accepts; the
 * dictionary object fills these from field attributes and checks values through ValidarConteudo
 * before posting.
 */
#include "nfemodel/dictionary/xml_field.h"

#include "foundation/exceptions/exceptions.h"
#include "foundation/text/string_parse.h"

namespace trevolan {

TXmlField::TXmlField(std::string name, int size)
    : Field(std::move(name), FieldKind::String, size) {}

std::string TXmlField::Tag() const {
    const std::string& name = Name();
    // Without "_", find gives npos and the whole name is the tag, as for "handle".
    return name.substr(0, name.find('_'));
}

std::string TXmlField::GetEnumText() const { return fEnum.Text(); }

void TXmlField::SetEnum(std::string_view text) {
    TvlxStringParse parse;
    parse.SetDelimiter(",");
    parse.SetText(text);
    for (std::string& item : parse.Items()) fEnum.Add(std::move(item));
}

void TXmlField::ValidarConteudo() const {
    const std::string& value = Value();
    if (fEnum.Count() == 0 || value.empty() || fEnum.IndexOf(value) >= 0) return;
    throw EvlxDataSetException::CreateFmt(
        "Conteúdo %s é inválido para o campo %s [%s].\r\nDica: %s",
        {value, Name(), DisplayLabel(), GetDica()});
}

}  // namespace trevolan
