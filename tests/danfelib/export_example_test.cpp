#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "fixtures/nfe_fixture.h"
#include "fixtures/test_support.h"

namespace trevolan::testing {
namespace {

namespace fs = std::filesystem;

std::set<std::string> Entries(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// The shipped example, run in a folder holding a signed note, nota.xml.
class ExportExampleTest : public ::testing::Test {
protected:
    ExportExampleTest() { work_.Write("nota.xml", MakeSignedNFe({}).xml); }

    ProcessRun Run(const std::vector<std::string>& arguments) const {
        const std::string program =
            (fs::path(TrevolanLibraryPath()).parent_path() / "export_danfe").string();
        return RunProcess(
            program, arguments, work_.Path(),
            {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=", "TREVOLAN_PROGRAM_DIR="}, {},
            scratch_.Path());
    }

    TemporaryFolder work_;
    TemporaryFolder scratch_;
};

// The shipped example passes the output name inside the library's parameter text, which the
// library splits at CR and LF: a name with a line break would write another file and carry
// parameters of its own, so the example refuses it. A name that is not UTF-8 would reach the
// library with U+FFFD in place of its odd bytes, another name than the one printed: refused too.
TEST_F(ExportExampleTest, WritesTheNamedFileAndRefusesANameWithALineBreakOrNotInUtf8) {
    const struct {
        std::string name;
        int exitCode;
        std::string message;
        std::set<std::string> files;
    } cases[] = {
        {"nota\nlinha.pdf", 2, "Nome de arquivo inválido: nota linha.pdf\n", {"nota.xml"}},
        {"x.pdf\r\nModeloRetrato=outro.rtm",
         2,
         "Nome de arquivo inválido: x.pdf  ModeloRetrato=outro.rtm\n",
         {"nota.xml"}},
        {"sa\xed"
         "da.pdf",
         2,
         "Nome de arquivo inválido: sa\xed"
         "da.pdf\n",
         {"nota.xml"}},
        {"\xed\xa0\x80.pdf", 2, "Nome de arquivo inválido: \xed\xa0\x80.pdf\n", {"nota.xml"}},
        {"nota.pdf", 0, "", {"nota.pdf", "nota.xml"}},
    };
    for (const auto& tested : cases) {
        SCOPED_TRACE(tested.name);
        const ProcessRun run = Run({"nota.xml", tested.name});
        EXPECT_EQ(run.exitCode, tested.exitCode) << run.err;
        EXPECT_EQ(run.err, tested.message);
        EXPECT_EQ(Entries(work_.Path()), tested.files);
    }
}

// The output name the example prints is the one written: an extra argument naming SalvarComo
// (as the library matches names: any case, blanks around the name) or holding a line break is
// refused, and the example's own SalvarComo line comes before the extra ones, so a name the
// library still takes for SalvarComo (U+017F folds to S) cannot replace it.
TEST_F(ExportExampleTest, WritesThePrintedNameWhateverTheExtraArgumentsSay) {
    const std::set<std::string> refused = {"nota.xml"};
    const std::set<std::string> written = {"nota.xml", "saida.pdf"};
    const struct {
        std::string argument;
        int exitCode;
        std::set<std::string> files;
    } cases[] = {
        {"SalvarComo=outro.pdf", 2, refused},
        {"salvarcomo=outro.pdf", 2, refused},
        {" SalvarComo =outro.pdf", 2, refused},
        {"\tSALVARCOMO\t=", 2, refused},
        {"FraseHomologacao=A\nSalvarComo=outro.pdf", 2, refused},
        {"FraseHomologacao=A\r", 2, refused},
        {"\xc5\xbf"
         "alvarComo=outro.pdf",
         0, written},
        {"SalvarComoX=outro.pdf", 0, written},
        {"FraseHomologacao=SalvarComo=outro.pdf", 0, written},
    };
    for (const auto& tested : cases) {
        SCOPED_TRACE(tested.argument);
        const ProcessRun run = Run({"nota.xml", "saida.pdf", tested.argument});
        EXPECT_EQ(run.exitCode, tested.exitCode) << run.err;
        EXPECT_EQ(Entries(work_.Path()), tested.files);
        if (tested.exitCode == 0) {
            EXPECT_NE(run.out.find("/saida.pdf\n"), std::string::npos) << run.out;
            fs::remove(fs::path(work_.Path()) / "saida.pdf");
        } else {
            EXPECT_NE(run.err.find(tested.argument.substr(0, 4)), std::string::npos) << run.err;
        }
    }
}

// The note is read as the library reads files: a FIFO at its name is refused at once instead of
// waited on, and a device is refused instead of read without end. The run is bounded, so a
// wait fails the test instead of stalling it.
TEST_F(ExportExampleTest, ANoteThatIsNoRegularFileIsRefusedAtOnce) {
    const std::string fifo = work_.Path() + "fila.xml";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", work_.Path() + "zero.xml");
    const std::string program =
        (fs::path(TrevolanLibraryPath()).parent_path() / "export_danfe").string();
    for (const std::string note : {"fila.xml", "zero.xml"}) {
        SCOPED_TRACE(note);
        const ProcessRun run = RunProcess(
            "/usr/bin/timeout", {"60", program, note, "saida.pdf"}, work_.Path(),
            {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=", "TREVOLAN_PROGRAM_DIR="}, {},
            scratch_.Path());
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_EQ(run.err, "Não foi possível ler " + note + ".\n");
    }
}

}  // namespace
}  // namespace trevolan::testing
