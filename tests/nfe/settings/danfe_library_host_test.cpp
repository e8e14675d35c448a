/*
 * Tests DanfeLibraryHost, which loads a DANFE library by name and calls the entry chosen by an
 * action, passing UTF-16 parameter and XML texts. The fixture copies a stub library into a
 * temporary program folder and points TREVOLAN_STUB_RECORD at registro.txt. The stub writes there
 * the entry it reached, followed by both texts, and Record reads that back. Tests cover action
 * letter case, unknown actions, retrying a failed load, messages coming from the library and the
 * component path through TestGov and ExportarViaDriver. The last test drives the real built
 * library, when present, to write a PDF.
 */
#include "nfe/settings/danfe_library_host.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fixtures/nfe_fixture.h"
#include "fixtures/test_support.h"
#include "foundation/exceptions/exceptions.h"
#include "foundation/scoped_environment.h"
#include "nfe/settings/danfe_parameters.h"
#include "platform/text.h"
#include "nfe/test_gov.h"

namespace trevolan::testing {
namespace {

class DanfeLibraryHostTest : public ::testing::Test {
protected:
    // Overwriting lets a test install the stub under any name, including a name already present.
    void Install(const std::string& name) {
        std::filesystem::copy_file(DANFE_LIBRARY_STUB, program_.Path() + name,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    std::string Record() const { return ReadFile(program_.Path() + "registro.txt"); }

    TemporaryFolder program_;
    ProgramFolderOverride programFolder_{program_.Path()};
    // Members are built in declaration order: program_ exists before the override and the
    // environment value that use its path, and host_ is built last.
    ScopedEnvironment record_{"TREVOLAN_STUB_RECORD", program_.Path() + "registro.txt"};
    DanfeLibraryHost host_;
};

TEST_F(DanfeLibraryHostTest, EachActionReachesItsEntryWithBothTextsIntact) {
    Install("libdudivevadivivuv.so");
    // Characters outside Windows-1252 in both texts, a line break in the parameters.
    const std::string params = "SalvarComo=/tmp/Ωmega €.pdf\r\nImprimirVolume=1\r\n";
    // The XML holds a character outside the basic plane, which takes a surrogate pair in UTF-16.
    const std::string xml = "<NFe><xNome>Łódź 𝄞</xNome></NFe>";
    // Each spelling must reach the entry with a capital first letter and the rest in lower case,
    // e.g. "IMPRIMIR" reaches "Imprimir".
    for (const char* action : {"visualizar", "IMPRIMIR", "Editar", "exportar"}) {
        // The record is deleted on each round so it holds only this call's output.
        std::filesystem::remove(program_.Path() + "registro.txt");
        host_.Executar("DudivevaDivivuv.dll", action, Utf8ToUtf16(params), Utf8ToUtf16(xml));
        std::string expected = action;
        expected = UpperCase(expected.substr(0, 1)) + LowerCase(expected.substr(1));
        // The stub writes the entry name, the parameters and the XML, each followed by "\n". A
        // byte-for-byte match shows that the UTF-16 round trip kept every character.
        EXPECT_EQ(Record(), expected + "\n" + params + "\n" + xml + "\n");
    }
}

// An action outside the known ones throws, and since no record file appears, no entry was called.
TEST_F(DanfeLibraryHostTest, UnknownActionCallsNothing) {
    Install("libdudivevadivivuv.so");
    EXPECT_EQ(MessageOf<EvlxException>(
                  [&] { host_.Executar("DudivevaDivivuv.dll", "Apagar", u"", u""); }),
              "Ação de impressão inválida: Apagar");
    EXPECT_FALSE(std::filesystem::exists(program_.Path() + "registro.txt"));
}

TEST_F(DanfeLibraryHostTest, LoadIsRetriedUntilTheLibraryIsThere) {
    // A failed load is not remembered. The first call throws a message naming the missing file,
    // and once the file is installed the same call succeeds.
    const std::string message =
        MessageOf<EvlxException>([&] { host_.Executar("Ausente.dll", "Exportar", u"", u""); });
    EXPECT_NE(message.find("Ausente.dll"), std::string::npos) << message;
    Install("Ausente.dll");
    host_.Executar("Ausente.dll", "Exportar", u"", u"<NFe/>");
    EXPECT_EQ(Record(), "Exportar\n\n<NFe/>\n");
    // Once loaded, the module stays whatever name comes later.
    host_.Executar("Outra.dll", "Imprimir", u"", u"<NFe/>");
    EXPECT_NE(Record().find("Imprimir"), std::string::npos);
}

TEST_F(DanfeLibraryHostTest, LibraryFailureArrivesWithItsMessage) {
    Install("stub.so");
    EXPECT_EQ(MessageOf<EvlxException>([&] {
                  // Given a full path, the stub is loaded from it. The stub refuses "<recusar/>"
                  // and the host throws that refusal with the library's message unchanged.
                  host_.Executar(program_.Path() + "stub.so", "Exportar", u"", u"<recusar/>");
              }),
              "Nota recusada: <recusar/>");
}

TEST_F(DanfeLibraryHostTest, ComponentNeedsADriverName) {
    auto gov = TvlxCustomGov::Create<TestGov>();
    // Without a driver name in the print settings, ExportarViaDriver throws a parameter-check
    // exception with this message.
    EXPECT_EQ(MessageOf<EvlxCheckParams>([&] { gov->ExportarViaDriver("<NFe/>"); }),
              "Driver de impressão não está configurado.");
}

// The component drives the built library through its default name and reports what the library
// refused.
TEST(DanfeLibraryByNameTest, ComponentDrivesTheBuiltLibrary) {
    // The built library is looked for next to the library at TrevolanLibraryPath. The test skips
    // when the build placed none there.
    const std::string bin =
        std::filesystem::path(TrevolanLibraryPath()).parent_path().string() + "/";
    if (!std::filesystem::exists(bin + "libdudivevadivivuv.so"))
        GTEST_SKIP() << "the build did not place libdudivevadivivuv.so in " << bin;
    TemporaryFolder output;
    const ScopedEnvironment hostProgramFolder("TREVOLAN_PROGRAM_DIR", output.Path());
    // The display variables are removed for the rest of the process and are not restored when the
    // test ends.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) ::unsetenv(name);
    auto gov = TvlxCustomGov::Create<TestGov>();
    // A Windows-style name is configured; the skip check above and the stub tests show it
    // resolving to libdudivevadivivuv.so.
    gov->GetPrintSettings().SetDriverDLL("DudivevaDivivuv.dll");
    const std::string pdf = output.Path() + "danfe.pdf";
    {
        // The installed templates, named by full path in the parameters.
        ProgramFolderOverride templates(SourceFolder() + "data/");
        TDanfeSettings danfe;
        GerarParametrosDanfe(gov->GetPrintSettings(), danfe, TVersaoManual::vm40);
        AplicarOperacaoDanfe(*gov->GetPrintSettings().GetParams(), TDanfeOperation::Pelvorant, "",
                             pdf);
    }
    // The switch to bin comes after the templates override has ended. The parameters therefore
    // keep the full template paths, while the library is found in bin.
    ProgramFolderOverride programFolder(bin);

    // An nfeProc with an empty NFe must be refused. Only the presence of a message is checked,
    // along with the absence of a PDF.
    const std::string message =
        MessageOf<EvlxException>([&] { gov->ExportarViaDriver("<nfeProc><NFe/></nfeProc>"); });
    EXPECT_NE(message, "no exception");
    EXPECT_FALSE(message.empty());
    EXPECT_FALSE(std::filesystem::exists(pdf));

    // A complete signed note is accepted, and the export writes the PDF at the path given to
    // AplicarOperacaoDanfe.
    gov->ExportarViaDriver(MakeSignedNFe().xml);
    EXPECT_TRUE(std::filesystem::exists(pdf));
}

}  // namespace
}  // namespace trevolan::testing
