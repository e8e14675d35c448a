#pragma once

#include <string>
#include <vector>

#include "foundation/nfe/nfe_versions.h"
#include "nfemodel/converters/rec_parser.h"
#include "platform/string_list.h"

namespace trevolan {

class TvlxNFeDataSets;

// Fills NF-e documents from a text of the public TXT layout. Each record's identifier decides
// what happens to the facade before its values are stored (a record A starts a note, H an item,
// X26 a volume …); each value then goes to the field whose rec attribute names the record and
// the value's position ("C=2" is the first value of a C record).
//
// Values that cannot be stored (no field for the position, a value a field refuses) do not stop
// the conversion: each adds "EXCEPTION, <class>, <message>" to ErrorList, which the caller should
// read. Failures of the record actions (a part the dictionary lacks, a mandatory field empty at
// the save) end the conversion.
class TvlxNFeRecToDs {
public:
    TvlxNFeRecToDs();
    TvlxNFeRecToDs(const TvlxNFeRecToDs&) = delete;
    TvlxNFeRecToDs& operator=(const TvlxNFeRecToDs&) = delete;

    TVersaoEsquema GetVersaoEsquema() const { return fVersaoEsquema; }
    void SetVersaoEsquema(TVersaoEsquema value) { fVersaoEsquema = value; }
    const std::string& GetXMLDicionario() const { return fXMLDicionario; }
    void SetXMLDicionario(std::string value) { fXMLDicionario = std::move(value); }
    const std::string& GetTXT() const { return fTXT; }
    void SetTXT(std::string value) { fTXT = std::move(value); }
    const StringList& ErrorList() const { return FErrorList; }
    const StringList& IgnoreList() const { return FIgnoreTags; }

    // Fills the caller's facade from TXT; a note still open at the end is saved.
    void Converter(TvlxNFeDataSets& aDS);
    // Fills a facade of its own (VersaoEsquema, then XMLDicionario) and returns its batch, one
    // infNFe per line, each line ended by CR LF.
    std::string ConverterXML();

private:
    void GroupSelected(const std::string& aGroup, const std::vector<TRecElements>& aElements);
    void ExecutarAcao(const std::string& aGroup);

    TvlxRecParser FRecParser;
    TVersaoEsquema fVersaoEsquema = TVersaoEsquema::pl_005a;
    std::string fXMLDicionario;
    std::string fTXT;
    TvlxNFeDataSets* FDataset = nullptr;
    StringList FErrorList;
    StringList FIgnoreTags;
};

}  // namespace trevolan
