/*
 * Runs the built pelvorant as a process of its own against invoices made by the fixture kit, and
 * checks its standard output, standard error, exit code and the PDFs left on disk. SetUp gives
 * each test program folders holding the vm30 or vm40 templates copied from the source tree, an
 * empty one, and a working folder of notes with an empty export folder, saida; each run is pointed
 * at one program folder. After a run, Pdfs scans every folder so a test can require exactly the
 * expected PDF, or none. Root-only tests plant another user's links and files in a shared sticky
 * folder, and two tests watch the process through strace or the dynamic loader's trace.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/nfe_fixture.h"
#include "fixtures/pdf_text.h"
#include "fixtures/sample_invoice.h"
#include "fixtures/test_support.h"
#include "foundation/scoped_environment.h"
#include "pelvorant_process.h"

namespace trevolan::testing {
namespace {

namespace fs = std::filesystem;

// The template set a run's program folder holds; None selects the folder with no templates.
enum class Templates { None, Vm30, Vm40 };
// Decided by OrientationOf from the first page's width and height; a square page counts as
// Portrait.
enum class Orientation { Portrait, Landscape };

// A program folder of the test's own per set of templates, and a working folder of invoices.
class PelvorantProgramTest : public ::testing::Test {
protected:
    // Both template sets are copied for every test, so each case only chooses a folder and never
    // installs one.
    void SetUp() override {
        InstallTemplates(vm30_, "vm30");
        InstallTemplates(vm40_, "vm40");
        NFeFixtureOptions landscape;
        landscape.tpImp = "2";
        NFeFixtureOptions oldLayout;
        oldLayout.version = NFeLayoutVersion::V110;
        NFeFixtureOptions denied;
        denied.cStat = "110";
        denied.xMotivo = "Uso Denegado";
        // nota.xml, made with default options, serves most cases; the copy under sub/ is reached
        // by the relative, backslash-separated name of one case.
        work_.Write("nota.xml", MakeSignedNFe({}).xml);
        work_.Write("sub/nota.xml", MakeSignedNFe({}).xml);
        work_.Write("paisagem.xml", MakeSignedNFe(landscape).xml);
        work_.Write("antiga.xml", MakeSignedNFe(oldLayout).xml);
        work_.Write("denegada.xml", MakeSignedNFe(denied).xml);
        // An unsigned bare document: the "not a signed NF-e" case expects pelvorant to call it
        // invalid.
        work_.Write("recusada.xml", "<NFe><infNFe/></NFe>");
        // The export folder must exist before the first case, since the loop checks with
        // fs::is_empty after every run that it stayed empty.
        fs::create_directories(work_.Path() + "saida");
    }

    // A sticky folder everyone may write to, as /tmp is.
    std::string SharedFolder() const { return MakeSharedFolder(work_.Path() + "compartilhada"); }

    // Copies data/Templates/<version>/Danfe into Templates/<version>/Danfe of the program folder,
    // the layout the "Modelo RTM nao encontrado" messages show pelvorant searching.
    static void InstallTemplates(const TemporaryFolder& programFolder, const std::string& version) {
        const fs::path target = programFolder.Path() + "Templates/" + version + "/Danfe";
        fs::create_directories(target);
        fs::copy(SourceFolder() + "data/Templates/" + version + "/Danfe", target,
                 fs::copy_options::recursive);
    }

    // Maps a template choice to its folder; None falls through to empty_, which a test may also
    // fill with a template of its own.
    const TemporaryFolder& ProgramFolder(Templates templates) const {
        switch (templates) {
            case Templates::Vm30:
                return vm30_;
            case Templates::Vm40:
                return vm40_;
            case Templates::None:
                break;
        }
        return empty_;
    }

    // Every PDF in the working folder, the export folder and the program folders.
    std::vector<std::string> Pdfs() const {
        // The scan covers work_ (with saida, sub and the shared folder) and every program folder,
        // because a bare file name sends the PDF into the program folder; scratch_ is left out.
        // Results come in scan order, so the tests compare against at most one name.
        std::vector<std::string> found;
        for (const TemporaryFolder* folder : {&work_, &vm30_, &vm40_, &empty_}) {
            for (const auto& entry : fs::recursive_directory_iterator(folder->Path())) {
                if (entry.path().extension() == ".pdf") found.push_back(entry.path().string());
            }
        }
        return found;
    }

    static Orientation OrientationOf(const std::string& pdf) {
        double width = 0;
        double height = 0;
        const std::string info = PdfInfo(pdf);
        // If pdfinfo prints no page size, width and height stay 0 and the result is Portrait;
        // "Page size: 600 x 400 pts" gives Landscape.
        const std::size_t at = info.find("Page size:");
        if (at != std::string::npos) {
            std::sscanf(info.c_str() + at, "Page size: %lf x %lf", &width, &height);
        }
        return width > height ? Orientation::Landscape : Orientation::Portrait;
    }

    // One program folder per template set; vm30_ and vm40_ are filled in SetUp.
    TemporaryFolder vm30_;
    TemporaryFolder vm40_;
    // A program folder without templates, for cases that must stop before any template is read.
    TemporaryFolder empty_;
    // The current folder of every run and home of the notes, the saida export folder and the
    // shared folder.
    TemporaryFolder work_;
    // Holds the files that carry a run's output, and the strace log.
    TemporaryFolder scratch_;
};

// Each case runs with the working folder as its current folder, so relative names such as
// "nota.xml" or "sub\\nota.xml" resolve there.
TEST_F(PelvorantProgramTest, MessagesAndExitCodesOfEachCase) {
    const std::string work = work_.Path();
    // Byte for byte, trailing blanks and the final empty line included.
    const std::string help =
        "Ruvadidaru de Danfe versao 1.0\n\nSintaxe: Pelvorant nome_arquivo [opcoes]\n\n"
        "   -P<path> = Caminho para exportacao do arquivo\n   -L<layout> = Layout RTM\n\n"
        "Layouts: \n   Padrao = Layout padrao\n   Retrato\n   Paisagem\n"
        "   RetratoMedicamento\n   PaisagemMedicamento\n\nExemplo: \n"
        "   Pelvorant nfe.xml -P nfe\\ -L Paisagem\n\n";
    const std::string exported = "Arquivo exportado com sucesso.\n";
    // Exit codes seen in these rows: 0 for help and success, 2 for a bad argument, a missing file
    // or a missing export folder, 1 for a missing template or an invalid or refused note. The
    // missing-folder row uses Templates::None yet expects the folder message, so the folder is
    // checked before any template is sought. The default note with only vm30 templates asks for
    // vm40/Danfe/Retrato.rtm, so that note takes the vm40 set and Retrato unless -L says
    // otherwise.
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        Templates templates;
        std::string out;
        int exitCode;
        std::string pdf;                                  // "" when none may be written
        Orientation orientation = Orientation::Portrait;  // of the PDF written
    } cases[] = {
        {"no arguments", {}, Templates::None, help, 0, ""},
        {"-help first", {"-help", "nota.xml"}, Templates::Vm40, help, 0, ""},
        {"no .xml argument", {"NOTA.XML"}, Templates::Vm40, "Arquivo invalido.\n", 2, ""},
        {"no such file",
         {"faltando.xml"},
         Templates::Vm40,
         "Arquivo nao encontrado: faltando.xml\n",
         2,
         ""},
        {"no such export folder, before any template",
         {work + "nota.xml", "-P", work + "naoexiste"},
         Templates::None,
         "O diretorio para exportacao nao existe.\n",
         2,
         ""},
        {"missing template of the note's version",
         {work + "nota.xml"},
         Templates::Vm30,
         "Modelo RTM nao encontrado: " + vm30_.Path() + "Templates/vm40/Danfe/Retrato.rtm\n",
         1,
         ""},
        {"missing template of the layout",
         {work + "nota.xml", "-L", "RetratoCCe"},
         Templates::Vm40,
         "Modelo RTM nao encontrado: " + vm40_.Path() + "Templates/vm40/Danfe/RetratoCCe.rtm\n",
         1,
         ""},
        {"not a signed NF-e",
         {work + "recusada.xml"},
         Templates::Vm40,
         "Arquivo: " + work + "recusada.xml não é um arquivo válido\n",
         1,
         ""},
        {"refused by the DANFE",
         {work + "denegada.xml", "-P", work + "saida"},
         Templates::Vm40,
         "Danfe não autorizada para Impressão.\n",
         1,
         ""},
        {"2.00 portrait with only vm40 templates",
         {work + "nota.xml", "-P", work + "saida"},
         Templates::Vm40,
         exported,
         0,
         work + "saida/nota.pdf",
         Orientation::Portrait},
        {"2.00 landscape into the file's folder",
         {work + "paisagem.xml"},
         Templates::Vm40,
         exported,
         0,
         work + "paisagem.pdf",
         Orientation::Landscape},
        {"1.10 with only vm30 templates",
         {work + "antiga.xml", "-L", "Paisagem"},
         Templates::Vm30,
         exported,
         0,
         work + "antiga.pdf",
         Orientation::Landscape},
        {"options joined to their values",
         {"-P" + work + "saida", "-LPaisagem", work + "nota.xml"},
         Templates::Vm40,
         exported,
         0,
         work + "saida/nota.pdf",
         Orientation::Landscape},
        {"a template named by -L",
         {work + "nota.xml", "-L", "RetratoMedicamento"},
         Templates::Vm40,
         exported,
         0,
         work + "nota.pdf",
         Orientation::Portrait},
        {"a bare name goes into the program folder",
         {"nota.xml"},
         Templates::Vm40,
         exported,
         0,
         vm40_.Path() + "nota.pdf",
         Orientation::Portrait},
        {"backslashes separate folders",
         {"sub\\nota.xml", "-P", "saida\\"},
         Templates::Vm40,
         exported,
         0,
         work + "saida/nota.pdf",
         Orientation::Portrait},
    };
    // The skip comes after the table but before any run, so no case runs without pdftotext and
    // pdfinfo.
    if (!PdfToolsInstalled()) GTEST_SKIP() << "pdftotext and pdfinfo are not installed";
    for (const auto& tested : cases) {
        SCOPED_TRACE(tested.name);
        const PelvorantRun run = RunPelvorantProcess(
            tested.arguments, work, ProgramFolder(tested.templates).Path(), scratch_.Path());
        EXPECT_EQ(run.out, tested.out);
        EXPECT_EQ(run.exitCode, tested.exitCode);
        // A case that may write nothing requires no PDF anywhere, not only in the export folder.
        if (tested.pdf.empty()) {
            EXPECT_EQ(Pdfs(), std::vector<std::string>{});
        } else {
            EXPECT_EQ(Pdfs(), std::vector<std::string>{tested.pdf});
            // The text must carry the number the fixture notes are printed with, which shows the
            // note itself was rendered.
            EXPECT_NE(PdfText(tested.pdf).find("000.001.234"), std::string::npos);
            EXPECT_EQ(OrientationOf(tested.pdf), tested.orientation);
        }
        // Each case's PDFs are removed so the next case's Pdfs lists only its own.
        for (const std::string& pdf : Pdfs()) fs::remove(pdf);
        // Nothing half-written stays behind in the export folder.
        EXPECT_TRUE(fs::is_empty(work + "saida"));
    }
}

TEST_F(PelvorantProgramTest, AGeneralFailureShowsItsCauseOnStandardError) {
    // A Retrato.rtm that is found but holds no template lets the run reach the report and fail
    // there, past every argument and file check.
    empty_.Write("Templates/vm40/Danfe/Retrato.rtm", "sem modelo");
    const PelvorantRun run =
        RunPelvorantProcess({work_.Path() + "nota.xml", "-P", work_.Path() + "saida"}, work_.Path(),
                            empty_.Path(), scratch_.Path());
    EXPECT_EQ(run.out, "Erro ao visualizar a NFe.\n");
    // Standard output holds only the general message; the cause, naming the template, is on
    // standard error.
    EXPECT_NE(run.err.find("Retrato.rtm"), std::string::npos) << run.err;
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(Pdfs(), std::vector<std::string>{});
    EXPECT_TRUE(fs::is_empty(work_.Path() + "saida"));
}

// pelvorant names its PDF after the invoice: in a folder everyone may write to, another user
// can put a link there first. Root's export must neither write through it nor follow it out of
// the folder, while a link of the user's own keeps taking the PDF to its target.
TEST_F(PelvorantProgramTest, ALinkPlantedByAnotherUserInASharedFolderIsNotFollowed) {
    const std::optional<UserIds> nobody = NobodyIds();
    // lchown to another user needs root, and without a nobody account there is no other user to
    // give the link to.
    if (::geteuid() != 0 || !nobody) GTEST_SKIP() << "only root may give a link to another user";
    const std::string work = work_.Path();
    const std::string shared = SharedFolder();
    const std::string target = work_.Write("alvo/segredo.txt", "segredo");
    // A link to a name that does not exist yet: following it would create the file outside the
    // shared folder.
    const std::string dangling = work + "alvo/novo.pdf";
    const std::string link = shared + "/nota.pdf";
    // The same refusal is required for a link to an existing file and for a dangling one.
    for (const std::string& pointsTo : {target, dangling}) {
        SCOPED_TRACE(pointsTo);
        fs::create_symlink(pointsTo, link);
        // lchown changes the owner of the link itself, not of its target.
        ASSERT_EQ(::lchown(link.c_str(), nobody->uid, nobody->gid), 0);
        const PelvorantRun run = RunPelvorantProcess({work + "nota.xml", "-P", shared}, work,
                                                     vm40_.Path(), scratch_.Path());
        EXPECT_EQ(run.out, "Erro ao visualizar a NFe.\n");
        EXPECT_NE(run.err.find("O link simbólico \"" + link + "\" pertence a outro usuário"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(run.exitCode, 1);
        // The target keeps its text, the dangling name stays absent, the link still points where
        // it did, and the shared folder holds nothing but the link.
        EXPECT_EQ(ReadFile(target), "segredo");
        EXPECT_FALSE(fs::exists(dangling));
        EXPECT_EQ(fs::read_symlink(link), pointsTo);
        EXPECT_EQ(std::distance(fs::directory_iterator(shared), fs::directory_iterator()), 1);
        fs::remove(link);
    }

    // A link owned by the running user, in a folder of its own: the export is expected to write
    // through it into the target.
    const std::string own = work + "saida/nota.pdf";
    fs::create_symlink(target, own);
    const PelvorantRun run = RunPelvorantProcess({work + "nota.xml", "-P", work + "saida"}, work,
                                                 vm40_.Path(), scratch_.Path());
    EXPECT_EQ(run.out, "Arquivo exportado com sucesso.\n");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(fs::is_symlink(own));
    // The target now starts with the PDF signature, so the PDF went through the link instead of
    // replacing it.
    EXPECT_EQ(ReadFile(target).substr(0, 5), "%PDF-");
}

// Nor does another user's file at the PDF's name take root's export over, nor their link to a
// folder on the way carry it into a private folder.
TEST_F(PelvorantProgramTest, AFileOrFolderLinkPlantedByAnotherUserInASharedFolderTakesNothing) {
    const std::optional<UserIds> nobody = NobodyIds();
    if (::geteuid() != 0 || !nobody) GTEST_SKIP() << "only root may give a file to another user";
    const std::string work = work_.Path();
    const std::string shared = SharedFolder();
    const std::string planted = work_.Write("compartilhada/nota.pdf", "plantado");
    // The planted file belongs to nobody and is writable by all, so only its owner, not its
    // permissions, can refuse it.
    ASSERT_EQ(::chown(planted.c_str(), nobody->uid, nobody->gid), 0);
    ASSERT_EQ(::chmod(planted.c_str(), 0666), 0);
    const std::string privateFolder = work + "privada";
    // Mode 0700 keeps the folder to root; the link below, owned by nobody, would lead the export
    // into it.
    ASSERT_EQ(::mkdir(privateFolder.c_str(), 0700), 0);
    const std::string danfes = shared + "/danfes";
    fs::create_symlink(privateFolder, danfes);
    ASSERT_EQ(::lchown(danfes.c_str(), nobody->uid, nobody->gid), 0);

    const struct {
        std::string folder;
        std::string refusal;
    } cases[] = {
        {shared, "O arquivo \"" + planted + "\" pertence a outro usuário"},
        {danfes, "O link simbólico \"" + danfes + "\" pertence a outro usuário"},
    };
    // Both cases export into the shared folder's contents: the planted file at the PDF's name,
    // then the folder link on the way.
    for (const auto& tested : cases) {
        SCOPED_TRACE(tested.folder);
        const PelvorantRun run = RunPelvorantProcess({work + "nota.xml", "-P", tested.folder}, work,
                                                     vm40_.Path(), scratch_.Path());
        EXPECT_EQ(run.out, "Erro ao visualizar a NFe.\n");
        EXPECT_NE(run.err.find(tested.refusal), std::string::npos) << run.err;
        EXPECT_EQ(run.exitCode, 1);
    }
    EXPECT_EQ(ReadFile(planted), "plantado");
    EXPECT_TRUE(fs::is_empty(privateFolder));
    // Two entries: the planted file and the folder link, with no PDF beside them.
    EXPECT_EQ(std::distance(fs::directory_iterator(shared), fs::directory_iterator()), 2);
}

// An automounted share that is not mounted yet is mounted by an open of its folder that asks
// for a folder, as any program's open is; an open of the bare name hands back the empty mount
// point. Every folder on the way to the PDF is last opened as a folder.
TEST_F(PelvorantProgramTest, EveryFolderOnTheWayIsOpenedAsAFolder) {
    // Tracing true probes both that strace exists and that tracing is allowed here; RunProgram
    // gives no value when the run fails.
    if (!RunProgram({"strace", "-f", "-o", "/dev/null", "true"}))
        GTEST_SKIP() << "strace is not installed, or this machine does not let it trace";
    const std::string work = work_.Path();
    // share/a/b is given to -P as a relative name, so each of its three parts is opened from the
    // working folder.
    fs::create_directories(work + "share/a/b");
    const std::string trace = scratch_.Path() + "trace.txt";
    // LeakSanitizer cannot check a traced process and ends it; the checked builds' other runs
    // of the program look for leaks.
    std::string sanitizerOptions = "detect_leaks=0";
    // An existing setting keeps its options: "halt_on_error=1" becomes
    // "halt_on_error=1:detect_leaks=0".
    if (const char* set = std::getenv("ASAN_OPTIONS"))
        sanitizerOptions = set + (":" + sanitizerOptions);
    const ScopedEnvironment noLeakCheck("ASAN_OPTIONS", sanitizerOptions);
    // With a wrapper, env runs strace with -f, so opens by child processes are logged too, and the
    // log goes to the scratch file.
    const PelvorantRun run =
        RunPelvorantProcess({work + "nota.xml", "-P", "share/a/b"}, work, vm40_.Path(),
                            scratch_.Path(), {"strace", "-f", "-e", "trace=openat", "-o", trace});
    EXPECT_EQ(run.out, "Arquivo exportado com sucesso.\n");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(fs::exists(work + "share/a/b/nota.pdf"));
    std::map<std::string, std::string> lastOpen;
    std::istringstream lines(ReadFile(trace));
    // An open whose path argument is the bare name, as in openat(3, "a", ...), matches; later
    // lines overwrite earlier ones, so the map ends with each folder's last open.
    for (std::string line; std::getline(lines, line);)
        for (const char* folder : {"share", "a", "b"})
            if (line.find("openat(") != std::string::npos &&
                line.find(", \"" + std::string(folder) + "\", ") != std::string::npos)
                lastOpen[folder] = line;
    for (const char* folder : {"share", "a", "b"}) {
        SCOPED_TRACE(folder);
        // Each name must have been opened at least once, or the check below would pass on nothing.
        ASSERT_EQ(lastOpen.count(folder), 1u) << "no open of the folder's name";
        EXPECT_NE(lastOpen[folder].find("O_DIRECTORY"), std::string::npos) << lastOpen[folder];
    }
}

TEST_F(PelvorantProgramTest, ExportsTheBundledSampleWithItsOwnTemplatesAndNoDisplay) {
    if (!PdfToolsInstalled()) GTEST_SKIP() << "pdftotext is not installed";
    // An empty program folder keeps the executable's own, so the bundled templates are used; the
    // PDF takes the sample's name.
    const PelvorantRun run = RunPelvorantProcess({SampleInvoicePath(), "-P", work_.Path()},
                                                 work_.Path(), "", scratch_.Path());
    EXPECT_EQ(run.out, "Arquivo exportado com sucesso.\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(PdfText(work_.Path() + "nfe-exemplo.pdf").find("000.004.821"), std::string::npos);
}

TEST_F(PelvorantProgramTest, LinksNoQt) {
    // ldd lists direct and indirect dependencies; finding libc.so shows the list was really
    // produced.
    const std::optional<std::string> libraries = RunProgram({"ldd", PelvorantPath()});
    ASSERT_TRUE(libraries.has_value());
    EXPECT_NE(libraries->find("libc.so"), std::string::npos);
    EXPECT_EQ(libraries->find("libQt"), std::string::npos) << *libraries;
}

// The web services and the mailer load libcurl (and with it libssl) on first use, the smart-card
// store libp11, signing and the certificate stores xmlsec and libcrypto: an export maps none of
// them, nor what libcurl and xmlsec bring (Kerberos, LDAP, SSH, libxslt). The dynamic loader
// lists every library it maps, those opened later included.
TEST_F(PelvorantProgramTest, ExportingMapsNoLibraryOfTheWebServicesNorOfSmartCards) {
    // The loader's trace lands on the run's standard error; LD_DEBUG is unset right after so it
    // reaches only this run.
    setenv("LD_DEBUG", "files", 1);
    const PelvorantRun run = RunPelvorantProcess({SampleInvoicePath(), "-P", work_.Path()},
                                                 work_.Path(), "", scratch_.Path());
    unsetenv("LD_DEBUG");
    EXPECT_EQ(run.out, "Arquivo exportado com sucesso.\n");
    EXPECT_EQ(run.exitCode, 0);
    // Only the program's own trace: a helper it starts (a sanitizer's symbolizer) traces too.
    const std::string pid = run.err.substr(0, run.err.find(':'));
    std::string trace;
    std::istringstream lines(run.err);
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with(pid + ":")) trace += line + "\n";
    // libc.so.6 is always loaded, so its absence means no trace was captured and the checks below
    // would prove nothing.
    EXPECT_NE(trace.find("file=libc.so.6"), std::string::npos) << "no loader trace: " << run.err;
    for (const char* unused : {"libcurl", "libssl", "libp11", "libxmlsec1", "libcrypto", "libxslt"})
        EXPECT_EQ(trace.find(unused), std::string::npos) << unused << " in " << trace;
}

}  // namespace
}  // namespace trevolan::testing
