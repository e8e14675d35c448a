#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fixtures/test_support.h"
#include "platform/dataset.h"
#include "report/document/document.h"

// Helpers shared by the report engine's tests: small datasets and the expected-file comparison
// of laid-out documents.
namespace trevolan::report::testing {

inline std::string TemplatesFolder() {
    return trevolan::testing::SourceFolder() + "tests/report/templates/";
}

inline std::string ExpectedFolder() {
    return trevolan::testing::SourceFolder() + "tests/report/expected/";
}

// A dataset with text fields, opened and filled with rows of values in field order.
inline std::unique_ptr<Dataset> MakeDataset(const std::string& name,
                                            const std::vector<std::string>& fields,
                                            const std::vector<std::vector<std::string>>& rows) {
    auto dataset = std::make_unique<Dataset>(name);
    for (const std::string& field : fields) {
        dataset->AddField(field, FieldKind::Memo, 255);
    }
    dataset->Open();
    for (const std::vector<std::string>& row : rows) {
        dataset->Append();
        for (std::size_t index = 0; index < row.size(); ++index) {
            dataset->SetValue(static_cast<int>(index), row[index]);
        }
        dataset->Post();
    }
    dataset->First();
    return dataset;
}

// Compares a document's dump with tests/report/expected/<name>.txt. With the environment
// variable TREVOLAN_UPDATE_EXPECTED set, the file is rewritten instead (for intended changes).
inline void ExpectDumpMatches(const Document& document, const std::string& name) {
    std::string path = ExpectedFolder() + name + ".txt";
    std::string actual = document.Dump();
    if (std::getenv("TREVOLAN_UPDATE_EXPECTED") != nullptr) {
        std::ofstream(path, std::ios::binary) << actual;
        return;
    }
    ASSERT_TRUE(std::filesystem::is_regular_file(path))
        << "no expected file " << path << "; run with TREVOLAN_UPDATE_EXPECTED=1 to write it";
    std::string expected = trevolan::testing::ReadFile(path);
    EXPECT_EQ(actual, expected) << "the layout of " << name << " changed; when intended, run with "
                                << "TREVOLAN_UPDATE_EXPECTED=1 and review the diff";
}

// Every text run, in order, of one page.
inline std::vector<const TextRun*> TextRuns(const Document& document, std::size_t page) {
    std::vector<const TextRun*> runs;
    for (const DisplayItem& item : document.Pages().at(page).items) {
        if (const auto* run = std::get_if<TextRun>(&item)) {
            runs.push_back(run);
        }
    }
    return runs;
}

inline const TextRun* FindRun(const Document& document, std::size_t page, const std::string& text) {
    for (const TextRun* run : TextRuns(document, page)) {
        if (run->text == text) {
            return run;
        }
    }
    return nullptr;
}

}  // namespace trevolan::report::testing
