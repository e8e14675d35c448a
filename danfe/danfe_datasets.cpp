/*
 * Builds the six in-memory datasets that the DANFE readers fill and the report templates read. The
 * constructor first defines every field, then ties each detail to its master through the hidden
 * note or item key plus nNF or Item, and only then opens the datasets. A field is text of
 * kTextSize characters unless AddFields gets it as a blob with its own size. LimpaDataSets empties
 * all six.
 */
#include "danfe/danfe_datasets.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace trevolan {

namespace {

// The size of every text field, hidden keys included.
constexpr int kTextSize = 255;

// A field to be made a memo of the given size instead of 255-character text.
struct BlobField {
    std::string_view name;
    int size;
};

// Adds the text fields in order, with the blobs at their places.
void AddFields(Dataset& dataset, std::initializer_list<std::string_view> names,
               std::initializer_list<BlobField> blobs = {}) {
    for (const std::string_view name : names) {
        bool isBlob = false;
        for (const BlobField& blob : blobs) {
            if (blob.name == name) {
                dataset.AddField(std::string(name), FieldKind::Memo, blob.size);
                isBlob = true;
            }
        }
        if (!isBlob) dataset.AddField(std::string(name), FieldKind::String, kTextSize);
    }
}

// The key is plain 255-character text, made invisible on the field AddField returns; DefineCampos
// calls this after AddFields, so the key follows every visible field.
void AddHiddenKey(Dataset& dataset, std::string_view name) {
    dataset.AddField(std::string(name), FieldKind::String, kTextSize).SetVisible(false);
}

}  // namespace

// Fields come first because LinkDetails names them, and the datasets open only after both, so each
// opens with its final fields and links.
DanfeDatasets::DanfeDatasets() {
    DefineCampos();
    LinkDetails();
    for (Dataset* dataset : {&dados_, &itens_, &volumes_, &cobranca_, &lotes_, &veiculos_}) {
        dataset->Open();
    }
}

