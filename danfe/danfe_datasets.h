#pragma once

#include <string_view>

#include "platform/dataset.h"

namespace trevolan {

// Hidden keys that tie every detail record to its own note and item. The report templates bind
// only the visible fields; nNF and Item alone would mix up two notes (or two series) with the
// same number, and the items numbered 1 of two notes in one input.
inline constexpr std::string_view kChaveNotaField = "_ChaveNota";
inline constexpr std::string_view kChaveItemField = "_ChaveItem";

// The six datasets of the DANFE, with the dataset and field names that the report templates bind
// (the templates find a pipeline by its dataset's name and each value by its field name):
//   "Dados"                  one record per note
//   "DadosItens"             its items, under "Dados"
//   "vol"                    its volumes, under "Dados"
//   "DadosCobranca"          its bills, under "Dados"
//   "DadosLotesMedicamento"  an item's medicine batches, under "DadosItens"
//   "DadosVeiculosNovos"     an item's new-vehicle data, under "DadosItens"
// Every visible field is text of 255 characters except the blobs ObsContribuinte,
// ContinuaObsContribuinte (8000) and ItemObs (500), which hold a long text whole. The hidden
// keys come after the visible fields, so a field's position is its place in the template list.
// A detail shows the records of its master's current record (also one being appended), in the
// order they were appended, and a record appended to it takes the master's nNF or Item.
class DanfeDatasets {
public:
    // Defines every field, links the details and opens the six datasets empty.
    DanfeDatasets();
    DanfeDatasets(const DanfeDatasets&) = delete;
    DanfeDatasets& operator=(const DanfeDatasets&) = delete;

    Dataset& Dados() { return dados_; }
    Dataset& DadosItens() { return itens_; }
    Dataset& Volumes() { return volumes_; }
    Dataset& DadosCobranca() { return cobranca_; }
    Dataset& DadosLotesMedicamento() { return lotes_; }
    Dataset& DadosVeiculosNovos() { return veiculos_; }

    // Deletes every record of the six datasets; fields and links stay.
    void LimpaDataSets();

private:
    void DefineCampos();
    void LinkDetails();

    Dataset dados_{"Dados"};
    Dataset itens_{"DadosItens"};
    Dataset volumes_{"vol"};
    Dataset cobranca_{"DadosCobranca"};
    Dataset lotes_{"DadosLotesMedicamento"};
    Dataset veiculos_{"DadosVeiculosNovos"};
};

}  // namespace trevolan
