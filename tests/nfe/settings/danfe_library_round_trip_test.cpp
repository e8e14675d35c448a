/*
 * Checks end to end that the parameter text built from default DANFE settings is read correctly by
 * the DANFE library. The test opens the library with dlopen, looks up its Exportar and
 * UltimaMensagemErro entries and calls Exportar with UTF-16 parameters and a signed note.
 * pdftotext then turns the written PDF into text, which is searched for the access key and the
 * homologation phrase. The test skips when poppler-utils is missing.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "danfelib/trevolan.h"
#include "fixtures/nfe_fixture.h"
#include "fixtures/pdf_text.h"
#include "fixtures/test_support.h"
#include "foundation/scoped_environment.h"
#include "nfe/settings/danfe_parameters.h"
#include "platform/text.h"

namespace trevolan::testing {
namespace {

// The parameter text of the component's default DANFE settings, as the DANFE library reads it.
TEST(DanfeLibraryRoundTripTest, DefaultSettingsDriveExportar) {
    if (!PdfToolsInstalled()) GTEST_SKIP() << "poppler-utils (pdftotext) is not installed";
    TemporaryFolder hostFolder;
    const ScopedEnvironment hostProgramFolder("TREVOLAN_PROGRAM_DIR", hostFolder.Path());
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) ::unsetenv(name);
    // RTLD_NOW resolves every symbol at load time, so an unresolved dependency fails here with
    // dlerror's text instead of at the first call.
    void* library = ::dlopen(TrevolanLibraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << ::dlerror();
    const auto exportar = reinterpret_cast<TrevolanAcao>(::dlsym(library, "Exportar"));
    const auto message =
        reinterpret_cast<TrevolanUltimaMensagemErro>(::dlsym(library, "UltimaMensagemErro"));

    // The installed templates, found under the program folder whatever their letter case.
    ProgramFolderOverride programFolder(SourceFolder() + "data/");
    TDanfeSettings danfe;
    // Confirms the default portrait model resolved to the installed file before the parameters are
    // generated.
    ASSERT_EQ(danfe.GetModeloRetrato(), SourceFolder() + "data/Templates/vm40/Danfe/Retrato.rtm");
    danfe.SetFraseHomologacao("PROVA NFE");
    TvlxPrintSettings print;
    GerarParametrosDanfe(print, danfe, TVersaoManual::vm40);
    const std::string pdf = hostFolder.Path() + "danfe.pdf";
    // The export operation adds a SalvarComo line naming the PDF in the host folder.
    AplicarOperacaoDanfe(*print.GetParams(), TDanfeOperation::Pelvorant, "", pdf);

    NFeFixtureOptions options;
    options.tpAmb = "2";
    const NFeFixture note = MakeSignedNFe(options);
    const std::u16string params = Utf8ToUtf16(print.GetParams()->Text());
    const std::u16string xml = Utf8ToUtf16(note.xml);
    // Exportar returns 0 on success. On failure, the library's last error text is printed with the
    // failed assertion.
    ASSERT_EQ(exportar(params.c_str(), xml.c_str()), 0) << Utf16ToUtf8(message());

    const std::string text = PdfText(pdf);
    std::string compact = text;
    // Spaces are removed so that an access key printed in spaced groups still matches.
    std::erase(compact, ' ');
    EXPECT_NE(compact.find(note.accessKey), std::string::npos) << text;
    EXPECT_NE(text.find("PROVA NFE"), std::string::npos) << text;
}

}  // namespace
}  // namespace trevolan::testing
