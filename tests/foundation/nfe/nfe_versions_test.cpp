/*
 * Checks the text forms of the integration manual versions, the mapping from schema package to
 * manual, and the removal of a manual-version folder from a path. StrToVersaoManual and
 * VersaoManualToStr must round-trip all three versions, and any other text throws
 * EvlxNFeVersaoManualException, even a near match. Before provoking a failure, a test points the
 * program folder at a temporary folder.
 */
#include <gtest/gtest.h>

#include <string>

#include "fixtures/test_support.h"
#include "foundation/exceptions/exceptions.h"
#include "foundation/nfe/nfe_versions.h"

namespace trevolan {
namespace {

using testing::ProgramFolderOverride;
using testing::TemporaryFolder;

TEST(NFeVersionsTest, ManualVersionTextsGoBothWays) {
    // Converting each version to text and back must give the same value.
    for (const auto versao : {TVersaoManual::vm202a, TVersaoManual::vm30, TVersaoManual::vm40})
        EXPECT_EQ(StrToVersaoManual(VersaoManualToStr(versao)), versao);
    EXPECT_EQ(VersaoManualToStr(TVersaoManual::vm202a), "2.0.2a");
    EXPECT_EQ(VersaoManualToStr(TVersaoManual::vm30), "3.0");
    EXPECT_EQ(VersaoManualToStr(TVersaoManual::vm40), "4.0");
}

TEST(NFeVersionsTest, OnlyTheExactTextsAreVersions) {
    TemporaryFolder folder;
    ProgramFolderOverride programFolder(folder.Path());
    // Case, padding and extra digits all count: "4.00", " 3.0" and "2.0.2A" fail just as "3" and
    // the empty text do.
    for (const std::string text : {"4.00", " 3.0", "3", "2.0.2A", ""}) {
        try {
            StrToVersaoManual(text);
            ADD_FAILURE() << text;
        } catch (const EvlxNFeVersaoManualException& failure) {
            // The message repeats the text exactly as given, and a carriage return comes before
            // the list of supported versions.
            EXPECT_EQ(failure.Message(), "Versão do Manual informada: " + text +
                                             " não é suportada. \rUtilize: 2.0.2a, 3.0 ou 4.0");
        }
    }
}

// Packages 005a to 005f belong to manual 3.0 and 006e to 006j to manual 4.0.
TEST(NFeVersionsTest, SchemaPackagesBelongToTheirManual) {
    for (const auto versao :
         {TVersaoEsquema::pl_005a, TVersaoEsquema::pl_005b, TVersaoEsquema::pl_005c,
          TVersaoEsquema::pl_005d, TVersaoEsquema::pl_005f})
        EXPECT_EQ(VersaoEsquemaParaManual(versao), TVersaoManual::vm30);
    for (const auto versao :
         {TVersaoEsquema::pl_006e, TVersaoEsquema::pl_006f, TVersaoEsquema::pl_006g,
          TVersaoEsquema::pl_006i, TVersaoEsquema::pl_006j})
        EXPECT_EQ(VersaoEsquemaParaManual(versao), TVersaoManual::vm40);

    TemporaryFolder folder;
    ProgramFolderOverride programFolder(folder.Path());
    try {
        // A value outside the listed packages must throw, and what() carries the message.
        VersaoEsquemaParaManual(static_cast<TVersaoEsquema>(42));
        ADD_FAILURE();
    } catch (const EvlxNFeVersaoManualException& failure) {
        EXPECT_STREQ(
            failure.what(),
            "A Versão de Esquema não está referenciada a nenhuma versão de Manual de Integração.");
    }
}

// A vm30 or vm40 folder, in any case, is cut from the path together with everything after it, and
// the result ends in '/'. Only a whole folder name counts, so vm40-copia and vm300 are kept. A
// path without such a folder gets a trailing '/' if it lacks one, and an empty path stays empty.
TEST(NFeVersionsTest, RemoveDiretorioVersaoManual) {
    struct Case {
        const char* path;
        const char* expected;
    } const cases[] = {
        {"/opt/app/Schemas/vm40/", "/opt/app/Schemas/"},
        {"/opt/app/Schemas/VM30", "/opt/app/Schemas/"},
        {"/opt/app/Templates/Vm30/SP/", "/opt/app/Templates/"},
        {"/a/vm40/b/vm30/", "/a/vm40/b/"},  // vm30 is looked for first
        {"C:\\App\\Schemas\\VM40\\", "C:\\App\\Schemas/"},  // paths from configuration files
        {"/opt/app\\vm30/SP/", "/opt/app/"},
        {"/opt/app/Schemas", "/opt/app/Schemas/"},
        {"/dados/vm40-copia/Schemas/vm40/", "/dados/vm40-copia/Schemas/"},
        {"/dados/vm300/", "/dados/vm300/"},
        {"/opt/app/Schemas/", "/opt/app/Schemas/"},
        {"", ""},
    };
    // The routine changes the string in place, so each case starts from a copy.
    for (const auto& c : cases) {
        std::string path = c.path;
        RemoveDiretorioVersaoManual(path);
        EXPECT_EQ(path, c.expected) << c.path;
    }
}

}  // namespace
}  // namespace trevolan