void DanfeDatasets::DefineCampos() {
    AddFields(dados_,
              {"CodBarra",
               "CodBarraDadosNFe",
               "NatOper",
               "Serie",
               "DtEmissao",
               "DtSaida",
               "nNF",
               "nTpNF",
               "tpEmis",
               "EmitNome",
               "EmitCNPJ",
               "EmitIE",
               "EmitIEST",
               "EmitLogradouro",
               "EmitEnd",
               "EmitNumero",
               "EmitBairro",
               "EmitMun",
               "EmitUF",
               "EmitCep",
               "EmitIM",
               "EmitFone",
               "LogotipoEmitente",
               "DestNome",
               "DestCNPJ",
               "DestIE",
               "DestLogradouro",
               "DestEnd",
               "DestNumero",
               "DestBairro",
               "DestMun",
               "DestUF",
               "DestCep",
               "DestFoneFax",
               "BaseCalcIcms",
               "ValorIcms",
               "BaseCalcIcmsSubs",
               "ValorIcmsSubs",
               "ValorTotProd",
               "ValorFrete",
               "ValorSeguro",
               "Desconto",
               "OutrasDesp",
               "ValorIPI",
               "ValorTotNota",
               "BaseCalcISSQN",
               "ValorTotServ",
               "ValorTotISSQN",
               "ValorTotCOFINS",
               "ValorTotPIS",
               "TraModFrete",
               "TraCNPJ",
               "TraNome",
               "TraIE",
               "TraEnd",
               "TraMun",
               "TraUF",
               "TraDescMod",
               "VeiCodigoANTT",
               "VeiPlaca",
               "VeiUF",
               "VolQuantidade",
               "VolEspecie",
               "VolMarca",
               "VolNumeracao",
               "VolPesoBruto",
               "VolPesoLiquido",
               "ContinuaObsContribuinte",
               "ObsContribuinte",
               "nProt",
               "dhRecbto",
               "FraseHomologacao",
               "FraseContingencia",
               "DestComplemento",
               "EmitComplemento",
               "EntCNPJ",
               "EntEnd",
               "EntNumero",
               "EntComplemento",
               "EntBairro",
               "EntMun",
               "EntUF",
               "dhContingencia",
               "hSaida",
               "indPag"},
              {{"ContinuaObsContribuinte", 8000}, {"ObsContribuinte", 8000}});
    // Dados carries only the note key, as it is the top master.
    AddHiddenKey(dados_, kChaveNotaField);

    AddFields(itens_,
              {"nNF",
               "QtdeItem",
               "Item",
               "ItemCodigo",
               "ItemEAN",
               "ItemNCM",
               "ItemDescricao",
               "ItemCST",
               "ItemORIG",
               "ItemCFOP",
               "ItemUnidade",
               "ItemQuantidade",
               "ItemVUnit",
               "ItemVTotal",
               "ItemBCalcIcms",
               "ItemVIcms",
               "ItemVIPI",
               "ItemAliqIcms",
               "ItemAliqIPI",
               "ItemObs",
               "ItemNLote",
               "ItemQLote",
               "ItemDFab",
               "ItemDVal",
               "ItemVPMC",
               "ItemClEnq",
               "ItemCNPJProd",
               "ItemCSelo",
               "ItemQCelo",
               "ItemCEnq",
               "ItemVPIS",
               "ItemBCalcPIS",
               "ItemAliqPIS",
               "ItemVCOFINS",
               "ItemBCalcCOFINS",
               "ItemAliqCOFINS",
               "ItemBCalcIcmsST",
               "ItemAliqIcmsST",
               "ItemVIcmsST",
               "ItemVDesc"},
              {{"ItemObs", 500}});
    // Items carry both keys: the note key as a detail of Dados and the item key as master of
    // batches and vehicles.
    AddHiddenKey(itens_, kChaveNotaField);
    AddHiddenKey(itens_, kChaveItemField);

    AddFields(cobranca_, {"nNF", "NumDuplicata", "DtVencimento", "ValorDuplicata"});
    AddHiddenKey(cobranca_, kChaveNotaField);

    // Batches and vehicles carry only the item key, since they hang under items, not under Dados.
    AddFields(lotes_, {"Item", "nLote", "qLote", "dFab", "dVal", "vPMC"});
    AddHiddenKey(lotes_, kChaveItemField);

    AddFields(veiculos_,
              {"Item",   "tpOp",   "chassi", "cCor",    "xCor", "pot",      "CM3",     "pesoL",
               "pesoB",  "nSerie", "tpComb", "nMotor",  "CMKG", "dist",     "RENAVAM", "anoMod",
               "anoFab", "tpPint", "tpVeic", "espVeic", "VIN",  "condVeic", "cMod",    "cilin"});
    AddHiddenKey(veiculos_, kChaveItemField);

    // Volumes use the names of kVolumeFields plus nNF, so their values copy one to one into Dados.
    AddFields(volumes_, {"nNF", "VolQuantidade", "VolEspecie", "VolMarca", "VolNumeracao",
                         "VolPesoBruto", "VolPesoLiquido"});
    AddHiddenKey(volumes_, kChaveNotaField);
}

// Each link pairs a detail field with the master field of the same name: the hidden key and the
// visible number. Volumes, items and bills follow Dados; batches and vehicles follow items, giving
// the chain note, item, batch or vehicle.
void DanfeDatasets::LinkDetails() {
    const std::string notaKey(kChaveNotaField);
    const std::string itemKey(kChaveItemField);
    const std::vector<LinkField> byNote = {{notaKey, notaKey}, {"nNF", "nNF"}};
    const std::vector<LinkField> byItem = {{itemKey, itemKey}, {"Item", "Item"}};
    volumes_.SetMasterLink(dados_, byNote);
    itens_.SetMasterLink(dados_, byNote);
    cobranca_.SetMasterLink(dados_, byNote);
    lotes_.SetMasterLink(itens_, byItem);
    veiculos_.SetMasterLink(itens_, byItem);
}

// The same six datasets the constructor opens, emptied in a different order.
void DanfeDatasets::LimpaDataSets() {
    for (Dataset* dataset : {&dados_, &cobranca_, &veiculos_, &itens_, &lotes_, &volumes_}) {
        dataset->Empty();
    }
}

}  // namespace trevolan
