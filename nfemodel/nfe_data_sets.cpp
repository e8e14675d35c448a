/*
 * Creates the document object of the chosen schema package and passes editing, look-ups and saving
 * through to it. CriarDocumento maps each TVersaoEsquema value to its class. TrocarDocumento
 * replaces the held object and clears the position index, and both SetVersaoEsquema and
 * SetXMLDicionario go through it. The look-up of a field by group and position builds that index
 * lazily from every part's fields. Salvar runs the own rules, saves the note, then runs the
 * published rules, each through a short-lived controller.
 */
#include "nfemodel/nfe_data_sets.h"

#include "foundation/exceptions/exceptions.h"
#include "nfemodel/document/ds_pl005a.h"
#include "nfemodel/document/ds_pl005b.h"
#include "nfemodel/document/ds_pl005c.h"
#include "nfemodel/document/ds_pl005d.h"
#include "nfemodel/document/ds_pl005f.h"
#include "nfemodel/document/ds_pl006e.h"
#include "nfemodel/document/ds_pl006f.h"
#include "nfemodel/document/ds_pl006g.h"
#include "nfemodel/document/ds_pl006i.h"
#include "nfemodel/document/ds_pl006j.h"

namespace trevolan {

namespace {

// Each listed package has a case that returns at once, so only a value outside these enumerators
// reaches the throw below.
std::unique_ptr<TvlxNFeCustomDataSet> CriarDocumento(TVersaoEsquema versao) {
    switch (versao) {
        case TVersaoEsquema::pl_005a:
            return std::make_unique<TvlxDS_pl005a>();
        case TVersaoEsquema::pl_005b:
            return std::make_unique<TvlxDS_pl005b>();
        case TVersaoEsquema::pl_005c:
            return std::make_unique<TvlxDS_pl005c>();
        case TVersaoEsquema::pl_005d:
            return std::make_unique<TvlxDS_pl005d>();
        case TVersaoEsquema::pl_005f:
            return std::make_unique<TvlxDS_pl005f>();
        case TVersaoEsquema::pl_006e:
            return std::make_unique<TvlxDS_pl006e>();
        case TVersaoEsquema::pl_006f:
            return std::make_unique<TvlxDS_pl006f>();
        case TVersaoEsquema::pl_006g:
            return std::make_unique<TvlxDS_pl006g>();
        case TVersaoEsquema::pl_006i:
            return std::make_unique<TvlxDS_pl006i>();
        case TVersaoEsquema::pl_006j:
            return std::make_unique<TvlxDS_pl006j>();
    }
    // Raised for a schema value with no document class, so the caller still holds its previous
    // object, because TrocarDocumento has already reset it and the assignment never happens.
    throw EvlxNFeVersaoManualException(
        "A Versão de Esquema não está referenciada a nenhuma versão de Manual de Integração.");
}

}  // namespace

// The object in use before any assignment is a pl_006f one; it has no parts, so nothing
// written depends on it.
TvlxNFeDataSets::TvlxNFeDataSets() : fActiveDSVersao(std::make_unique<TvlxDS_pl006f>()) {}

TvlxNFeDataSets::~TvlxNFeDataSets() = default;

void TvlxNFeDataSets::SetLoteNFe(std::vector<std::string> value) {
    fActiveDSVersao->SetLoteNFe(std::move(value));
}

// The index is cleared first because it holds pointers to fields of the object about to be
// destroyed; leaving them would make a later Campo(group, position) return a field of a freed
// object.
void TvlxNFeDataSets::TrocarDocumento() {
    fCamposPorPosicao.Clear();
    // The old object is destroyed before the new one is built, so only one document object exists
    // at any time.
    fActiveDSVersao.reset();
    fActiveDSVersao = CriarDocumento(fVersaoEsquema);
}

void TvlxNFeDataSets::SetVersaoEsquema(TVersaoEsquema value) {
    // The version is stored before the swap because CriarDocumento reads fVersaoEsquema to pick
    // the class.
    fVersaoEsquema = value;
    TrocarDocumento();
}

void TvlxNFeDataSets::SetXMLDicionario(const std::string& value) {
    // The swap comes first so the dictionary is always loaded into an empty object of the current
    // package; parts, batch and records of the previous object are discarded.
    TrocarDocumento();
    fActiveDSVersao->SetXMLDicionario(value);
}

TXmlDataSet* TvlxNFeDataSets::Letra(char aLetra) const {
    // An empty dictionary means no parts exist yet, so the caller gets null instead of a failed
    // look-up.
    if (fActiveDSVersao->GetXMLDicionario().empty()) return nullptr;
    // The one-character name is a view over the parameter itself, which is valid only for this
    // call; FindDataSet takes it as a part name such as "H".
    return &fActiveDSVersao->FindDataSet(std::string_view(&aLetra, 1));
}

TXmlDataSet& TvlxNFeDataSets::FindDataSet(std::string_view aName) const {
    return fActiveDSVersao->FindDataSet(aName);
}

// Every field of a document object is created as an NF-e field.
TvlxNFeXMLField& TvlxNFeDataSets::Campo(std::string_view aNome) const {
    return static_cast<TvlxNFeXMLField&>(fActiveDSVersao->Campo(aNome));
}

// Both checks run before the index is touched: an empty group or a document with no parts raises
// EvlxNFeCheckParams.
TvlxNFeXMLField& TvlxNFeDataSets::Campo(std::string_view aGrupo, int aPosicao) const {
    if (aGrupo.empty())
        throw EvlxNFeCheckParams("O Grupo deve ser informado para encontrar o campo desejado.");
    if (ListDataSets().empty())
        throw EvlxNFeCheckParams(
            "Não existem DataSets carregados. Verifique se o XMLDicionário foi informado.");
    // The index is filled only from fields whose rec attribute is not empty; if no field has one,
    // it stays empty and the scan is repeated on every call.
    if (fCamposPorPosicao.Empty())
        for (const auto& part : ListDataSets())
            for (int index = 0; index < part->FieldCount(); ++index) {
                auto& field = static_cast<TvlxNFeXMLField&>(part->XmlField(index));
                if (!field.GetRec().empty()) fCamposPorPosicao.Add(field.GetRec(), field);
            }
    // A miss raises EvlxDataSetFieldNotFoundException with the group and the position as text,
    // e.g. "I" and "8".
    if (TvlxNFeXMLField* field = fCamposPorPosicao.Find(aGrupo, aPosicao)) return *field;
    throw EvlxDataSetFieldNotFoundException::CreateFmt(
        "Não foi encontrado campo configurado para o Grupo %s na posição %s",
        {aGrupo, std::to_string(aPosicao)});
}

void TvlxNFeDataSets::Incluir() { fActiveDSVersao->Incluir(); }

// When an own rule raises, the note is never saved; when a published rule raises, the note is
// already saved.
void TvlxNFeDataSets::Salvar() {
    if (fValidaRegrasNegocioKorva) AplicarRegras(TTipoRegraKind::rkKorva);
    fActiveDSVersao->Salvar();
    if (fValidaRegrasNegocio) AplicarRegras(TTipoRegraKind::rkSefaz);
}

void TvlxNFeDataSets::AplicarRegras(TTipoRegraKind aTipoRegra) {
    // A fresh controller per run; it borrows the document object through a raw pointer and does
    // not own it.
    TvlxControllerRulesNFe controller;
    controller.SetNFeDataSet(fActiveDSVersao.get());
    controller.SetExcecoesDeRegras(fExcecoesDeRegras);
    controller.SetVersaoEsquema(fVersaoEsquema);
    controller.AplicarRegras(aTipoRegra);
}

}  // namespace trevolan
