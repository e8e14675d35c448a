/*
 * Connects the record parser to the datasets facade. The constructor routes each parsed record to
 * GroupSelected, which skips ignored identifiers and lets ExecutarAcao open or save notes, items
 * and parts. It then stores each value by record and position and collects per-value failures in
 * FErrorList. Converter points FDataset at the caller's facade only for the run. ConverterXML
 * wraps Converter with a facade of its own and renders the batch.
 */
#include "nfemodel/converters/nfe_rec_to_ds.h"

#include <array>
#include <string_view>
#include <utility>

#include "nfemodel/converters/converter_text.h"
#include "nfemodel/nfe_data_sets.h"
#include "platform/format.h"
#include "platform/text.h"

namespace trevolan {

namespace {

// Records that start one more record of a repeatable part.
constexpr std::array<std::pair<std::string_view, std::string_view>, 15> kPartesRepetidas = {{
    {"I18", "DI"},
    {"I25", "ADI"},
    {"K", "K"},
    {"L", "L"},
    {"L01", "L1"},
    {"X22", "REBOQUE"},
    {"X26", "VOL"},
    {"X33", "LACRE"},
    {"Y07", "DUP"},
    {"Z04", "OBSCONT"},
    {"Z07", "OBSFISCO"},
    {"Z10", "PROCREF"},
    {"ZC01", "CANA"},
    {"ZC04", "FORDIA"},
    {"ZC10", "DEDUC"},
}};

// Records that start a referenced document.
constexpr std::array<std::string_view, 6> kReferencias = {"B13",  "B14",  "B20A",
                                                          "B20B", "B20I", "B20J"};

}  // namespace

TvlxNFeRecToDs::TvlxNFeRecToDs() {
    FRecParser.SetOnGroupSelected(
        [this](const std::string& aGroup, const std::vector<TRecElements>& aElements) {
            GroupSelected(aGroup, aElements);
        });
    // The match against these is made without regard to case, in GroupSelected.
    FIgnoreTags.Add("NOTA FISCAL");
    FIgnoreTags.Add("NOTAFISCAL");
}

void TvlxNFeRecToDs::ExecutarAcao(const std::string& aGroup) {
    TvlxNFeDataSets& ds = *FDataset;
    // A part counts as open only in Insert state.
    const auto parteAberta = [&ds](std::string_view aParte) {
        return ds.FindDataSet(aParte).State() == DatasetState::Insert;
    };
    // Each A saves the note still being inserted before starting the next, so notes need no
    // explicit save; Converter saves the last one.
    if (aGroup == "A") {
        if (ds.State() == DatasetState::Insert) ds.Salvar();
        ds.Incluir();
        return;
    }
    // Every referenced-document record closes the open NREF and opens a new one, so B13 followed
    // by B14 yields two NREF records.
    for (std::string_view referencia : kReferencias) {
        if (aGroup != referencia) continue;
        if (parteAberta("NREF")) ds.SalvarPart("NREF");
        ds.IncluirPart("NREF");
        return;
    }
    // C only closes the last NREF, without opening another.
    if (aGroup == "C") {
        if (parteAberta("NREF")) ds.SalvarPart("NREF");
    } else if (aGroup == "H") {
        // The previous item is saved only when one is open, so the first H of a note just opens an
        // item.
        if (parteAberta("H")) ds.SalvarItem();
        ds.IncluirItem();
    } else if (aGroup == "W") {
        // W saves the last item without checking whether one is open, unlike H.
        ds.SalvarItem();
    } else {
        // Other listed identifiers only open a part. Identifiers found in neither table nor among
        // A, C, H and W change nothing before their values are stored.
        for (const auto& [grupo, parte] : kPartesRepetidas)
            if (aGroup == grupo) ds.IncluirPart(parte);
    }
}

void TvlxNFeRecToDs::GroupSelected(const std::string& aGroup,
                                   const std::vector<TRecElements>& aElements) {
    // FDataset is set only while Converter runs.
    if (FDataset == nullptr)
        throw Exception("Não foi definido um dataset para executar a conversão.");
    const std::string grupo = UpperCase(aGroup);
    for (const std::string& ignorado : FIgnoreTags.Lines())
        if (UpperCase(ignorado) == grupo) return;
    ExecutarAcao(grupo);
    // The action runs before the values, so the values land in the record it has just opened.
    for (const TRecElements& element : aElements) {
        try {
            FDataset->Campo(element.Group, element.Index).SetValue(element.Value);
        } catch (const Exception& error) {
            // Caught per value, so one rejected value neither stops the record nor stops the later
            // records.
            FErrorList.Add(Format("EXCEPTION, %s, %s", {error.ClassName(), error.Message()}));
        }
    }
}

void TvlxNFeRecToDs::Converter(TvlxNFeDataSets& aDS) {
    // The guard resets FDataset on every exit, including an exception from the parser, so the
    // caller's facade is not referenced after the call.
    struct Release {
        TvlxNFeDataSets*& dataset;
        ~Release() { dataset = nullptr; }
    } release{FDataset};
    FDataset = &aDS;
    FErrorList.Clear();
    FRecParser.SetREC(fTXT);
    FRecParser.Execute();
    // Only a note in Insert state is saved here; Edit is left as it is.
    if (aDS.State() == DatasetState::Insert) aDS.Salvar();
}

std::string TvlxNFeRecToDs::ConverterXML() {
    TvlxNFeDataSets dataset;
    dataset.SetVersaoEsquema(fVersaoEsquema);
    dataset.SetXMLDicionario(fXMLDicionario);
    Converter(dataset);
    // The batch is rendered before the local facade is destroyed on return.
    return TextoDoLote(dataset.GetLoteNFe());
}

}  // namespace trevolan
