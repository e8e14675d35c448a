#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "danfe/danfe_datasets.h"
#include "platform/dataset.h"

namespace trevolan {

// The current record of one dataset, written and read by field name with every position
// looked up once: the readers write some hundred values per note and per item, and the
// dataset's own lookup folds the name's case on every call. Names are matched exactly first;
// anything else goes through the dataset's lookup (case ignored, EDatabaseError when missing).
class DatasetFields {
public:
    explicit DatasetFields(Dataset& dataset);
    DatasetFields(const DatasetFields&) = delete;
    DatasetFields& operator=(const DatasetFields&) = delete;

    Dataset& Data() { return dataset_; }
    const std::string& Get(std::string_view field) const;
    void Set(std::string_view field, std::string_view value);

private:
    int Position(std::string_view field) const;

    Dataset& dataset_;
    std::unordered_map<std::string_view, int> positions_;
};

// The six DANFE datasets, each with its positions.
struct DanfeFields {
    explicit DanfeFields(DanfeDatasets& datasets)
        : dados(datasets.Dados()),
          itens(datasets.DadosItens()),
          volumes(datasets.Volumes()),
          cobranca(datasets.DadosCobranca()),
          lotes(datasets.DadosLotesMedicamento()),
          veiculos(datasets.DadosVeiculosNovos()) {}

    DatasetFields dados;
    DatasetFields itens;
    DatasetFields volumes;
    DatasetFields cobranca;
    DatasetFields lotes;
    DatasetFields veiculos;
};

}  // namespace trevolan
