#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "danfelib/trevolan.h"
#include "fixtures/nfe_fixture.h"
#include "fixtures/pdf_text.h"
#include "fixtures/test_support.h"
#include "fixtures/xml_host_entity_loader.h"
#include "fixtures/xml_host_handlers.h"
#include "platform/text.h"

extern "C" int TrevolanExportFromC(void* library, const char16_t* parametros, const char16_t* xml,
                                   const char16_t** mensagem);

namespace trevolan::testing {
namespace {

// Greek and Cyrillic: outside Windows-1252, so they reach the DANFE only if nothing on the way
// narrows the text.
const std::string kPhrase = "SEM VALOR FISCAL — Ωμέγα Привет";

// libtrevolan.so as a host program uses it: loaded with dlopen, entry points found by name,
// texts passed as UTF-16. The library is loaded once and never unloaded, as hosts do. Its
// program folder (exception log, relative paths) is a folder of the suite's own, and it runs
// without a display.
class LibraryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        programFolder_ = new TemporaryFolder();
        ::setenv("TREVOLAN_PROGRAM_DIR", programFolder_->Path().c_str(), 1);
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) ::unsetenv(name);
        library_ = ::dlopen(TrevolanLibraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    }

    void SetUp() override {
        ASSERT_NE(library_, nullptr)
            << "cannot load " << TrevolanLibraryPath() << ": " << ::dlerror();
    }

    static TrevolanAcao Action(const char* name) {
        return reinterpret_cast<TrevolanAcao>(::dlsym(library_, name));
    }

    static std::string LastMessage() {
        auto message =
            reinterpret_cast<TrevolanUltimaMensagemErro>(::dlsym(library_, "UltimaMensagemErro"));
        return Utf16ToUtf8(message());
    }

    // Calls an entry point with UTF-16 copies of the texts; a null std::u16string pointer passes
    // a null pointer.
    static int Call(const char* name, const std::u16string* parametros, const std::u16string* xml) {
        return Action(name)(parametros ? parametros->c_str() : nullptr,
                            xml ? xml->c_str() : nullptr);
    }

    static std::u16string ExportParams(const std::string& pdf) {
        return Utf8ToUtf16("SalvarComo=" + pdf + "\r\nImprimirVolume=1\r\nVersaoManual=4.0\r\n" +
                           "FraseHomologacao=" + kPhrase + "\r\nModeloRetrato=" + SourceFolder() +
                           "tests/danfe/templates/retrato.rtm");
    }

    static const NFeFixture& Note() {
        static const NFeFixture note = [] {
            NFeFixtureOptions options;
            options.itemCount = 2;
            options.accentedTexts = true;
            return MakeSignedNFe(options);
        }();
        return note;
    }

    static void* library_;
    static TemporaryFolder* programFolder_;
    TemporaryFolder folder_;
};

void* LibraryTest::library_ = nullptr;
TemporaryFolder* LibraryTest::programFolder_ = nullptr;

TEST_F(LibraryTest, OnlyTheFiveEntryPointsAreExported) {
    for (const char* name :
         {"Exportar", "Visualizar", "Editar", "Imprimir", "UltimaMensagemErro"}) {
        EXPECT_NE(::dlsym(library_, name), nullptr) << name;
    }
    const std::optional<std::string> symbols =
        RunProgram({"nm", "-D", "--defined-only", TrevolanLibraryPath()});
    ASSERT_TRUE(symbols.has_value());
    std::set<std::string> exported;
    for (const std::string& line : NonEmptyLines(*symbols)) {
        const std::size_t last = line.find_last_of(' ');
        if (last != std::string::npos) exported.insert(Trim(line.substr(last + 1)));
    }
    EXPECT_EQ(exported, (std::set<std::string>{"Exportar", "Visualizar", "Editar", "Imprimir",
                                               "UltimaMensagemErro"}));
}

