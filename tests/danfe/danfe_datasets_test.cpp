/*
 * Pins the shape of the DANFE datasets that the report templates bind to: dataset names, visible
 * fields in order, field kinds and sizes, truncation and lookup by name, and the master-detail
 * links between notes, items and their details. GoldenDatasets holds the expected names and
 * fields. ByName finds the matching dataset among DanfeDatasets' six accessors, so each check
 * walks the same table.
 */
#include "danfe/danfe_datasets.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/text.h"

namespace trevolan {
namespace {

// One dataset's expected name and its visible field names, in template order.
struct Golden {
    std::string dataset;
    std::vector<std::string> fields;
};

// The contract with the report templates: dataset names and visible fields in order.
const std::vector<Golden>& GoldenDatasets() {
    // Built once on first call; its order of entries must match expectedCounts in the first test.
    static const std::vector<Golden> golden = {
        {"Dados",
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
          "indPag"}},
        {"DadosItens",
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
          "ItemVDesc"}},
        {"DadosCobranca", {"nNF", "NumDuplicata", "DtVencimento", "ValorDuplicata"}},
        {"DadosLotesMedicamento", {"Item", "nLote", "qLote", "dFab", "dVal", "vPMC"}},
        {"DadosVeiculosNovos",
         {"Item",   "tpOp",   "chassi", "cCor",    "xCor", "pot",      "CM3",     "pesoL",
          "pesoB",  "nSerie", "tpComb", "nMotor",  "CMKG", "dist",     "RENAVAM", "anoMod",
          "anoFab", "tpPint", "tpVeic", "espVeic", "VIN",  "condVeic", "cMod",    "cilin"}},
        {"vol",
         {"nNF", "VolQuantidade", "VolEspecie", "VolMarca", "VolNumeracao", "VolPesoBruto",
          "VolPesoLiquido"}},
    };
    return golden;
}

Dataset& ByName(DanfeDatasets& datasets, const std::string& name) {
    // Compares Name() against the six accessors. An unknown name throws, and gtest reports that as
    // a failure of the calling test.
    for (Dataset* dataset :
         {&datasets.Dados(), &datasets.DadosItens(), &datasets.Volumes(), &datasets.DadosCobranca(),
          &datasets.DadosLotesMedicamento(), &datasets.DadosVeiculosNovos()}) {
        if (dataset->Name() == name) return *dataset;
    }
    throw std::runtime_error("no dataset " + name);
}

TEST(DanfeDatasetsTest, NamesAndVisibleFieldsAreTheTemplateContract) {
    DanfeDatasets datasets;
    // Counts per golden entry, in its order: Dados 85, DadosItens 40, DadosCobranca 4,
    // DadosLotesMedicamento 6, DadosVeiculosNovos 24, vol 7. A field added to a list without its
    // count failing here would go unnoticed.
    const std::vector<std::size_t> expectedCounts = {85, 40, 4, 6, 24, 7};
    for (std::size_t i = 0; i < GoldenDatasets().size(); ++i) {
        const Golden& golden = GoldenDatasets()[i];
        Dataset& dataset = ByName(datasets, golden.dataset);
        std::vector<std::string> names;
        for (const Field* field : dataset.VisibleFields()) names.push_back(field->Name());
        EXPECT_EQ(names, golden.fields) << golden.dataset;
        EXPECT_EQ(names.size(), expectedCounts[i]) << golden.dataset;
        // The visible fields come first, so a field's position is its place in the list.
        for (std::size_t position = 0; position < names.size(); ++position) {
            // Fields(i) indexes every field, not only the visible ones, so a visible field placed
            // after a hidden one fails this comparison.
            EXPECT_EQ(dataset.Fields(static_cast<int>(position)).Name(), names[position]);
        }
    }
}

TEST(DanfeDatasetsTest, FieldsAreText255ExceptTheThreeBlobs) {
    DanfeDatasets datasets;
    for (const Golden& golden : GoldenDatasets()) {
        for (const Field* field : ByName(datasets, golden.dataset).VisibleFields()) {
            // Every visible field defaults to a 255-character string. Only ObsContribuinte and
            // ContinuaObsContribuinte (8000) and ItemObs (500) are memos.
            int size = 255;
            FieldKind kind = FieldKind::String;
            if (field->Name() == "ObsContribuinte" || field->Name() == "ContinuaObsContribuinte") {
                kind = FieldKind::Memo;
                size = 8000;
            } else if (field->Name() == "ItemObs") {
                kind = FieldKind::Memo;
                size = 500;
            }
            EXPECT_EQ(field->Kind(), kind) << field->Name();
            EXPECT_EQ(field->Size(), size) << field->Name();
        }
    }
}

