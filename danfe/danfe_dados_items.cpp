// The item readers: one "DadosItens" record per det, with its medicine batches and its
// new-vehicle record.
#include <cstring>

#include "danfe/danfe_dados.h"
#include "danfe/danfe_dados_fields_p.h"
#include "danfe/danfe_dados_input_p.h"
#include "danfe/danfe_dados_tags_p.h"
#include "danfe/danfe_values.h"
#include "foundation/nfe/nfe_dates.h"
#include "foundation/xml/tag_value.h"
#include "foundation/xml/xml_document.h"
#include "platform/convert.h"

namespace trevolan {

namespace {

// The first tag value found anywhere in text by ExtraiValorTag, put through FormataValor; the
// batch reader uses it on one med element's serialised XML.
std::string Number(std::string_view tag, std::string_view text) {
    return FormataValor(ExtraiValorTag(tag, text));
}

// The same formatting for a value read from an indexed text, so repeated reads of one section do
// not rescan it.
std::string Number(const TaggedText& text, std::string_view tag) {
    return FormataValor(text.Value(tag));
}

// Matches libxml2 element nodes only, by exact, case-sensitive name and with no namespace; text
// and comment nodes between children fail it.
bool IsPlainElement(const xmlNode* node, const char* name) {
    return node->type == XML_ELEMENT_NODE && node->ns == nullptr &&
           std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// The fields of "DadosVeiculosNovos" after Item, each read from the element of its name.
constexpr std::string_view kVehicleFields[] = {
    "tpOp",   "chassi", "cCor",   "xCor",    "pot",  "CM3",      "cilin",   "pesoL",
    "pesoB",  "nSerie", "tpComb", "nMotor",  "CMKG", "dist",     "RENAVAM", "anoMod",
    "anoFab", "tpPint", "tpVeic", "espVeic", "VIN",  "condVeic", "cMod"};

}  // namespace

// Each NoteItem of note index becomes one posted item record, filled between Append and Post. The
// key is the note key, a dot and a 1-based ordinal counted here rather than the nItem attribute:
// note key K with three items gives K.1, K.2 and K.3.
void TvlxNFeDanfeDados::PopulaItens(int index) {
    Dataset& itens = GetDataSourceItens();
    int ordinal = 0;
    for (const NoteItem& item : Input().NoteItems(index)) {
        itens.Append();
        itens.SetFieldValue(kChaveItemField, noteKey_ + "." + IntToStr(++ordinal));
        PopulaItem(TaggedText(item.text), item.det.GetAttribute("nItem"));
        itens.Post();
    }
}

// Item is written first because the batch and vehicle readers below copy the Item of
// fields_->itens into their own records. Plain fields use Decoded, which takes the first
// occurrence of a tag anywhere in the item's text.
void TvlxNFeDanfeDados::PopulaItem(const TaggedText& tags, std::string_view item) {
    const auto number = [&](std::string_view tag) { return FormataValor(tags.Value(tag)); };
    WriteItem("Item", item);
    WriteItem("ItemCodigo", tags.Decoded("cProd"));
    WriteItem("ItemEAN", tags.Decoded("cEAN"));
    WriteItem("ItemNCM", tags.Decoded("NCM"));
    WriteItem("ItemDescricao", ExtraiValorTag("xProd", Section(tags, "xProd")));
    WriteItem("ItemCST", tags.Decoded("CST"));
    WriteItem("ItemORIG", tags.Decoded("orig"));
    WriteItem("ItemCFOP", tags.Decoded("CFOP"));
    WriteItem("ItemUnidade", tags.Decoded("uCom"));
    WriteItem("ItemQuantidade", number("qCom"));
    WriteItem("ItemVUnit", number("vUnCom"));
    WriteItem("ItemVTotal", number("vProd"));
    WriteItem("ItemVDesc", number("vDesc"));
    WriteItem("ItemObs", ExtraiValorTag("infAdProd", Section(tags, "infAdProd")));
    if (possuiMed_) {
        // The raw prod value, references as written, is wrapped in its tags again so that it loads
        // as an XML document whose root is prod.
        PopulaLotesMedicamento("<prod>" + std::string(tags.Value("prod")) + "</prod>");
    }
    // These take the first nLote, qLote, dFab and dVal in the item, so with several med elements
    // only the first batch shows here; the batch dataset holds all of them.
    WriteItem("ItemNLote", tags.Decoded("nLote"));
    WriteItem("ItemQLote", tags.Decoded("qLote"));
    WriteItem("ItemDFab", tags.Decoded("dFab"));
    WriteItem("ItemDVal", tags.Decoded("dVal"));
    WriteItem("ItemVPMC", number("vPMC"));
    PopulaVeiculoNovo(tags);
    WriteItem("ItemAliqIPI", number("pIPI"));
    WriteItem("ItemVIPI", number("vIPI"));
    WriteItem("ItemClEnq", tags.Decoded("clEnq"));
    WriteItem("ItemCNPJProd", tags.Decoded("CNPJProd"));
    WriteItem("ItemCSelo", tags.Decoded("cSelo"));
    WriteItem("ItemQCelo", tags.Decoded("qSelo"));
    WriteItem("ItemCEnq", tags.Decoded("cEnq"));
    PopulaICMS(tags);
    PopulaPIS(tags);
    PopulaCOFINS(tags);
}

// Reading inside the ICMS section keeps its vBC apart from the vBC of PIS and COFINS, since a read
// on the whole item would take the first vBC of any tax.
void TvlxNFeDanfeDados::PopulaICMS(const TaggedText& item) {
    const std::string section = Section(item, "ICMS");
    const TaggedText icms(section);
    // Reason 7 (SUFRAMA) releases the ICMS: its value is not printed.
    WriteItem("ItemVIcms",
              icms.Value("motDesICMS") == "7" ? std::string() : Number(icms, "vICMS"));
    WriteItem("ItemBCalcIcms", Number(icms, "vBC"));
    WriteItem("ItemAliqIcms", Number(icms, "pICMS"));
    WriteItem("ItemAliqIcmsST", Number(icms, "pICMSST"));
    WriteItem("ItemVIcmsST", Number(icms, "vICMSST"));
    WriteItem("ItemBCalcIcmsST", Number(icms, "vBCST"));
}

void TvlxNFeDanfeDados::PopulaPIS(const TaggedText& item) {
    const std::string section = Section(item, "PIS");
    const TaggedText pis(section);
    WriteItem("ItemVPIS", Number(pis, "vPIS"));
    WriteItem("ItemBCalcPIS", Number(pis, "vBC"));
    WriteItem("ItemAliqPIS", Number(pis, "pPIS"));
}

void TvlxNFeDanfeDados::PopulaCOFINS(const TaggedText& item) {
    const std::string section = Section(item, "COFINS");
    const TaggedText cofins(section);
    WriteItem("ItemVCOFINS", Number(cofins, "vCOFINS"));
    WriteItem("ItemBCalcCOFINS", Number(cofins, "vBC"));
    WriteItem("ItemAliqCOFINS", Number(cofins, "pCOFINS"));
}

// Appends one batch record per med child of prod, in document order, with dates through
// FormataDataNFe and vPMC formatted as a value. A text that does not load, or whose root is not a
// plain prod element, adds no record in the loop.
void TvlxNFeDanfeDados::PopulaLotesMedicamento(std::string_view prod) {
    DatasetFields& lotes = fields_->lotes;
    const std::string item = fields_->itens.Get("Item");
    TvlxCustomXML document;
    if (document.LoadXml(prod)) {
        const XmlNode root = document.DocumentElement();
        for (xmlNode* child = IsPlainElement(root.Raw(), "prod") ? root.Raw()->children : nullptr;
             child != nullptr; child = child->next) {
            if (!IsPlainElement(child, "med")) continue;
            // Each med is serialised on its own so the tag reads below cannot take a field from a
            // sibling med.
            const std::string med = XmlNode(root.Document(), child).Xml();
            lotes.Data().Append();
            lotes.Set("Item", item);
            lotes.Set("nLote", DecodedTagValue("nLote", med));
            lotes.Set("qLote", DecodedTagValue("qLote", med));
            lotes.Set("dFab", FormataDataNFe(DecodedTagValue("dFab", med)));
            lotes.Set("dVal", FormataDataNFe(DecodedTagValue("dVal", med)));
            lotes.Set("vPMC", Number("vPMC", med));
            lotes.Data().Post();
        }
    }
    // Once the input has medicine data, every item has a batch record, if only its number.
    if (lotes.Data().RecordCount() == 0) {
        // RecordCount covers the whole batch dataset: this blank record, without even Item set, is
        // added only while the dataset holds no record at all.
        lotes.Data().Append();
        lotes.Data().Post();
    }
}

// Every item gets exactly one vehicle record carrying its Item, whether or not it describes a
// vehicle.
void TvlxNFeDanfeDados::PopulaVeiculoNovo(const TaggedText& item) {
    DatasetFields& veiculos = fields_->veiculos;
    veiculos.Data().Append();
    veiculos.Set("Item", fields_->itens.Get("Item"));
    // Most items are no new vehicle: an empty section ("<veicProd/>") holds no field, and the
    // appended record's fields are empty already.
    if (!item.Value("veicProd").empty()) {
        const std::string section = Section(item, "veicProd");
        const TaggedText veiculo(section);
        // Each listed name is both the dataset field and the element read, raw, inside veicProd;
        // an absent element writes an empty value.
        for (const std::string_view field : kVehicleFields) {
            veiculos.Set(field, veiculo.Value(field));
        }
    }
    veiculos.Data().Post();
}

}  // namespace trevolan
