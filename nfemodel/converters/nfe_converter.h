#pragma once

#include <string>

#include "foundation/nfe/nfe_versions.h"
#include "platform/string_list.h"

namespace trevolan {

// The one entry point that turns an invoice text into NF-e XML, whatever its layout: the C/D/R
// dictionary layout (read from "Conversor/" under the program's Templates folder), the TX2
// layout or the public TXT layout (both through "Conversor/NFeDataSets.xml" under
// DiretorioTemplates). It also makes random test notes in the dictionary layout.
class TvlxNFeConverter {
public:
    const std::string& GetDiretorioTemplates() const { return fDiretorioTemplates; }
    // A value that is not empty gets a trailing separator.
    void SetDiretorioTemplates(std::string value);

    // aArqTxt is a file name, or for the TX2 and public TXT layouts also the text itself.
    // Versao is the versao attribute of the dictionary layout; aVersaoEsquema the schema
    // package of the other two.
    std::string ConvertToXml(const std::string& aArqTxt, const std::string& Versao,
                             TLayoutConvKind aLayotConv, TVersaoEsquema aVersaoEsquema);
    std::string GeraNFs_Random(int Qtde, const std::string& UF, const std::string& CNPJ,
                               const std::string& Versao);

    // Values of the last public TXT conversion that no field took, one "EXCEPTION, <class>,
    // <message>" line each; the conversion itself succeeds without them.
    const StringList& ErrosUltimaConversao() const { return fErrosUltimaConversao; }

private:
    std::string fDiretorioTemplates;
    StringList fErrosUltimaConversao;
};

}  // namespace trevolan
