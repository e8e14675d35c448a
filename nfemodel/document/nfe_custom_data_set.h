#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "nfemodel/dictionary/vlx_xml_data_set.h"

namespace trevolan {

// The document object: the dictionary object specialised for one NF-e. It knows which parts
// form the note's header and which form one item, keeps the state of the note and of the item
// being filled, computes the access key when the note is saved and writes the note as the text
// of one infNFe element, which it appends to its batch (LoteNFe).
//
// Calling order per note: Incluir; header values; per item IncluirItem, the item's values
// (IncluirPart for its repeatable parts), SalvarItem; repeatable header records with
// IncluirPart/SalvarPart and duplicates with IncluirCobranca/SalvarCobranca; then Salvar or
// Cancelar. The batch and the record counters survive Cancelar and Incluir.
//
// A batch line is the infNFe element alone: no declaration, no NFe element, no namespace. A
// value holding line breaks (infCpl) keeps them, so a line may span several text lines.
//
// The group writers are virtual: each schema package replaces the ones in which it differs.
class TvlxNFeCustomDataSet : public TvlxXMLDataSet {
public:
    TvlxNFeCustomDataSet();

    const std::vector<std::string>& GetLoteNFe() const { return fLoteNFe; }
    void SetLoteNFe(std::vector<std::string> value) { fLoteNFe = std::move(value); }
    DatasetState State() const { return fState; }
    DatasetState StateItem() const { return fStateItem; }

    // Starts a note: empties every part and appends one record to every header part.
    void Incluir() override;
    // Starts an item; EvlxNFeDataSetException "Item não salvo" while one is open.
    void IncluirItem();
    // Posts the pending item parts that hold data or have a mandatory field (their checks run)
    // and drops the others, so an untouched optional group writes nothing.
    void SalvarItem();
    void IncluirCobranca() { IncluirPart("DUP"); }
    void SalvarCobranca() { SalvarPart("DUP"); }
    // Posts the item and every header part (their checks run), writes the note and adds it to
    // the batch.
    void Salvar();
    // Abandons the note without checking anything.
    void Cancelar();
    // EvlxNfeDataSetConfigException "Arquivo Estrutura do XML não configurado." without
    // dictionary.
    void ChecarDicionario() const;

    const std::vector<TXmlDataSet*>& PartsNFe() const { return fPartsNFe; }
    const std::vector<TXmlDataSet*>& PartsNFeItem() const { return fPartsNFeItem; }

protected:
    std::unique_ptr<TXmlField> CriarCampo(std::string aNome, int aTamanho) override;
    void LerAtributosCampo(TXmlField& aField, const XmlNode& aElement) override;
    void CriarDataSets() override;

    // Header groups.
    virtual std::string GerarInfNFe();
    virtual std::string GerarIde();
    virtual std::string GerarEmit();
    virtual std::string GerarDest();
    // Item groups.
    virtual std::string GerarDet();
    virtual std::string GerarComb();
    virtual std::string GerarICMS();
    virtual std::string GerarIPI();
    virtual std::string GerarPIS();
    virtual std::string GerarCOFINS();
    virtual std::string GerarProd();
    // Header groups again.
    virtual std::string GerarTransp();
    virtual std::string GerarInfAdic();
    virtual std::string GerarNFRef();
    virtual std::string GerarICMSComb(TXmlDataSet& aComb);

    // The access key steps around composing the key: PrepararChave moves B to its record and
    // opens A; GravarChave stores "NFe" + key in Id_A03, pads cNF_B03 to its size, stores the
    // check digit in cDV_B23, posts both parts and gives the infNFe start tag.
    void PrepararChave();
    std::string GravarChave(const std::string& aChave, std::size_t aTamanhoCNF);
    // Finds the parts the note is written from in the parts just loaded; a missing one fails
    // with "Parte %s não encontrada." and the load is undone. A package that writes more parts
    // looks them up here too.
    virtual void LocalizarPartes();
    // CNPJ, CPF and xNome of the recipient. An empty CNPJ (a foreign recipient) is written as
    // an empty element, but not beside a CPF that writes.
    std::string GerarIdentificacaoDest(TXmlDataSet& aDest) const;
    // The whole note, infNFe start tag to end tag.
    std::string GerarXmlNFe();
    // PIS or COFINS by CST; the extended table adds 49 to 75 and 98 to the "other" group.
    std::string GerarGrupoPIS(bool aTabelaEstendida);
    std::string GerarGrupoCOFINS(bool aTabelaEstendida);
    // Wraps text in <tag>…</tag> when it is not empty.
    static std::string Envolver(std::string_view aTag, const std::string& aText);
    // Where ISSQN goes inside imposto.
    enum class PosicaoISSQN { AposCOFINSST, AposII };
    // Every item as det.
    std::string GerarItens(PosicaoISSQN aPosicaoISSQN);
    // IPI by CST: the head with the taxed template (00, 49, 50, 99) or IPINT.
    std::string GerarGrupoIPI(std::string_view aTributado);
    // The product's vehicle, medicines and weapons.
    std::string GerarProdutosEspecificos();
    // transp from its start tag through the trailers.
    std::string GerarTranspVeiculos();

    // Groups that every layout writes the same way: the import declarations with their
    // additions, the volumes with their seals, and observations such as obsCont (an element
    // with an attribute field and a text field, one per record of the part).
    std::string GerarDI();
    std::string GerarVolumes();
    std::string GerarObservacoes(std::string_view aParte, std::string_view aTag,
                                 std::string_view aCampo, std::string_view aTexto);

    // The one-letter parts, set when the dictionary loads.
    TXmlDataSet& Parte(char aLetra) const;
    std::vector<TXmlDataSet*>& PartsNFeMutable() { return fPartsNFe; }

private:
    // The templates of one contribution (PIS or COFINS) by kind of code.
    struct ContributionTemplates {
        char part;
        std::string_view codeField;
        std::string_view element;
        std::string_view rate;
        std::string_view quantity;
        std::string_view notTaxed;
        std::string_view other;
    };
    std::string GerarContribuicao(const ContributionTemplates& aGrupo, bool aTabelaEstendida);
    std::string GerarTotal();
    std::string GerarCobr();

    std::array<TXmlDataSet*, 26> fLetras{};
    std::vector<TXmlDataSet*> fPartsNFeItem;
    std::vector<std::string> fLoteNFe;
    DatasetState fStateItem = DatasetState::Inactive;
    DatasetState fState = DatasetState::Inactive;
    std::vector<TXmlDataSet*> fPartsNFe;
};

}  // namespace trevolan
