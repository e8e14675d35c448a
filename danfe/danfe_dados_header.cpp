// The note header readers: identification with its phrases, emitter, recipient, delivery place
// and the access key printed as barcode.
#include "danfe/danfe_dados.h"

#include "danfe/danfe_dados_input_p.h"
#include "danfe/danfe_dados_tags_p.h"
#include "foundation/nfe/nfe_dates.h"
#include "foundation/xml/tag_value.h"
#include "foundation/text/text_helpers.h"
#include "foundation/xml/xml_document.h"
#include "platform/text.h"

namespace trevolan {

void TvlxNFeDanfeDados::PopulaIdentificacao() {
    // All fields below are read from the text Section gives for ide rather than from the whole
    // note.
    const std::string ide = Section(NoteTags(), "ide");
    const std::string tpEmis = ExtraiValorTag("tpEmis", ide);
    WriteDados("tpEmis", tpEmis);
    WriteDados("NatOper", ExtraiValorTag("natOp", ide));
    WriteDados("Serie", ExtraiValorTag("serie", ide));
    WriteDados("DtEmissao", FormataDataNFe(ExtraiValorTag("dEmi", ide)));
    WriteDados("DtSaida", FormataDataNFe(ExtraiValorTag("dSaiEnt", ide)));
    // Padded with zeros to nine digits, so nNF 123 prints as 000000123.
    WriteDados("nNF", PadLeftZeros(ExtraiValorTag("nNF", ide), 9));
    WriteDados("indPag", ExtraiValorTag("indPag", ide));
    // Only tpAmb "2" sets the phrase; any other value, absent included, leaves the field as it
    // was.
    if (ExtraiValorTag("tpAmb", ide) == "2") WriteDados("FraseHomologacao", fraseHomologacao_);
    // Any tpEmis other than "1", an empty one included, marks the note as contingency.
    if (tpEmis != "1") WriteDados("FraseContingencia", fraseContingencia_);
}

void TvlxNFeDanfeDados::PopulaEmitente() {
    const std::string emit = Section(NoteTags(), "emit");
    const std::string logradouro = ExtraiValorTag("xLgr", emit);
    const std::string numero = ExtraiValorTag("nro", emit);
    WriteDados("EmitNome", ExtraiValorTag("xNome", emit));
    // An issuer identified by CPF shows it in the same box, as the recipient's does.
    WriteDados("EmitCNPJ", ExtraiValorTag("CNPJ", emit));
    // The CPF is read only when the CNPJ came out empty, so a note with both shows the CNPJ.
    if (ReadDados("EmitCNPJ").empty()) WriteDados("EmitCNPJ", ExtraiValorTag("CPF", emit));
    WriteDados("EmitIE", ExtraiValorTag("IE", emit));
    // Street and number are joined with ", " even when either is empty, so a note with neither
    // prints a lone comma.
    WriteDados("EmitEnd", logradouro + ", " + numero);
    WriteDados("EmitLogradouro", logradouro);
    WriteDados("EmitNumero", numero);
    WriteDados("EmitBairro", ExtraiValorTag("xBairro", emit));
    WriteDados("EmitMun", ExtraiValorTag("xMun", emit));
    WriteDados("EmitUF", ExtraiValorTag("UF", emit));
    WriteDados("EmitCep", ExtraiValorTag("CEP", emit));
    WriteDados("EmitIEST", ExtraiValorTag("IEST", emit));
    WriteDados("EmitIM", ExtraiValorTag("IM", emit));
    WriteDados("EmitFone", ExtraiValorTag("fone", emit));
    WriteDados("EmitComplemento", ExtraiValorTag("xCpl", emit));
}

void TvlxNFeDanfeDados::PopulaDestinatario() {
    const std::string dest = Section(NoteTags(), "dest");
    const std::string logradouro = ExtraiValorTag("xLgr", dest);
    const std::string numero = ExtraiValorTag("nro", dest);
    WriteDados("DestCNPJ", ExtraiValorTag("CNPJ", dest));
    // The same CNPJ-then-CPF rule as the issuer; the 3.0 reader pads this value to 14 digits for
    // the contingency barcode.
    if (ReadDados("DestCNPJ").empty()) WriteDados("DestCNPJ", ExtraiValorTag("CPF", dest));
    WriteDados("DestIE", ExtraiValorTag("IE", dest));
    WriteDados("DestNome", ExtraiValorTag("xNome", dest));
    WriteDados("DestEnd", logradouro + ", " + numero);
    WriteDados("DestLogradouro", logradouro);
    WriteDados("DestNumero", numero);
    WriteDados("DestBairro", ExtraiValorTag("xBairro", dest));
    WriteDados("DestMun", ExtraiValorTag("xMun", dest));
    // The 3.0 reader reads this back to build the contingency barcode.
    WriteDados("DestUF", ExtraiValorTag("UF", dest));
    WriteDados("DestCep", ExtraiValorTag("CEP", dest));
    WriteDados("DestFoneFax", ExtraiValorTag("fone", dest));
    WriteDados("DestComplemento", ExtraiValorTag("xCpl", dest));
}

void TvlxNFeDanfeDados::PopulaEntrega() {
    const std::string entrega = Section(NoteTags(), "entrega");
    WriteDados("EntCNPJ", ExtraiValorTag("CNPJ", entrega));
    // The delivery place follows the same CNPJ-then-CPF rule.
    if (ReadDados("EntCNPJ").empty()) WriteDados("EntCNPJ", ExtraiValorTag("CPF", entrega));
    // Unlike EmitEnd and DestEnd, EntEnd holds the street alone, with the number kept apart in
    // EntNumero.
    WriteDados("EntEnd", ExtraiValorTag("xLgr", entrega));
    WriteDados("EntNumero", ExtraiValorTag("nro", entrega));
    WriteDados("EntComplemento", ExtraiValorTag("xCpl", entrega));
    WriteDados("EntBairro", ExtraiValorTag("xBairro", entrega));
    WriteDados("EntMun", ExtraiValorTag("xMun", entrega));
    WriteDados("EntUF", ExtraiValorTag("UF", entrega));
}

void TvlxNFeDanfeDados::PopulaCodBarra() {
    // A null note_ means there is no infNFe to take the key from.
    if (!note_) {
        // The input lacks the element this note is read from; loading its empty text raises the
        // XML layer's load failure, which ends the fill.
        TvlxCustomXML emptyNote;
        emptyNote.SetXml(GetXmlNF());
    }
    // Drops the first three characters of the Id, the prefix before the access key, and keeps up
    // to 48 characters after them.
    WriteDados("CodBarra", Copy(DanfeInput::FirstInfNFeId(note_), 4, 48));
}

}  // namespace trevolan
