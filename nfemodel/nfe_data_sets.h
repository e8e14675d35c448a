#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/nfe/nfe_versions.h"
#include "nfemodel/dictionary/nfe_xml_field.h"
#include "nfemodel/dictionary/rec_position_index.h"
#include "nfemodel/document/nfe_custom_data_set.h"
#include "nfemodel/rules/controller_rules_nfe.h"

namespace trevolan {

// The one object through which converters and library users fill NF-e documents field by
// field and turn each into NF-e XML, whatever the schema package: it holds one document
// object of the package's class, forwards the editing to it, finds fields by name or by their
// position in a record of the public TXT layout, and runs the business rules around the save.
//
// Calling order per note: Incluir; values, items (IncluirItem … SalvarItem), repeatable
// records (IncluirPart … SalvarPart, IncluirCobranca … SalvarCobranca); then Salvar or
// Cancelar. LoteNFe then holds one infNFe text per saved note.
//
// Assigning VersaoEsquema or XMLDicionario discards the document object with everything it
// holds, its batch included, and starts from an empty object of the package's class.
class TvlxNFeDataSets {
public:
    TvlxNFeDataSets();
    virtual ~TvlxNFeDataSets();
    TvlxNFeDataSets(const TvlxNFeDataSets&) = delete;
    TvlxNFeDataSets& operator=(const TvlxNFeDataSets&) = delete;

    const std::vector<std::string>& GetLoteNFe() const { return fActiveDSVersao->GetLoteNFe(); }
    void SetLoteNFe(std::vector<std::string> value);
    // Reads pl_005a until assigned, so a facade given only a dictionary writes as pl_005a.
    TVersaoEsquema GetVersaoEsquema() const { return fVersaoEsquema; }
    void SetVersaoEsquema(TVersaoEsquema value);
    const std::string& GetXMLDicionario() const { return fActiveDSVersao->GetXMLDicionario(); }
    // A fresh document object of the current package, which then loads the dictionary.
    void SetXMLDicionario(const std::string& value);
    DatasetState State() const { return fActiveDSVersao->State(); }
    DatasetState StateItem() const { return fActiveDSVersao->StateItem(); }
    const TvlxXMLDataSet::PartList& ListDataSets() const {
        return fActiveDSVersao->GetListDataSets();
    }

    // Run the published rules of the package after the note is saved; off at creation.
    bool GetValidaRegrasNegocio() const { return fValidaRegrasNegocio; }
    void SetValidaRegrasNegocio(bool value) { fValidaRegrasNegocio = value; }
    // Run the own rules, which fill defaults, before the note is saved; off at creation.
    bool GetValidaRegrasNegocioKorva() const { return fValidaRegrasNegocioKorva; }
    void SetValidaRegrasNegocioKorva(bool value) { fValidaRegrasNegocioKorva = value; }
    // Rule names to skip; a name skips every rule whose name it contains ("GB25.1" also
    // skips GB25).
    const std::string& GetExcecoesDeRegras() const { return fExcecoesDeRegras; }
    void SetExcecoesDeRegras(std::string value) { fExcecoesDeRegras = std::move(value); }

    // The one-letter parts: null before a dictionary is loaded; a letter the dictionary lacks
    // fails as FindDataSet does.
    TXmlDataSet* A() const { return Letra('A'); }
    TXmlDataSet* B() const { return Letra('B'); }
    TXmlDataSet* C() const { return Letra('C'); }
    TXmlDataSet* D() const { return Letra('D'); }
    TXmlDataSet* E() const { return Letra('E'); }
    TXmlDataSet* F() const { return Letra('F'); }
    TXmlDataSet* G() const { return Letra('G'); }
    TXmlDataSet* H() const { return Letra('H'); }
    TXmlDataSet* I() const { return Letra('I'); }
    TXmlDataSet* J() const { return Letra('J'); }
    TXmlDataSet* K() const { return Letra('K'); }
    TXmlDataSet* L() const { return Letra('L'); }
    TXmlDataSet* M() const { return Letra('M'); }
    TXmlDataSet* N() const { return Letra('N'); }
    TXmlDataSet* O() const { return Letra('O'); }
    TXmlDataSet* P() const { return Letra('P'); }
    TXmlDataSet* Q() const { return Letra('Q'); }
    TXmlDataSet* R() const { return Letra('R'); }
    TXmlDataSet* S() const { return Letra('S'); }
    TXmlDataSet* T() const { return Letra('T'); }
    TXmlDataSet* U() const { return Letra('U'); }
    TXmlDataSet* V() const { return Letra('V'); }
    TXmlDataSet* W() const { return Letra('W'); }
    TXmlDataSet* X() const { return Letra('X'); }
    TXmlDataSet* Y() const { return Letra('Y'); }
    TXmlDataSet* Z() const { return Letra('Z'); }

    TXmlDataSet& FindDataSet(std::string_view aName) const;
    TvlxNFeXMLField& Campo(std::string_view aNome) const;
    // The field whose rec attribute lists "aGrupo=aPosicao" among its ","-separated items
    // (case ignored, items not trimmed); the first in part order, then field order, wins.
    TvlxNFeXMLField& Campo(std::string_view aGrupo, int aPosicao) const;

    virtual void Incluir();
    void IncluirItem() { fActiveDSVersao->IncluirItem(); }
    void SalvarItem() { fActiveDSVersao->SalvarItem(); }
    void IncluirCobranca() { fActiveDSVersao->IncluirCobranca(); }
    void SalvarCobranca() { fActiveDSVersao->SalvarCobranca(); }
    void IncluirPart(std::string_view aPartXml) { fActiveDSVersao->IncluirPart(aPartXml); }
    void SalvarPart(std::string_view aPartXml) { fActiveDSVersao->SalvarPart(aPartXml); }
    // The own rules (when on), the save, then the published rules (when on). A published rule
    // that fails raises after the note is already in LoteNFe: a caller that rejects the note
    // drops the batch's last line.
    virtual void Salvar();
    void Cancelar() { fActiveDSVersao->Cancelar(); }

private:
    TXmlDataSet* Letra(char aLetra) const;
    void AplicarRegras(TTipoRegraKind aTipoRegra);
    void TrocarDocumento();

    std::unique_ptr<TvlxNFeCustomDataSet> fActiveDSVersao;
    TVersaoEsquema fVersaoEsquema = TVersaoEsquema::pl_005a;
    bool fValidaRegrasNegocio = false;
    std::string fExcecoesDeRegras;
    bool fValidaRegrasNegocioKorva = false;
    // The fields by their record positions: built on the first look-up of a loaded
    // dictionary, dropped with the document object.
    mutable RecPositionIndex fCamposPorPosicao;
};

}  // namespace trevolan