TEST_F(LibraryTest, ExportarWritesThePdfWithTheParameterPhrase) {
    if (!PdfToolsInstalled()) GTEST_SKIP() << "poppler-utils (pdftotext) is not installed";
    const std::string pdf = folder_.Path() + "danfe.pdf";
    const std::u16string params = ExportParams(pdf);
    const std::u16string xml = Utf8ToUtf16(Note().xml);
    ASSERT_EQ(Call("Exportar", &params, &xml), 0) << LastMessage();
    EXPECT_EQ(LastMessage(), "");

    const std::string text = PdfText(pdf);
    EXPECT_NE(text.find("MODELO RETRATO"), std::string::npos) << text;
    EXPECT_NE(text.find("Nº 000001234"), std::string::npos) << text;
    EXPECT_NE(text.find(Note().accessKey), std::string::npos) << text;
    EXPECT_NE(text.find("Indústria e Comércio de Calçados São João Ltda"), std::string::npos)
        << text;
    EXPECT_NE(text.find(kPhrase), std::string::npos) << text;
}

TEST_F(LibraryTest, TheHeaderServesACProgram) {
    const std::string pdf = folder_.Path() + "de-c.pdf";
    const std::u16string params = ExportParams(pdf);
    const std::u16string xml = Utf8ToUtf16(Note().xml);
    const char16_t* message = nullptr;
    EXPECT_EQ(TrevolanExportFromC(library_, params.c_str(), xml.c_str(), &message), 0);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message[0], u'\0');
    EXPECT_TRUE(std::filesystem::exists(pdf));
}

