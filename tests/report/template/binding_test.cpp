/*
 * Tests how pipeline and field names are bound to datasets, directly through PipelineSet and
 * through Report rendering a template. Lookups ignore case, and a field reads whatever record its
 * dataset's cursor is on when it is read. Unbound pipelines and missing fields print blank and add
 * a warning that names the reading element.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/template/pipeline_set.h"
#include "report/report.h"
#include "report/report_fixtures.h"

namespace trevolan::report {
namespace {

using testing::FindRun;
using testing::MakeDataset;
using testing::TemplatesFolder;
using testing::TextRuns;

// Binding again under a name that differs only in case replaces the earlier dataset instead of
// adding a second one.
TEST(PipelineSetTest, FindsPipelinesAndFieldsWithoutRegardToCase) {
    auto first = MakeDataset("Dados", {"nNF", "Nome"}, {{"1", "Ana"}, {"2", "Bruno"}});
    auto second = MakeDataset("Outros", {"Nome"}, {{"Zé"}});
    PipelineSet pipelines;
    pipelines.Bind("Dados", *first);
    EXPECT_EQ(pipelines.Find("DADOS"), first.get());
    EXPECT_EQ(pipelines.Find("Itens"), nullptr);
    pipelines.Bind("dados", *second);
    EXPECT_EQ(pipelines.Count(), 1u);
    EXPECT_EQ(pipelines.Find("Dados"), second.get());

    // Rebinds the first dataset so the field lookups below read it.
    pipelines.Bind("Dados", *first);
    std::vector<std::string> warnings;
    // A remembered position that holds another field is looked past.
    int hint = 0;
    // The hint starts at 0, which holds nNF and not NOME. The lookup goes past it and leaves the
    // hint at the index where the field was found, 1.
    PipelineField name = PipelineSet::ResolveField(
        *pipelines.ResolvePipeline("dados", "", warnings), "dados", "NOME", "txt", warnings, hint);
    ASSERT_TRUE(name.IsBound());
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(hint, 1);
    // A field reads the record the cursor is on, whenever it is read.
    first->First();
    EXPECT_EQ(name.Value(), "Ana");
    first->Next();
    EXPECT_EQ(name.Value(), "Bruno");
}

TEST(PipelineSetTest, MissingPipelinesAndFieldsReadBlankWithAWarningEach) {
    auto data = MakeDataset("Dados", {"Nome"}, {{"Ana"}});
    PipelineSet pipelines;
    pipelines.Bind("Dados", *data);
    std::vector<std::string> warnings;
    // An unbound pipeline gives null and adds a warning that starts with the description passed
    // in.
    EXPECT_EQ(pipelines.ResolvePipeline("Itens", "The element \"a\"", warnings), nullptr);
    int hint = 0;
    PipelineField noField = PipelineSet::ResolveField(*data, "Dados", "Idade", "b", warnings, hint);
    // Repeating the same failed lookup adds no second warning, so there are two warnings in total.
    pipelines.ResolvePipeline("Itens", "The element \"a\"", warnings);
    EXPECT_FALSE(noField.IsBound());
    // The hint becomes -1 when the field is not found.
    EXPECT_EQ(hint, -1);
    EXPECT_EQ(noField.Value(), "");
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(
        warnings[0],
        "The element \"a\" reads the pipeline \"Itens\", which is not bound; it prints blank.");
    EXPECT_EQ(warnings[1],
              "The element \"b\" reads the field \"Idade\", which the pipeline \"Dados\" does not "
              "have; it prints blank.");
}

TEST(BindingTest, ReportPrintsWhatIsBoundAndBlanksForWhatIsNot) {
    auto data = MakeDataset("Dados", {"Nome", "Cidade"}, {{"Ana", "Belém"}, {"Bia", "Natal"}});
    Report report;
    report.LoadTemplate(TemplatesFolder() + "bindings.rtm");
    // The name is bound in a different case from the one the template uses, and rendering still
    // finds it.
    report.BindPipeline("DADOS", *data);
    std::shared_ptr<const Document> document = report.Render();

    std::vector<std::string> texts;
    for (const TextRun* run : TextRuns(*document, 0)) {
        texts.push_back(run->text);
    }
    // Each record prints its name, the combined text and "fim", in that order.
    std::vector<std::string> expected{"Ana", "Ana de Belém", "fim", "Bia", "Bia de Natal", "fim"};
    EXPECT_EQ(texts, expected);
    std::vector<std::string> warnings{
        "The element \"txtOutro\" reads the pipeline \"Outro\", which is not bound; it prints "
        "blank.",
        "The element \"subFaltando\" reads the pipeline \"Faltando\", which is not bound; it "
        "prints blank.",
        "The element \"txtSumido\" reads the field \"Sumido\", which the pipeline \"Dados\" does "
        "not have; it prints blank.",
    };
    // Warnings come in the order the unbound names are met.
    EXPECT_EQ(report.Warnings(), warnings);
}

TEST(BindingTest, TheMainPipelineChosenByTheDriverWins) {
    auto data = MakeDataset("Dados", {"Nome", "Cidade"}, {{"Ana", "Belém"}});
    auto other = MakeDataset("Outro", {"Nome", "Cidade"}, {{"Caio", "Recife"}, {"Davi", "Olinda"}});
    Report report;
    report.LoadTemplate(TemplatesFolder() + "bindings.rtm");
    report.BindPipeline("Dados", *data);
    report.BindPipeline("Outro", *other);
    // The name matches regardless of case and takes over from the main pipeline the template
    // names.
    report.SetMainPipeline("outro");
    std::shared_ptr<const Document> document = report.Render();
    // The detail runs over the other view; the element that names "Outro" reads it too.
    EXPECT_NE(FindRun(*document, 0, "Caio de Recife"), nullptr);
    EXPECT_NE(FindRun(*document, 0, "Davi de Olinda"), nullptr);
    EXPECT_EQ(FindRun(*document, 0, "Ana"), nullptr);
}

TEST(BindingTest, WithoutItsMainPipelineTheDetailPrintsOnceBlank) {
    Report report;
    report.LoadTemplate(TemplatesFolder() + "bindings.rtm");
    std::shared_ptr<const Document> document = report.Render();
    // With nothing bound, the detail still prints once, on one page.
    ASSERT_EQ(document->PageCount(), 1u);
    std::vector<const TextRun*> runs = TextRuns(*document, 0);
    ASSERT_EQ(runs.size(), 2u);
    // With every field blank, only the literal text around the fields remains.
    EXPECT_EQ(runs[0]->text, " de ");
    EXPECT_EQ(runs[1]->text, "fim");
    EXPECT_EQ(report.Warnings().front(),
              "The report reads the pipeline \"Dados\", which is not bound; it prints blank.");
}

TEST(BindingTest, AnEmptyMainViewGivesOnePageWithoutDetails) {
    auto data = MakeDataset("Dados", {"Nome", "Cidade"}, {});
    Report report;
    report.LoadTemplate(TemplatesFolder() + "bindings.rtm");
    report.BindPipeline("Dados", *data);
    std::shared_ptr<const Document> document = report.Render();
    ASSERT_EQ(document->PageCount(), 1u);
    // A bound but empty dataset prints no detail at all, unlike the unbound case, which prints it
    // once blank.
    EXPECT_TRUE(TextRuns(*document, 0).empty());
}

}  // namespace
}  // namespace trevolan::report
