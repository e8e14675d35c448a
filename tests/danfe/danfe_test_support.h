#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "danfe/danfe_dados.h"
#include "danfe/danfe_dados_202.h"
#include "danfe/danfe_dados_30.h"
#include "danfe/danfe_dados_40.h"
#include "fixtures/test_support.h"
#include "platform/text.h"

// Helpers of the DANFE reader tests: the hand-made notes of tests/danfe/fixtures, readers of
// each manual version, and the values of a dataset's current view.
namespace trevolan::testing {

enum class Manual { V202, V30, V40 };

inline const char* ManualName(Manual manual) {
    switch (manual) {
        case Manual::V202:
            return "2.0.2a";
        case Manual::V30:
            return "3.0";
        default:
            return "4.0";
    }
}

inline std::unique_ptr<TvlxNFeDanfeDados> MakeReader(Manual manual) {
    switch (manual) {
        case Manual::V202:
            return std::make_unique<TvlxNFeDanfeDados202>();
        case Manual::V30:
            return std::make_unique<TvlxNFeDanfeDados30>();
        default:
            return std::make_unique<TvlxNFeDanfeDados40>();
    }
}

inline std::string DanfeFixture(const std::string& name) {
    return ReadFile(SourceFolder() + "tests/danfe/fixtures/" + name);
}

// The authorised one-item note of the fixtures with the given texts replaced, in order.
inline std::string AuthorisedNote(
    std::initializer_list<std::pair<std::string_view, std::string_view>> replacements = {}) {
    std::string text = DanfeFixture("authorised_note.xml");
    for (const auto& [from, to] : replacements) {
        EXPECT_NE(text.find(from), std::string::npos) << "the fixture lacks " << from;
        text = ReplaceAll(text, from, to);
    }
    return text;
}

// The values of field over the dataset's current view, first to last.
inline std::vector<std::string> Column(Dataset& dataset, std::string_view field) {
    std::vector<std::string> values;
    for (dataset.First(); !dataset.Eof(); dataset.Next())
        values.push_back(dataset.FieldValue(field));
    return values;
}

// A reader of one manual version, filled from a text; the exception log goes to a folder of
// the test's own.
class DanfeReaderTest : public ::testing::Test {
protected:
    DanfeReaderTest() : programFolder_(logFolder_.Path()) {}

    TvlxNFeDanfeDados& Fill(std::string xml, Manual manual = Manual::V40) {
        reader_ = MakeReader(manual);
        Configure(*reader_);
        reader_->SetXml(std::move(xml));
        reader_->PopulaDataSet();
        return *reader_;
    }

    // A reader left unfilled, for tests that expect the fill to fail.
    TvlxNFeDanfeDados& Prepare(std::string xml, Manual manual = Manual::V40) {
        reader_ = MakeReader(manual);
        Configure(*reader_);
        reader_->SetXml(std::move(xml));
        return *reader_;
    }

    // The phrases the DANFE object gives every reader.
    virtual void Configure(TvlxNFeDanfeDados& reader) {
        reader.SetFraseContingencia(
            "DANFE em Contingência - impresso em decorrência de problemas técnicos");
        reader.SetFraseHomologacao("SEM VALOR FISCAL");
    }

    Dataset& Dados() { return reader_->GetDataSource(); }
    Dataset& Itens() { return reader_->GetDataSourceItens(); }
    std::string DadosField(std::string_view field) { return Dados().FieldValue(field); }
    std::string ItemField(std::string_view field) { return Itens().FieldValue(field); }

    std::unique_ptr<TvlxNFeDanfeDados> reader_;

private:
    TemporaryFolder logFolder_;
    ProgramFolderOverride programFolder_;
};

}  // namespace trevolan::testing

namespace trevolan::testing {

// The text without its first <name ...>...</name> element.
inline std::string WithoutElement(std::string text, std::string_view name) {
    const std::string start = "<" + std::string(name);
    const std::string end = "</" + std::string(name) + ">";
    std::size_t from = text.find(start);
    while (from != std::string::npos && text[from + start.size()] != '>' &&
           text[from + start.size()] != ' ') {
        from = text.find(start, from + 1);
    }
    EXPECT_NE(from, std::string::npos) << "no element " << name;
    const std::size_t to = from == std::string::npos ? from : text.find(end, from);
    if (to == std::string::npos) return text;
    text.erase(from, to + end.size() - from);
    return text;
}

}  // namespace trevolan::testing