TEST_F(LibraryTest, ARefusedInvoiceFailsAfterTheWaitWithItsMessage) {
    NFeFixtureOptions refused;
    refused.cStat = "110";
    refused.xMotivo = "Uso Denegado";
    const std::u16string params = ExportParams(folder_.Path() + "recusada.pdf");
    const std::u16string xml = Utf8ToUtf16(MakeSignedNFe(refused).xml);

    const auto start = std::chrono::steady_clock::now();
    EXPECT_NE(Call("Exportar", &params, &xml), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
    EXPECT_EQ(LastMessage(), "Danfe não autorizada para Impressão.");
    EXPECT_FALSE(std::filesystem::exists(folder_.Path() + "recusada.pdf"));
    // The report exception wrote its line into the host's program folder.
    EXPECT_NE(ReadFile(programFolder_->Path() + "nfe_exception.log")
                  .find("EvlxNFeReportException : Danfe não autorizada para Impressão."),
              std::string::npos);
}

TEST_F(LibraryTest, SwappedArgumentsAndNullPointersFailCleanly) {
    const std::u16string params = ExportParams(folder_.Path() + "nunca.pdf");
    const std::u16string xml = Utf8ToUtf16(Note().xml);
    const std::string missingVolume = "'' não é um valor lógico válido";
    const struct {
        const char* action;
        const std::u16string* parametros;
        const std::u16string* xml;
        std::string message;
    } cases[] = {
        {"Exportar", &xml, &params, missingVolume},
        {"Exportar", nullptr, nullptr, missingVolume},
        {"Exportar", nullptr, &xml, missingVolume},
        {"Exportar", &params, nullptr, "XML para impressão da Danfe está vazio."},
        {"Visualizar", nullptr, nullptr, missingVolume},
        {"Editar", &xml, &params, missingVolume},
        {"Imprimir", nullptr, &xml, missingVolume},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(std::string(testCase.action) + " " + testCase.message);
        EXPECT_NE(Call(testCase.action, testCase.parametros, testCase.xml), 0);
        EXPECT_EQ(LastMessage(), testCase.message);
    }
    EXPECT_FALSE(std::filesystem::exists(folder_.Path() + "nunca.pdf"));
}

// Exporting with a display at hand still maps no Qt: the windows plug-in loads only when a window
// opens. Checked in a fresh process (a death test run by re-executing this program), since an
// earlier test of this process may have opened windows.
TEST_F(LibraryTest, ExportingMapsNoQt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string pdf = folder_.Path() + "sem-qt.pdf";
    const std::u16string params = ExportParams(pdf);
    const std::u16string xml = Utf8ToUtf16(Note().xml);
    EXPECT_EXIT(
        {
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            const bool exported = Call("Exportar", &params, &xml) == 0;
            const bool qtMapped = ReadFile("/proc/self/maps").find("libQt6") != std::string::npos;
            const bool written = std::filesystem::exists(pdf);
            std::fprintf(stderr, "exported=%d written=%d qt=%d\n", exported, written, qtMapped);
            // The child leaves by _Exit, past the fixture that would remove its folder.
            std::filesystem::remove_all(folder_.Path());
            std::_Exit(exported && written && !qtMapped ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "exported=1 written=1 qt=0");
}

TEST_F(LibraryTest, WindowsWithoutADisplayFailWithAMessage) {
    const std::u16string xml = Utf8ToUtf16(Note().xml);
    const std::u16string viewParams = ExportParams(folder_.Path() + "x.pdf");
    EXPECT_NE(Call("Visualizar", &viewParams, &xml), 0);
    EXPECT_EQ(
        LastMessage(),
        "A visualização de impressão precisa de uma janela, e este programa funciona sem janelas.");

    const std::u16string noFile =
        Utf8ToUtf16("ImprimirVolume=1\r\nVersaoManual=4.0\r\nModeloRetrato=" + SourceFolder() +
                    "tests/danfe/templates/retrato.rtm");
    EXPECT_NE(Call("Exportar", &noFile, &xml), 0);
    EXPECT_EQ(LastMessage(), "Nenhuma pasta foi informada para exportar o arquivo PDF.");
}

// Qt windows belong to the thread of the application object; another thread gets a message, on
// its own, and the main thread's message stays as it was.
TEST_F(LibraryTest, WindowsFromAnotherThreadFailWithAMessage) {
    const std::u16string xml = Utf8ToUtf16(Note().xml);
    const std::u16string params = ExportParams(folder_.Path() + "x.pdf");
    EXPECT_NE(Call("Exportar", nullptr, &xml), 0);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int result = 0;
    std::string message;
    std::thread([&] {
        result = Call("Visualizar", &params, &xml);
        message = LastMessage();
    }).join();
    ::unsetenv("QT_QPA_PLATFORM");
    EXPECT_NE(result, 0);
    EXPECT_EQ(message,
              "A biblioteca do DANFE só abre suas janelas na thread principal do programa.");
    EXPECT_EQ(LastMessage(), "'' não é um valor lógico válido");
}

TEST_F(LibraryTest, TwoIdenticalCallsGiveTheSameDanfe) {
    if (!PdfToolsInstalled()) GTEST_SKIP() << "poppler-utils (pdftotext) is not installed";
    const std::u16string xml = Utf8ToUtf16(Note().xml);
    std::vector<std::string> texts;
    for (const char* name : {"primeiro.pdf", "segundo.pdf"}) {
        const std::u16string params = ExportParams(folder_.Path() + "danfe.pdf");
        ASSERT_EQ(Call("Exportar", &params, &xml), 0) << LastMessage();
        texts.push_back(PdfText(folder_.Path() + "danfe.pdf"));
        std::rename((folder_.Path() + "danfe.pdf").c_str(), (folder_.Path() + name).c_str());
    }
    EXPECT_FALSE(texts[0].empty());
    EXPECT_EQ(texts[0], texts[1]);
}

// The host's standard error and its own libxml2 handlers are its own: a template that makes
// libxml2 report on the thread's handlers fails with our message only.
TEST_F(LibraryTest, AHostileTemplateLeavesTheHostsStandardErrorAndHandlersAlone) {
    const std::string rtm = folder_.Write("hostil.rtm", Utf16LookalikeText() + "<Report/>");
    const std::u16string params = Utf8ToUtf16("SalvarComo=" + folder_.Path() +
                                              "hostil.pdf\r\nImprimirVolume=1\r\n"
                                              "VersaoManual=4.0\r\nModeloRetrato=" + rtm);
    const std::u16string xml = Utf8ToUtf16(Note().xml);
    const XmlHostHandlers host;
    ::testing::internal::CaptureStderr();
    EXPECT_NE(Call("Exportar", &params, &xml), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_NE(LastMessage().find("hostil.rtm"), std::string::npos) << LastMessage();
    EXPECT_EQ(host.Calls(), 0);
    EXPECT_TRUE(host.StillInstalled());
}

// A host that set its own libxml2 entity loader before the library's first call keeps it, and
// its documents still resolve through it. Checked in a fresh process (a death test run by
// re-executing this program), before any call of the library.
TEST_F(LibraryTest, TheHostsEntityLoaderStaysTheProcesssLoader) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const XmlHostEntityLoader host;
            const std::u16string params = ExportParams(folder_.Path() + "host.pdf");
            const std::u16string xml = Utf8ToUtf16(Note().xml);
            const bool exported = Call("Exportar", &params, &xml) == 0;
            const bool installed = XmlHostEntityLoader::StillInstalled();
            const std::string text = XmlHostEntityLoader::HostDocumentText();
            std::fprintf(stderr, "exported=%d installed=%d text=%s\n", exported, installed,
                         text.c_str());
            std::filesystem::remove_all(folder_.Path());
            std::_Exit(exported && installed && text == XmlHostEntityLoader::kServedText ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "exported=1 installed=1 text=served by the host");
}

// A template replaced in place between two exports, as cp -p leaves it (same inode, size and
// modification time), is read again: its new word is on the second page.
TEST_F(LibraryTest, ATemplateReplacedInPlaceIsReadAgainByTheNextExport) {
    if (!PdfToolsInstalled()) GTEST_SKIP() << "poppler-utils (pdftotext) is not installed";
    const std::string original = ReadFile(SourceFolder() + "tests/danfe/templates/retrato.rtm");
    const std::string rtm = folder_.Write("retrato.rtm", original);
    std::string edited = original;
    edited.replace(edited.find("MODELO RETRATO"), 14, "MODELO TROCADO");
    const std::u16string xml = Utf8ToUtf16(Note().xml);
    const auto exportTo = [&](const std::string& pdf) {
        const std::u16string params =
            Utf8ToUtf16("SalvarComo=" + pdf + "\r\nImprimirVolume=1\r\nVersaoManual=4.0\r\n" +
                        "ModeloRetrato=" + rtm);
        EXPECT_EQ(Call("Exportar", &params, &xml), 0) << LastMessage();
        return PdfText(pdf);
    };
    EXPECT_NE(exportTo(folder_.Path() + "antes.pdf").find("MODELO RETRATO"), std::string::npos);
    ASSERT_TRUE(PutKeepingTheTime(rtm, edited, TimeKeepingCopy::InPlace));
    const std::string text = exportTo(folder_.Path() + "depois.pdf");
    EXPECT_NE(text.find("MODELO TROCADO"), std::string::npos) << text;
    EXPECT_EQ(text.find("MODELO RETRATO"), std::string::npos);
}

TEST_F(LibraryTest, ASuccessClearsTheLastMessage) {
    const std::u16string xml = Utf8ToUtf16(Note().xml);
    EXPECT_NE(Call("Exportar", nullptr, &xml), 0);
    EXPECT_NE(LastMessage(), "");
    const std::u16string params = ExportParams(folder_.Path() + "ok.pdf");
    EXPECT_EQ(Call("Exportar", &params, &xml), 0);
    EXPECT_EQ(LastMessage(), "");
}

}  // namespace
}  // namespace trevolan::testing
