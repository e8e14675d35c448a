/*
 * Holds the state of one note and of its current item over the dictionary's parts, and turns a
 * saved note into the text of its infNFe element. CriarDataSets loads the parts and resolves them
 * once into the letter table and into the header and item lists, which Incluir, IncluirItem,
 * SalvarItem and Salvar then walk in fixed order. Salvar posts the item, then the header, then
 * calls GerarXmlNFe, which calls the virtual group writers in layout order and appends the result
 * to fLoteNFe. Optional groups vanish through Envolver, which returns nothing for empty text.
 */
#include "nfemodel/document/nfe_custom_data_set.h"

#include <algorithm>
#include <utility>

#include "foundation/nfe/access_key.h"
#include "foundation/exceptions/exceptions.h"
#include "foundation/text/text_helpers.h"
#include "foundation/xml/xml_node.h"
#include "nfemodel/dictionary/nfe_xml_field.h"
#include "platform/text.h"

namespace trevolan {

namespace {

// Seventeen header parts, in the order Incluir appends them and Salvar posts them; a package may
// add more after MANAGER.
constexpr std::string_view kHeaderParts[] = {
    "A", "B", "C",       "D",   "E",     "F",       "G",       "X",      "W",
    "Y", "Z", "REBOQUE", "VOL", "LACRE", "PROCREF", "OBSCONT", "MANAGER"};
// Eighteen item parts. Their order is also the order SalvarItem keeps among details of equal
// depth.
constexpr std::string_view kItemParts[] = {"H", "I", "J", "K", "L", "M", "N",  "O",   "P",
                                           "Q", "R", "S", "T", "U", "V", "DI", "ADI", "L1"};

// True as soon as one field is marked Required; a part without fields gives false.
bool HasRequiredField(const TXmlDataSet& part) {
    for (int index = 0; index < part.FieldCount(); ++index)
        if (part.Fields(index).Required()) return true;
    return false;
}

}  // namespace

TvlxNFeCustomDataSet::TvlxNFeCustomDataSet() { SetActiveMasterSource(true); }

std::unique_ptr<TXmlField> TvlxNFeCustomDataSet::CriarCampo(std::string aNome, int aTamanho) {
    return std::make_unique<TvlxNFeXMLField>(std::move(aNome), aTamanho);
}

void TvlxNFeCustomDataSet::LerAtributosCampo(TXmlField& aField, const XmlNode& aElement) {
    TvlxXMLDataSet::LerAtributosCampo(aField, aElement);
    // The cast holds because CriarCampo creates every field as a TvlxNFeXMLField.
    if (auto rec = aElement.FindAttributeValue("rec"))
        static_cast<TvlxNFeXMLField&>(aField).SetRec(std::move(*rec));
}

void TvlxNFeCustomDataSet::CriarDataSets() {
    // The parts held so far stay alive until the new ones have passed every check, so a failed
    // load puts them back with their records, as if nothing had been tried.
    PartList previousParts = TrocarPartes({});
    // The array of pointers is copied, not moved, and the live one is emptied so that
    // LocalizarPartes fills it from scratch.
    const std::array<TXmlDataSet*, 26> previousLetters = std::exchange(fLetras, {});
    std::vector<TXmlDataSet*> previousHeader = std::exchange(fPartsNFe, {});
    std::vector<TXmlDataSet*> previousItem = std::exchange(fPartsNFeItem, {});
    try {
        TvlxXMLDataSet::CriarDataSets();
        LocalizarPartes();
    } catch (...) {
        // Restores all four pieces together and rethrows, so the caller still sees the original
        // failure.
        TrocarPartes(std::move(previousParts));
        fLetras = previousLetters;
        fPartsNFe = std::move(previousHeader);
        fPartsNFeItem = std::move(previousItem);
        throw;
    }
}

void TvlxNFeCustomDataSet::LocalizarPartes() {
    // Fills all 26 slots, A to Z. A dictionary missing any letter part fails here, as the header
    // describes.
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        fLetras[static_cast<std::size_t>(letter - 'A')] =
            &FindDataSet(std::string_view(&letter, 1));
    for (const std::string_view name : kHeaderParts) fPartsNFe.push_back(&FindDataSet(name));
    for (const std::string_view name : kItemParts) fPartsNFeItem.push_back(&FindDataSet(name));
    // NREF and DUP are only checked for existence; the writers look them up by name each time.
    FindDataSet("NREF");
    FindDataSet("DUP");
}

TXmlDataSet& TvlxNFeCustomDataSet::Parte(char aLetra) const {
    // Before the load, or for a character outside A to Z, the lookup falls back to FindDataSet by
    // name. For example, Parte('B') after the load returns slot 1 directly.
    if (aLetra < 'A' || aLetra > 'Z' || !fLetras[static_cast<std::size_t>(aLetra - 'A')])
        return FindDataSet(std::string_view(&aLetra, 1));
    return *fLetras[static_cast<std::size_t>(aLetra - 'A')];
}

void TvlxNFeCustomDataSet::ChecarDicionario() const {
    if (GetXMLDicionario().empty())
        throw EvlxNfeDataSetConfigException("Arquivo Estrutura do XML não configurado.");
}

void TvlxNFeCustomDataSet::Incluir() {
    // fStateItem is not reset here, so an item left open from an earlier note still blocks
    // IncluirItem.
    LimparDataSets();
    fState = DatasetState::Insert;
    for (TXmlDataSet* part : fPartsNFe) part->Append();
}

void TvlxNFeCustomDataSet::IncluirItem() {
    // The state starts as Inactive, so the first item of a note is allowed.
    if (fStateItem == DatasetState::Insert || fStateItem == DatasetState::Edit)
        throw EvlxNFeDataSetException("Item não salvo");
    for (TXmlDataSet* part : fPartsNFeItem) part->Append();
    fStateItem = DatasetState::Insert;
}

void TvlxNFeCustomDataSet::SalvarItem() {
    ChecarDicionario();
    // Details first, deepest first: posting a master would otherwise drop their untouched
    // records without checking them.
    std::vector<TXmlDataSet*> details;
    std::vector<TXmlDataSet*> masters;
    // A part with a master counts as a detail. Details are sorted by descending LinkDepth; the
    // sort is stable, so parts of equal depth keep the order of kItemParts.
    for (TXmlDataSet* part : fPartsNFeItem) (part->Master() ? details : masters).push_back(part);
    std::stable_sort(
        details.begin(), details.end(),
        [](const TXmlDataSet* a, const TXmlDataSet* b) { return LinkDepth(*a) > LinkDepth(*b); });
    for (TXmlDataSet* part : details) {
        if (!part->IsEditing()) continue;
        // A detail with no data still posts when it has a mandatory field, so its check reports
        // the missing value instead of the group silently vanishing.
        if (PossuiDados(*part) || HasRequiredField(*part))
            part->Post();
        else
            part->Cancel();
    }
    for (TXmlDataSet* part : masters)
        if (part->IsEditing()) part->Post();
    fStateItem = DatasetState::Browse;
}

void TvlxNFeCustomDataSet::Salvar() {
    ChecarDicionario();
    SalvarItem();
    for (TXmlDataSet* part : fPartsNFe) {
        if (!part->IsEditing()) continue;
        part->Post();
        // Each part is left on its first record, which is where the writers start reading.
        part->First();
    }
    // If writing throws, the note is not added and fState stays Insert.
    fLoteNFe.push_back(GerarXmlNFe());
    fState = DatasetState::Browse;
}

void TvlxNFeCustomDataSet::Cancelar() {
    LimparDataSets();
    fState = DatasetState::Browse;
    fStateItem = DatasetState::Browse;
}

std::string TvlxNFeCustomDataSet::Envolver(std::string_view aTag, const std::string& aText) {
    // Empty text gives an empty result, not an empty element; most optional groups rely on this.
    if (aText.empty()) return {};
    return "<" + std::string(aTag) + ">" + aText + "</" + std::string(aTag) + ">";
}

std::string TvlxNFeCustomDataSet::GerarXmlNFe() {
    // Set again before writing, because the writers read details through their masters' current
    // records.
    SetActiveMasterSource(true);
    std::string xml = GerarInfNFe();
    xml += GerarIde();
    xml += GerarEmit();
    // The tags of D, F and G are set on every call, just before each part is written.
    Parte('D').SetTagXML("avulsa");
    xml += ExpandirTemplate("@d(*)");
    xml += GerarDest();
    Parte('F').SetTagXML("retirada");
    xml += GerarXmlRegistro(Parte('F'));
    Parte('G').SetTagXML("entrega");
    xml += GerarXmlRegistro(Parte('G'));
    xml += GerarDet();
    xml += GerarTotal();
    xml += GerarTransp();
    xml += GerarCobr();
    xml += GerarInfAdic();
    // The start tag comes from GerarInfNFe; the batch line ends here.
    xml += "</infNFe>";
    return xml;
}

std::string TvlxNFeCustomDataSet::GerarInfNFe() {
    PrepararChave();
    // The base key has no emission type, and cNF is padded to 9 digits.
    const std::string key = GeraChaveNFe30(Campo("dEmi_B09").Value(), Campo("cUF_B02").Value(),
                                           Campo("CNPJ_C02").Value(), Campo("mod_B06").Value(),
                                           Campo("serie_B07").Value(), Campo("nNF_B08").Value(),
                                           Campo("cNF_B03").Value());
    return GravarChave(key, 9);
}

void TvlxNFeCustomDataSet::PrepararChave() {
    // B is moved to its first record before the key fields are read.
    Parte('B').First();
    TXmlDataSet& a = Parte('A');
    if (!a.IsEditing()) a.Edit();
}

std::string TvlxNFeCustomDataSet::GravarChave(const std::string& aChave, std::size_t aTamanhoCNF) {
    TXmlDataSet& a = Parte('A');
    TXmlDataSet& b = Parte('B');
    a.SetFieldValue("Id_A03", "NFe" + aChave);
    a.Post();
    if (!b.IsEditing()) b.Edit();
    // Example: cNF "45" padded to 9 becomes "000000045".
    b.SetFieldValue("cNF_B03", PadLeftZeros(b.FieldValue("cNF_B03"), aTamanhoCNF));
    // The check digit is the last code point of Id_A03, that is, the last digit of the key.
    b.SetFieldValue("cDV_B23", RightCodePoints(a.FieldValue("Id_A03"), 1));
    b.Post();
    return "<infNFe " + GerarXmlCampoPorNome(a, "Id_A03") + " " +
           GerarXmlCampoPorNome(a, "versao_A02") + ">";
}

std::string TvlxNFeCustomDataSet::GerarIde() {
    TXmlDataSet& b = Parte('B');
    if (b.IsEmpty())
        throw EvlxNFeDataSetException(
            "Parte B - Identificaçãcão da Nota Fiscal eletrônica não foi preenchida.");
    return "<ide>" +
           GerarXmlCampos(b,
                          {"cUF_B02", "cNF_B03", "natOp_B04", "indPag_B05", "mod_B06", "serie_B07",
                           "nNF_B08", "dEmi_B09", "dSaiEnt_B10", "tpNF_B11", "cMunFG_B12"}) +
           GerarNFRef() +
           GerarXmlCampos(b, {"tpImp_B21", "tpEmis_B22", "cDV_B23", "tpAmb_B24", "finNFe_B25",
                              "procEmi_B26", "verProc_B27"}) +
           "</ide>";
}

std::string TvlxNFeCustomDataSet::GerarNFRef() {
    TXmlDataSet& nref = FindDataSet("NREF");
    std::string text;
    for (nref.First(); !nref.Eof(); nref.Next()) {
        // In this base writer, refNF is concatenated by hand rather than through Envolver, so a
        // record without refNFe still writes an NFref holding refNF.
        const std::string item =
            !nref.FieldValue("refNFe_B13").empty()
                ? GerarXmlCampoPorNome(nref, "refNFe_B13")
                : "<refNF>" +
                      GerarXmlCampos(nref, {"cUF_B15", "AAMM_B16", "CNPJ_B17", "mod_B18",
                                            "serie_B19", "nNF_B20"}) +
                      "</refNF>";
        text += Envolver("NFref", item);
    }
    return text;
}

std::string TvlxNFeCustomDataSet::GerarEmit() {
    return ExpandirTemplate(
        "<emit>@c(CNPJ_C02)@c(xNome_C03)@c(xFant_C04)<enderEmit>@c(xLgr_C06)@c(nro_C07)"
        "@c(xCpl_C08)@c(xBairro_C09)@c(cMun_C10)@c(xMun_C11)@c(UF_C12)@c(CEP_C13)@c(cPais_C14)"
        "@c(xPais_C15)@c(fone_C16)</enderEmit>@c(IE_C17)@c(IEST_C18)@c(IM_C19)@c(CNAE_C20)"
        "</emit>");
}

std::string TvlxNFeCustomDataSet::GerarIdentificacaoDest(TXmlDataSet& aDest) const {
    const std::string cpf = GerarXmlCampoPorNome(aDest, "CPF_E03");
    // The empty CNPJ element stands for a foreign recipient; beside a CPF it would be a second
    // choice of the same group, which the schema refuses.
    const std::string cnpj = cpf.empty() || !aDest.FieldValue("CNPJ_E02").empty()
                                 ? GerarXmlCampoPorNome(aDest, "CNPJ_E02")
                                 : std::string();
    return cnpj + cpf + GerarXmlCampoPorNome(aDest, "xNome_E04");
}

std::string TvlxNFeCustomDataSet::GerarDest() {
    TXmlDataSet& e = Parte('E');
    return "<dest>" + GerarIdentificacaoDest(e) + "<enderDest>" +
           GerarXmlCampos(e,
                          {"xLgr_E06", "nro_E07", "xCpl_E08", "xBairro_E09", "cMun_E10", "xMun_E11",
                           "UF_E12", "CEP_E13", "cPais_E14", "xPais_E15", "fone_E16"}) +
           "</enderDest>" + GerarXmlCampos(e, {"IE_E17", "ISUF_E18"}) + "</dest>";
}

std::string TvlxNFeCustomDataSet::GerarTotal() {
    // ISSQNtot and retTrib are each written only when one of their fields writes; ICMSTot is
    // always written.
    std::string issqn;
    for (const char* name : {"vServ_W18", "vBC_W19", "vISS_W20", "vPIS_W21", "vCOFINS_W22"})
        issqn += GerarXmlCampo(Campo(name));
    std::string retTrib;
    for (const char* name : {"vRetPIS_W24", "vRetCOFINS_W25", "vRetCSLL_W26", "vBCIRRF_W27",
                             "vIRRF_W28", "vBCRetPrev_W29", "vRetPrev_W30"})
        retTrib += GerarXmlCampo(Campo(name));
    return ExpandirTemplate(
               "<total><ICMSTot>@w(vBC_W03)@w(vICMS_W04)@w(vBCST_W05)@w(vST_W06)@w(vProd_W07)"
               "@w(vFrete_W08)@w(vSeg_W09)@w(vDesc_W10)@w(vII_W11)@w(vIPI_W12)@w(vPIS_W13)"
               "@w(vCOFINS_W14)@w(vOutro_W15)@w(vNF_W16)</ICMSTot>") +
           Envolver("ISSQNtot", issqn) + Envolver("retTrib", retTrib) + "</total>";
}

std::string TvlxNFeCustomDataSet::GerarVolumes() {
    TXmlDataSet& volumes = FindDataSet("VOL");
    TXmlDataSet& seals = FindDataSet("LACRE");
    // An empty tag makes each VOL record give only its fields, which the loop wraps in vol
    // together with the seals.
    volumes.SetTagXML("");
    seals.SetTagXML("lacres");
    std::string text;
    for (volumes.First(); !volumes.Eof(); volumes.Next()) {
        std::string volume = GerarXmlRegistro(volumes);
        // A volume that writes nothing is skipped, and its seals with it.
        if (volume.empty()) continue;
        // All LACRE records are written for each volume, under the lacres tag.
        for (seals.First(); !seals.Eof(); seals.Next()) volume += GerarXmlRegistro(seals);
        text += "<vol>" + volume + "</vol>";
    }
    return text;
}

std::string TvlxNFeCustomDataSet::GerarTransp() {
    std::string text = GerarTranspVeiculos();
    text += GerarVolumes();
    return text + "</transp>";
}

std::string TvlxNFeCustomDataSet::GerarTranspVeiculos() {
    // Opens transp in every case; the caller must append the end tag.
    std::string text = ExpandirTemplate("<transp>@x(modFrete_X02)");
    text += Envolver("transporta", ExpandirTemplate("@x(CNPJ_X04)@x(CPF_X05)@x(xNome_X06)"
                                                    "@x(IE_X07)@x(xEnder_X08)@x(xMun_X09)"
                                                    "@x(UF_X10)"));
    text += Envolver("retTransp", ExpandirTemplate("@x(vServ_X12)@x(vBCRet_X13)@x(pICMSRet_X14)"
                                                   "@x(vICMSRet_X15)@x(CFOP_X16)@x(cMunFG_X17)"));
    text += Envolver("veicTransp", ExpandirTemplate("@x(placa_X19)@x(UF_X20)@x(RNTC_X21)"));
    TXmlDataSet& trailers = FindDataSet("REBOQUE");
    trailers.SetTagXML("reboque");
    for (trailers.First(); !trailers.Eof(); trailers.Next()) text += GerarXmlRegistro(trailers);
    return text;
}

std::string TvlxNFeCustomDataSet::GerarCobr() {
    TXmlDataSet& y = Parte('Y');
    std::string text =
        Envolver("fat", GerarXmlCampos(y, {"nFat_Y03", "vOrig_Y04", "vDesc_Y05", "vLiq_Y06"}));
    TXmlDataSet& duplicates = FindDataSet("DUP");
    for (duplicates.First(); !duplicates.Eof(); duplicates.Next())
        text += Envolver("dup", GerarXmlCampos(duplicates, {"nDup_Y08", "dVenc_Y09", "vDup_Y10"}));
    return Envolver("cobr", text);
}

std::string TvlxNFeCustomDataSet::GerarObservacoes(std::string_view aParte, std::string_view aTag,
                                                   std::string_view aCampo,
                                                   std::string_view aTexto) {
    TXmlDataSet& part = FindDataSet(aParte);
    std::string text;
    for (part.First(); !part.Eof(); part.Next()) {
        const std::string field = GerarXmlCampoPorNome(part, aCampo);
        const std::string value = GerarXmlCampoPorNome(part, aTexto);
        // A record is skipped only when both the attribute and the text are empty.
        if (field.empty() && value.empty()) continue;
        text +=
            "<" + std::string(aTag) + " " + field + ">" + value + "</" + std::string(aTag) + ">";
    }
    return text;
}

std::string TvlxNFeCustomDataSet::GerarInfAdic() {
    std::string text = ExpandirTemplate("@z(infAdFisco_Z02)@z(infCpl_Z03)");
    text += GerarObservacoes("OBSCONT", "obsCont", "xCampo_Z05", "xTexto_Z06");
    // Written where the layout places it, after obsCont; otherwise the data would be lost.
    text += GerarObservacoes("OBSFISCO", "obsFisco", "xCampo_Z08", "xTexto_Z09");
    TXmlDataSet& processes = FindDataSet("PROCREF");
    processes.SetTagXML("procRef");
    for (processes.First(); !processes.Eof(); processes.Next()) text += GerarXmlRegistro(processes);
    // exporta and compra are siblings after infAdic, each written only when it has content.
    return Envolver("infAdic", text) +
           Envolver("exporta", ExpandirTemplate("@z(UFEmbarq_ZA02)@z(xLocEmbarq_ZA03)")) +
           Envolver("compra", ExpandirTemplate("@z(xNEmp_ZB02)@z(xPed_ZB03)@z(xCont_ZB04)"));
}

}  // namespace trevolan