TEST(DanfeDatasetsTest, TextFieldsKeep255CharactersAndBlobsTheWholeText) {
    DanfeDatasets datasets;
    Dataset& dados = datasets.Dados();
    std::string accented;
    // 300 two-byte UTF-8 characters make 600 bytes, so a limit in bytes and a limit in characters
    // give different results.
    for (int i = 0; i < 300; ++i) accented += "ç";
    dados.Append();
    dados.SetFieldValue("NatOper", accented);
    dados.SetFieldValue("ObsContribuinte", accented);
    dados.Post();
    const std::string& stored = dados.FieldValue("NatOper");
    // The cut is counted in code points: 255 characters, 510 bytes. It falls between characters,
    // so the text stays valid UTF-8.
    EXPECT_EQ(CodePointCount(stored), 255u);
    EXPECT_TRUE(IsValidUtf8(stored));
    // The memo keeps all 300 characters.
    EXPECT_EQ(dados.FieldValue("ObsContribuinte"), accented);
    // Lookup ignores letter case, as the templates rely on.
    EXPECT_EQ(dados.FieldValue("natoper"), stored);
}

TEST(DanfeDatasetsTest, DetailsHangUnderTheirOwnNoteAndItem) {
    DanfeDatasets datasets;
    Dataset& dados = datasets.Dados();
    Dataset& itens = datasets.DadosItens();
    Dataset& lotes = datasets.DadosLotesMedicamento();
    // Key fields: one ties an item to its note, the other ties a batch to its item.
    const std::string notaKey(kChaveNotaField);
    const std::string itemKey(kChaveItemField);

    // Two notes with the same number, each with an item numbered 1 and one batch.
    for (const std::string note : {"1", "2"}) {
        // Both notes carry the same nNF, so only the key keeps their items apart.
        dados.Append();
        dados.SetFieldValue(notaKey, note);
        dados.SetFieldValue("nNF", "000000123");
        dados.Post();
        itens.Append();
        itens.SetFieldValue(itemKey, note + ".1");
        itens.SetFieldValue("Item", "1");
        // The batch is appended while its item is not posted yet.
        lotes.Append();
        lotes.SetFieldValue("nLote", "LOTE-" + note);
        lotes.Post();
        itens.Post();
    }

    dados.First();
    // Positioned on the first note, the items show one of the two records appended, so the detail
    // is filtered by its master.
    ASSERT_EQ(itens.RecordCount(), 1);
    // nNF was never set on the item, so this value comes over from its note.
    EXPECT_EQ(itens.FieldValue("nNF"), "000000123");
    itens.First();
    ASSERT_EQ(lotes.RecordCount(), 1);
    EXPECT_EQ(lotes.FieldValue("nLote"), "LOTE-1");
    // The batch's Item comes from its item, although the item was still unposted when the batch
    // was appended.
    EXPECT_EQ(lotes.FieldValue("Item"), "1");
    // On the second note, the item and the batch under it are that note's own.
    dados.Next();
    itens.First();
    ASSERT_EQ(lotes.RecordCount(), 1);
    EXPECT_EQ(lotes.FieldValue("nLote"), "LOTE-2");

    // LimpaDataSets empties every dataset but leaves the master links in place, as the checks
    // after it show.
    datasets.LimpaDataSets();
    for (const Golden& golden : GoldenDatasets()) {
        EXPECT_EQ(ByName(datasets, golden.dataset).RecordCount(), 0) << golden.dataset;
    }
    EXPECT_EQ(lotes.Master(), &itens);
    EXPECT_EQ(datasets.Volumes().Master(), &dados);
    EXPECT_EQ(datasets.DadosCobranca().Master(), &dados);
    EXPECT_EQ(datasets.DadosVeiculosNovos().Master(), &itens);
}

}  // namespace
}  // namespace trevolan
