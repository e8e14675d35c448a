/*
 * Builds in-memory datasets for a report's five pipelines. There is one header row per invoice,
 * item and bill rows tied to it by nNF, and batch and vehicle rows tied to an item by Item. The
 * field lists are function-local statics, built on first use and shared by reference.
 * MakeDanfeShapeData adds the fields and opens each dataset, sets the master links, and appends
 * rows in this order: a header, its bills, then each item followed by its batches and a vehicle
 * row. It ends with the header cursor back on the first invoice. Bind then hands the five datasets
 * to a Report under fixed pipeline names.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/dataset.h"
#include "report/report.h"

// Datasets shaped like the DANFE's: the five that the report binds, with their fields and
// master/detail links, filled with invoices of a chosen number of items. Shared by the engine's
// tests and its benchmark.
namespace trevolan::report::testing {

// The vector is built once on first call and returned by reference, so every caller shares it; its
// nNF field is the key that items and bills link on.
inline const std::vector<std::string>& DanfeHeaderFields() {
    static const std::vector<std::string> fields{"CodBarra",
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
                                                 "indPag"};
    return fields;
}

// nNF here matches the header's key, and Item is the key that the batch and vehicle datasets link
// on.
inline const std::vector<std::string>& DanfeItemFields() {
    static const std::vector<std::string> fields{"nNF",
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
                                                 "ItemVDesc"};
    return fields;
}

// Item is the link to the items dataset; of the other fields, only chassi is ever filled by
// MakeDanfeShapeData.
inline const std::vector<std::string>& DanfeVehicleFields() {
    static const std::vector<std::string> fields{
        "Item",   "tpOp",   "chassi", "cCor",    "xCor", "pot",      "CM3",     "pesoL",
        "pesoB",  "nSerie", "tpComb", "nMotor",  "CMKG", "dist",     "RENAVAM", "anoMod",
        "anoFab", "tpPint", "tpVeic", "espVeic", "VIN",  "condVeic", "cMod",    "cilin"};
    return fields;
}

// Owns the five datasets through unique_ptr, so it can only be moved. MakeDanfeShapeData fills all
// five pointers; a default-built instance has null pointers, which Bind would dereference.
struct DanfeShapeData {
    std::unique_ptr<Dataset> dados;
    std::unique_ptr<Dataset> itens;
    std::unique_ptr<Dataset> cobranca;
    std::unique_ptr<Dataset> lotes;
    std::unique_ptr<Dataset> veiculos;

    // Although the method is const, unique_ptr does not pass constness on to its target, so the
    // datasets reach BindPipeline as non-const references while the struct keeps ownership.
    void Bind(Report& report) const {
        report.BindPipeline("Dados", *dados);
        report.BindPipeline("DadosItens", *itens);
        report.BindPipeline("DadosCobranca", *cobranca);
        report.BindPipeline("DadosLotesMedicamento", *lotes);
        report.BindPipeline("DadosVeiculosNovos", *veiculos);
        // Dados is made the main pipeline only after all five names are bound; the detail
        // pipelines follow it through the master links set in MakeDanfeShapeData.
        report.SetMainPipeline("Dados");
    }
};

// Each field becomes a String of size 255 unless its name is in blobs, in which case it becomes a
// Memo of size 8000. For example, ObsContribuinte in Dados is a Memo, while NatOper is a String.
inline std::unique_ptr<Dataset> OpenDataset(const std::string& name,
                                            const std::vector<std::string>& fields,
                                            const std::vector<std::string>& blobs = {}) {
    auto dataset = std::make_unique<Dataset>(name);
    for (const std::string& field : fields) {
        bool blob = false;
        // This is a linear scan that stays true once a match is found; this inner name hides the
        // dataset name, which has already been passed to the constructor.
        for (const std::string& name : blobs) {
            blob = blob || name == field;
        }
        dataset->AddField(field, blob ? FieldKind::Memo : FieldKind::String, blob ? 8000 : 255);
    }
    // All fields are added before Open, and the dataset is returned already open, so callers can
    // Append rows at once.
    dataset->Open();
    return dataset;
}

// A shorthand so that the long runs of field assignments below read one per line.
inline void Set(Dataset& dataset, const char* field, const std::string& value) {
    dataset.SetFieldValue(field, value);
}

// One invoice per entry of itemCounts, with that many items; the first invoice also gets
// billCount bills. Long descriptions, notes, medicine batches and one new vehicle are spread
// over the items.
inline DanfeShapeData MakeDanfeShapeData(const std::vector<int>& itemCounts, int billCount) {
    DanfeShapeData data;
    data.dados =
        OpenDataset("Dados", DanfeHeaderFields(), {"ContinuaObsContribuinte", "ObsContribuinte"});
    data.itens = OpenDataset("DadosItens", DanfeItemFields(), {"ItemObs"});
    data.cobranca =
        OpenDataset("DadosCobranca", {"nNF", "NumDuplicata", "DtVencimento", "ValorDuplicata"});
    data.lotes =
        OpenDataset("DadosLotesMedicamento", {"Item", "nLote", "qLote", "dFab", "dVal", "vPMC"});
    data.veiculos = OpenDataset("DadosVeiculosNovos", DanfeVehicleFields());
    // Items and bills hang off the header's nNF; batches and vehicles hang off the item's Item,
    // making a two-level master/detail chain.
    data.itens->SetMasterLink(*data.dados, "nNF", "nNF");
    data.cobranca->SetMasterLink(*data.dados, "nNF", "nNF");
    data.lotes->SetMasterLink(*data.itens, "Item", "Item");
    data.veiculos->SetMasterLink(*data.itens, "Item", "Item");

    for (std::size_t invoice = 0; invoice < itemCounts.size(); ++invoice) {
        // The number is 1000 plus the invoice index, left-padded with zeros to nine digits:
        // invoice 0 gives "000001000", and invoice 1 gives "000001001".
        std::string number = std::to_string(1000 + invoice);
        number = std::string(9 - number.size(), '0') + number;
        Dataset& dados = *data.dados;
        dados.Append();
        // The invoice number appears twice in the bar code, so each invoice gets its own bar code
        // text.
        Set(dados, "CodBarra", "3524011234567800019555001" + number + "1" + number);
        Set(dados, "NatOper", "VENDA DE MERCADORIA ADQUIRIDA DE TERCEIROS");
        Set(dados, "Serie", "1");
        Set(dados, "DtEmissao", "02/01/2024");
        Set(dados, "DtSaida", "03/01/2024");
        Set(dados, "hSaida", "10:30:00");
        Set(dados, "nNF", number);
        Set(dados, "nTpNF", "1");
        Set(dados, "tpEmis", "1");
        Set(dados, "EmitNome", "DISTRIBUIDORA DE PRODUTOS EXEMPLO LTDA");
        Set(dados, "EmitCNPJ", "12345678000195");
        Set(dados, "EmitIE", "111222333444");
        Set(dados, "EmitEnd", "AVENIDA PAULISTA, 1000");
        Set(dados, "EmitComplemento", "CONJUNTO 101");
        Set(dados, "EmitBairro", "BELA VISTA");
        Set(dados, "EmitMun", "SAO PAULO");
        Set(dados, "EmitUF", "SP");
        Set(dados, "EmitCep", "01310100");
        Set(dados, "EmitFone", "1133334444");
        Set(dados, "EmitIM", "12345");
        Set(dados, "DestNome", "COMERCIO DE TESTES E AMOSTRAS S.A.");
        Set(dados, "DestCNPJ", "98765432000198");
        Set(dados, "DestIE", "ISENTO");
        Set(dados, "DestEnd", "RUA DAS FLORES, 25");
        Set(dados, "DestComplemento", "FUNDOS");
        Set(dados, "DestBairro", "CENTRO");
        Set(dados, "DestMun", "CAMPINAS");
        Set(dados, "DestUF", "SP");
        Set(dados, "DestCep", "13010000");
        Set(dados, "DestFoneFax", "1932325555");
        // All twelve of these totals get the text "0,00"; amounts are stored as text with a
        // decimal comma, not as numbers.
        for (const char* field : {"BaseCalcIcms", "ValorIcms", "BaseCalcIcmsSubs", "ValorIcmsSubs",
                                  "ValorFrete", "ValorSeguro", "Desconto", "OutrasDesp", "ValorIPI",
                                  "BaseCalcISSQN", "ValorTotServ", "ValorTotISSQN"}) {
            Set(dados, field, "0,00");
        }
        Set(dados, "ValorTotProd", "1.234,56");
        Set(dados, "ValorTotNota", "1.234,56");
        Set(dados, "TraModFrete", "0");
        Set(dados, "TraDescMod", "0 - EMITENTE");
        Set(dados, "TraNome", "TRANSPORTES RAPIDOS LTDA");
        Set(dados, "TraCNPJ", "11222333000181");
        Set(dados, "TraEnd", "RODOVIA DOS BANDEIRANTES KM 20");
        Set(dados, "TraMun", "JUNDIAI");
        Set(dados, "TraUF", "SP");
        Set(dados, "VolQuantidade", "3");
        Set(dados, "VolEspecie", "CAIXA");
        Set(dados, "VolPesoBruto", "12,500");
        Set(dados, "VolPesoLiquido", "11,000");
        // The \r\n inside the note gives the memo an explicit two-character line break.
        Set(dados, "ObsContribuinte",
            "Documento emitido por ME ou EPP optante pelo Simples Nacional. Pedido 4512.\r\n"
            "Entrega no horario comercial.");
        Set(dados, "nProt", "135240000012345");
        Set(dados, "dhRecbto", "02/01/2024 10:00:00");
        Set(dados, "FraseContingencia",
            "DANFE em Contingência - impresso em decorrência de problemas técnicos");
        // The header is posted before its bills and items, which are then appended while it is the
        // current master record.
        dados.Post();

        // The invoice == 0 test sits in the loop condition, so only the first invoice gets bills;
        // with billCount 0 it gets none.
        for (int bill = 1; invoice == 0 && bill <= billCount; ++bill) {
            data.cobranca->Append();
            Set(*data.cobranca, "nNF", number);
            // substr(6) keeps the number's last three digits: "000001000" with bill 2 gives
            // "000/2".
            Set(*data.cobranca, "NumDuplicata", number.substr(6) + "/" + std::to_string(bill));
            // bill % 9 + 1 stays between 1 and 9, so the "0" prefix always makes a two-digit day:
            // bill 1 gives day 02, and bill 9 wraps round to day 01.
            Set(*data.cobranca, "DtVencimento", "0" + std::to_string(bill % 9 + 1) + "/02/2024");
            // The bill value grows with its index: bill 3 gives "300,00".
            Set(*data.cobranca, "ValorDuplicata", std::to_string(100 * bill) + ",00");
            data.cobranca->Post();
        }

        // Item numbers restart at 1 for every invoice.
        for (int item = 1; item <= itemCounts[invoice]; ++item) {
            std::string itemNumber = std::to_string(item);
            Dataset& itens = *data.itens;
            itens.Append();
            Set(itens, "Item", itemNumber);
            Set(itens, "ItemCodigo", "PRD-" + std::to_string(1000 + item));
            Set(itens, "ItemNCM", "84713012");
            std::string description = "PRODUTO DE TESTE NUMERO " + itemNumber;
            // Items 3, 10, 17 and so on (index % 7 == 3) get a description long enough to wrap
            // onto several lines.
            if (item % 7 == 3) {
                description +=
                    " COM UMA DESCRICAO BEM MAIS LONGA QUE OCUPA VARIAS LINHAS NA "
                    "COLUNA DE DESCRICAO DO DANFE E FAZ A LINHA CRESCER";
            }
            Set(itens, "ItemDescricao", description);
            // Items 5, 10, 15 and so on get an ItemObs memo; the others leave it unset.
            if (item % 5 == 0) {
                Set(itens, "ItemObs", "Informacao adicional do produto " + itemNumber);
            }
            Set(itens, "ItemORIG", "0");
            Set(itens, "ItemCST", "00");
            Set(itens, "ItemCFOP", "5102");
            Set(itens, "ItemUnidade", "UN");
            Set(itens, "ItemQuantidade", "2,0000");
            Set(itens, "ItemVUnit", "10,5000");
            Set(itens, "ItemVTotal", "21,00");
            Set(itens, "ItemBCalcIcms", "21,00");
            Set(itens, "ItemVIcms", "3,78");
            Set(itens, "ItemVIPI", "0,00");
            Set(itens, "ItemAliqIcms", "18,00");
            Set(itens, "ItemAliqIPI", "0,00");
            itens.Post();
            // Items 4, 14, 24 and so on get two batch rows each, appended after the item is
            // posted: item 4 gets lots "L4-1" and "L4-2".
            if (item % 10 == 4) {
                for (int batch = 1; batch <= 2; ++batch) {
                    data.lotes->Append();
                    Set(*data.lotes, "nLote", "L" + itemNumber + "-" + std::to_string(batch));
                    Set(*data.lotes, "qLote", "1,000");
                    Set(*data.lotes, "dFab", "01/01/2024");
                    Set(*data.lotes, "dVal", "01/01/2026");
                    Set(*data.lotes, "vPMC", "12,00");
                    data.lotes->Post();
                }
            }
            // Every item gets one vehicle row, but only item 2's row has a chassi; all other
            // vehicle fields stay empty.
            data.veiculos->Append();
            if (item == 2) {
                Set(*data.veiculos, "chassi", "9BWZZZ377VT004251");
            }
            data.veiculos->Post();
        }
    }
    // Appending leaves the header cursor on the last invoice, so First moves it back to the first
    // invoice before the data is handed out.
    data.dados->First();
    return data;
}

}  // namespace trevolan::report::testing
