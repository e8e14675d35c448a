/*
 * Tests TvlxXMLExtension's template loading and folder resolution. LoadTemplate reads a file with
 * its accented letters replaced by plain ones, and throws a not-found exception naming the path
 * when the file is missing. FolderTemplates overrides LoadTemplate to prefix a folder, which shows
 * that CarregarSignatureInfo goes through the overridable method and reads "signature_info.xml".
 * The folder setters accept backslash paths in any letter case and resolve them to the existing
 * folders under the program folder.
 */
#include "nfe/signing/xml_extension.h"

#include <gtest/gtest.h>

#include <string>

#include "nfe/certificate_helpers.h"
#include "fixtures/test_support.h"
#include "foundation/exceptions/exceptions.h"

namespace trevolan::testing {
namespace {

// Reads every template from a folder of its own, as the NF-e component reads its state folder.
class FolderTemplates : public TvlxXMLExtension {
public:
    explicit FolderTemplates(std::string folder) : folder_(std::move(folder)) {}
    std::string LoadTemplate(const std::string& aXMLFileName) override {
        // The name is prefixed with the folder and the base class does the reading, so its accent
        // replacement and not-found error still apply.
        return TvlxXMLExtension::LoadTemplate(folder_ + aXMLFileName);
    }

private:
    std::string folder_;
};

class XmlExtensionTest : public ::testing::Test {
protected:
    TemporaryCertificateStores stores_;
    TemporaryFolder folder_;
    // Declared after folder_ so the path exists when the override is built.
    ProgramFolderOverride programFolder_{folder_.Path()};
};

TEST_F(XmlExtensionTest, TemplatesAreReadWithoutAccents) {
    const std::string file = folder_.Write("SP/signature_info.xml", "<a>Sinal de início: ação</a>");
    TvlxXMLExtension extension;
    // Accented letters come back as plain letters, e.g. "início" reads as "inicio" and "ação" as
    // "acao".
    EXPECT_EQ(extension.LoadTemplate(file), "<a>Sinal de inicio: acao</a>");
    EXPECT_EQ(MessageOf<EvlxTemplateNotFoundException>(
                  [&] { extension.LoadTemplate(folder_.Path() + "falta.xml"); }),
              "Arquivo de template não encontrado: " + folder_.Path() + "falta.xml");

    FolderTemplates stateFolder(folder_.Path() + "SP/");
    EXPECT_EQ(stateFolder.CarregarSignatureInfo(), "<a>Sinal de inicio: acao</a>");
}

TEST_F(XmlExtensionTest, FoldersResolveUnderTheProgramFolder) {
    folder_.Write("Templates/vm40/SP/x.xml", "");
    folder_.Write("Esquemas/vm40/x.xsd", "");
    TvlxXMLExtension extension;
    // With Esquemas present, the default schema folder resolves to it with a trailing slash.
    EXPECT_EQ(extension.GetDiretorioEsquemas(), folder_.Path() + "Esquemas/");

    // The lower-case name with a backslash resolves to the existing "Templates/" folder.
    extension.SetDiretorioTemplates("\\templates");
    EXPECT_EQ(extension.GetDiretorioTemplates(), folder_.Path() + "Templates/");
    extension.SetDiretorioEsquemas("\\Esquemas\\vm40");
    EXPECT_EQ(extension.GetDiretorioEsquemas(), folder_.Path() + "Esquemas/vm40/");
}

}  // namespace
}  // namespace trevolan::testing
