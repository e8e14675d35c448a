/*
 * Tests of TvlxCustomNFe's settings: its starting values, its private working folder, the UF and
 * manual version along with the folders derived from them, how a settings file name resolves for
 * loading and for saving, and how LoadConfig and SaveConfig read, write and refuse files. Each
 * test has certificate stores, a program folder set through ProgramFolderOverride, and a second
 * folder, elsewhere_, that plays the user's current folder. Tests that change the current folder,
 * cap memory or act as another user run their body in a child process through RunInChild or
 * RunAsNobody. They then compare the string the child returns, so the test's own process keeps its
 * folder, memory and user.
 */
#include "nfe/component/custom_nfe.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "fixtures/test_support.h"
#include "foundation/exceptions/exceptions.h"
#include "nfe/certificate_helpers.h"
#include "platform/file_io.h"
#include "platform/ini_file.h"

namespace trevolan::testing {
namespace {

class CustomNFeConfigTest : public ::testing::Test {
protected:
    // Every component the tests make uses the NFE section, which is the section the written
    // settings files use.
    std::unique_ptr<TvlxCustomNFe> NewComponent() const {
        auto component = TvlxCustomGov::Create<TvlxCustomNFe>();
        component->SetSectionINI("NFE");
        return component;
    }

    TemporaryCertificateStores stores_;
    TemporaryFolder program_;
    ProgramFolderOverride programFolder_{program_.Path()};
    TemporaryFolder elsewhere_;
    // Declared last, so the override and both folders exist before the component is made.
    std::unique_ptr<TvlxCustomNFe> nfe_ = NewComponent();
};

// A new component uses manual 4.0 and SP, and has 27 states with no EX. An existing &quot; is kept
// while a bare & is escaped. EmailDanfe raises EvlxNFeException naming the methods to use instead.
TEST_F(CustomNFeConfigTest, StartsUnconfigured) {
    EXPECT_EQ(nfe_->GetVersaoManual(), TVersaoManual::vm40);
    EXPECT_EQ(nfe_->GetUF(), "SP");
    EXPECT_EQ(nfe_->GetCodigoLocal(), "35");
    EXPECT_EQ(nfe_->GetLocalList().Count(), 27);
    EXPECT_EQ(nfe_->GetLocalList().IndexOfName("EX"), -1);
    EXPECT_FALSE(nfe_->GetAnexarDanfePDF());
    EXPECT_EQ(nfe_->GetVersao(), "3.5.23.4727");
    EXPECT_EQ(nfe_->GetNameSpace(), "http://www.portalfiscal.inf.br/nfe");
    // An entity already in the text keeps its form.
    EXPECT_EQ(nfe_->EscaparXml("a &quot;b&quot; & c"), "a &quot;b&quot; &amp; c");
    EXPECT_EQ(MessageOf<EvlxNFeException>([&] { nfe_->EmailDanfe("1", "<NFe/>", ""); }),
              "Este método está obsoleto. Utilize: EnviarNotaDestinatario ou "
              "EnviarNotaDestinatarioAnexos");
}

// Each component makes its own working folder with mode 0700 and returns the same folder on every
// call. A second component gets a different folder, and the folder is removed when its component
// is destroyed.
TEST_F(CustomNFeConfigTest, WorkingFolderIsPrivateAndGoesWithTheComponent) {
    auto nfe = NewComponent();
    const std::string folder = nfe->GetDirTemp();
    EXPECT_EQ(nfe->GetDirTemp(), folder);
    struct stat status {};
    ASSERT_EQ(::stat(folder.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    EXPECT_NE(folder, NewComponent()->GetDirTemp());
    nfe.reset();
    EXPECT_FALSE(std::filesystem::exists(folder));
}

// A listed state is upper-cased, and its code follows it. EX, an empty name and a single letter
// each raise EvlxCheckParams, and RJ stays in place after every refusal.
TEST_F(CustomNFeConfigTest, UFTakesListedStatesInUpperCase) {
    nfe_->SetUF("rj");
    EXPECT_EQ(nfe_->GetUF(), "RJ");
    EXPECT_EQ(nfe_->GetCodigoLocal(), "33");
    for (const char* refused : {"EX", "", "S"}) {
        EXPECT_EQ(MessageOf<EvlxCheckParams>([&] { nfe_->SetUF(refused); }),
                  std::string("a sigla da UF ") + refused + ", é inválida.");
        EXPECT_EQ(nfe_->GetUF(), "RJ");
    }
}

// Both folders end in the manual's own folder: vm40 for 4.0 and vm30 for 2.0.2a. A set folder that
// ends in a version folder, in any case and even followed by a state folder, has that ending
// replaced, so /dados/modelos/VM30/SP/ becomes /dados/modelos/vm40/. Without such an ending the
// version is appended, and /dados/xsd, which has no trailing slash, gives /dados/vm40/.
TEST_F(CustomNFeConfigTest, FoldersCarryTheManualVersion) {
    EXPECT_EQ(nfe_->GetDiretorioTemplates(), program_.Path() + "Templates/vm40/");
    EXPECT_EQ(nfe_->GetDiretorioEsquemas(), program_.Path() + "Esquemas/vm40/");
    nfe_->SetVersaoManual(TVersaoManual::vm202a);
    EXPECT_EQ(nfe_->GetDiretorioTemplates(), program_.Path() + "Templates/vm30/");
    nfe_->SetDiretorioTemplates("/dados/modelos/VM30/SP/");
    nfe_->SetVersaoManual(TVersaoManual::vm40);
    EXPECT_EQ(nfe_->GetDiretorioTemplates(), "/dados/modelos/vm40/");
    nfe_->SetDiretorioTemplates("/dados/vm40-copia/");
    EXPECT_EQ(nfe_->GetDiretorioTemplates(), "/dados/vm40-copia/vm40/");
    nfe_->SetDiretorioEsquemas("/dados/xsd");
    EXPECT_EQ(nfe_->GetDiretorioEsquemas(), "/dados/vm40/");

    std::string path = "/x/vm40/";
    // A manual version outside the enum makes GetDiretorioVersao raise
    // EvlxNFeVersaoManualException.
    nfe_->SetVersaoManual(static_cast<TVersaoManual>(9));
    EXPECT_EQ(MessageOf<EvlxNFeVersaoManualException>([&] { nfe_->GetDiretorioVersao(path); }),
              "Não foi possível completar o processo. A versão do manual não é válida.");
}

// When loading, an empty name gives the program folder's file whatever its case. An existing path
// is kept as it is. A folder, with or without a trailing slash, gives the nfeConfig.ini inside it.
// A missing path falls back to a file of the same bare name in the program folder, or to the
// default file if that is missing too.
TEST_F(CustomNFeConfigTest, LoadConfigResolvesTheFileName) {
    const std::string inProgram = program_.Write("nfeconfig.ini", "");
    const std::string named = program_.Write("outro.ini", "");
    const std::string given = elsewhere_.Write("dado.ini", "");
    std::filesystem::create_directory(elsewhere_.Path() + "cfg");
    const std::string inFolder = elsewhere_.Write("cfg/nfeConfig.ini", "");
    struct Case {
        std::string name;
        std::string resolved;
    } const cases[] = {
        {"", inProgram},  // "nfeConfig.ini" and "nfeconfig.ini" are one file
        {given, given},
        {elsewhere_.Path() + "cfg/", inFolder},
        {elsewhere_.Path() + "cfg", inFolder},
        {"/nada/outro.ini", named},
        {"/nada/ausente.ini", inProgram},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TvlxCustomNFe::ResolverArquivoConfigLeitura(c.name), c.resolved) << c.name;

    // When saving, a bare name goes into the program folder and an absolute path is kept. A name
    // with a folder part, backslashes turned into slashes, resolves against the current folder.
    EXPECT_EQ(TvlxCustomNFe::ResolverArquivoConfigGravacao(""), inProgram);
    EXPECT_EQ(TvlxCustomNFe::ResolverArquivoConfigGravacao("novo.ini"),
              program_.Path() + "novo.ini");
    EXPECT_EQ(TvlxCustomNFe::ResolverArquivoConfigGravacao("/tmp/x/novo.ini"), "/tmp/x/novo.ini");
    EXPECT_EQ(TvlxCustomNFe::ResolverArquivoConfigGravacao("x\\novo.ini"),
              std::filesystem::current_path().string() + "/x/novo.ini");
}

// From a folder other than the program folder, both holding an empty "empresas/" and the
// program folder another company's "nfeConfig.ini": a name with a folder is saved where a load
// of that name reads it, in the current folder, and a bare name beside the program. Run in a
// child, so the test's own current folder stays.
TEST_F(CustomNFeConfigTest, SaveConfigWritesTheFileLoadConfigReads) {
    // The program folder's own file holds SC. A save in the wrong place would therefore load SC
    // instead of RS, because a missing name falls back to that file.
    program_.Write("nfeConfig.ini", "[NFE]\r\nUF=SC\r\n");
    for (const TemporaryFolder* folder : {&program_, &elsewhere_})
        std::filesystem::create_directory(folder->Path() + "empresas");
    const struct {
        const char* name;
        std::string written;
    } cases[] = {
        {"empresas/loja1.ini", elsewhere_.Path() + "empresas/loja1.ini"},
        {"empresas\\loja2.ini", elsewhere_.Path() + "empresas/loja2.ini"},
        {"./aqui.ini", elsewhere_.Path() + "aqui.ini"},
        {"nua.ini", program_.Path() + "nua.ini"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The child moves to elsewhere_, so names resolve as they would for a user working there.
        // An empty result means the chdir failed.
        EXPECT_EQ(RunInChild({.seconds = 60},
                             [&] {
                                 if (::chdir(elsewhere_.Path().c_str()) != 0) return std::string();
                                 nfe_->SetUF("RS");
                                 nfe_->SaveConfig(c.name);
                                 const auto loaded = NewComponent();
                                 loaded->LoadConfig(c.name);
                                 return loaded->GetUF();
                             }),
                  "RS");
        // Read from the parent by full path, which confirms the file sits exactly where the case
        // expects.
        EXPECT_EQ(IniFile(c.written).ReadString("NFE", "UF", ""), "RS");
    }
    // Names with a folder part wrote nothing next to the program, not even into its empty empresas
    // folder.
    EXPECT_FALSE(std::filesystem::exists(program_.Path() + "aqui.ini"));
    EXPECT_TRUE(std::filesystem::is_empty(program_.Path() + "empresas"));
}

// A user saves the settings into the folder they work in, while the program folder is not theirs
// to write.
TEST_F(CustomNFeConfigTest, SaveConfigOfANameInTheCurrentFolderNeedsNoRightsInTheProgramFolder) {
    const std::optional<UserIds> nobody = NobodyIds();
    if (::geteuid() != 0 || !nobody) GTEST_SKIP() << "only root may act as another user";
    // Both folders stay owned by root but can be read by anyone. Only the folder owned by nobody
    // can be written by the child.
    ASSERT_EQ(::chmod(program_.Path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(elsewhere_.Path().c_str(), 0755), 0);
    const std::string own = elsewhere_.Path() + "usuario/";
    std::filesystem::create_directory(own);
    ASSERT_EQ(::chown(own.c_str(), nobody->uid, nobody->gid), 0);
    EXPECT_EQ(RunAsNobody([&] {
                  if (::chdir(own.c_str()) != 0) return std::string("no chdir");
                  nfe_->SetUF("RS");
                  // ./minha.ini has a folder part, so it resolves in the current folder and the
                  // save never needs to write in the program folder.
                  nfe_->SaveConfig("./minha.ini");
                  return std::string("saved");
              }),
              "saved");
    EXPECT_EQ(IniFile(own + "minha.ini").ReadString("NFE", "UF", ""), "RS");
}

// A relative name is found in the current folder, and that file is the one loaded: never the
// program folder's file of the same name. Run in a child, so the test's own current folder stays.
TEST_F(CustomNFeConfigTest, LoadConfigOfARelativeNameLoadsTheFileFoundInTheCurrentFolder) {
    // Files with the same name in both folders hold different UFs, so the UF and the reported file
    // name together show which file was loaded.
    elsewhere_.Write("c.ini", "[NFE]\r\nUF=RJ\r\n");
    elsewhere_.Write("sub/d.ini", "[NFE]\r\nUF=CE\r\n");
    program_.Write("sub/d.ini", "[NFE]\r\nUF=AM\r\n");
    program_.Write("so-no-programa.ini", "[NFE]\r\nUF=PE\r\n");
    // Names are matched in the current folder regardless of case or slash kind, and the name
    // reported is the file's name on disk.
    const struct {
        const char* name;
        std::string loaded;
    } cases[] = {
        {"c.ini", "RJ|" + elsewhere_.Path() + "c.ini"},
        {"sub/d.ini", "CE|" + elsewhere_.Path() + "sub/d.ini"},
        {"sub\\d.ini", "CE|" + elsewhere_.Path() + "sub/d.ini"},
        {"SUB/D.INI", "CE|" + elsewhere_.Path() + "sub/d.ini"},
        // Only a name the current folder lacks is looked for beside the program.
        {"so-no-programa.ini", "PE|" + program_.Path() + "so-no-programa.ini"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RunInChild({.seconds = 60},
                             [&] {
                                 if (::chdir(elsewhere_.Path().c_str()) != 0) return std::string();
                                 nfe_->LoadConfig(c.name);
                                 return nfe_->GetUF() + "|" + nfe_->GetConfigINI()->FileName();
                             }),
                  c.loaded)
            << c.name;
    }
}

// Whatever lies at the settings name, a save or a load answers at once with its reason, and
// neither reads without end under a memory limit: a FIFO, a link to a device (this user's own,
// or another user's in a sticky folder everyone may write to) and a sparse file of 3 GB.
TEST_F(CustomNFeConfigTest, SaveAndLoadNeitherWaitNorFillTheMemory) {
    if (UnderAddressSanitizer())
        GTEST_SKIP() << "AddressSanitizer's shadow memory does not fit a 2 GB address space";
    const std::string fifo = elsewhere_.Path() + "fila.ini";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string ownLink = elsewhere_.Path() + "zero.ini";
    std::filesystem::create_symlink("/dev/zero", ownLink);
    const std::string huge = elsewhere_.Write("enorme.ini", "[NFE]\r\n");
    // The file is sparse: 3 << 30 bytes long without filling the disk, well past the 1048576-byte
    // limit that the load refusal names.
    std::filesystem::resize_file(huge, std::uintmax_t{3} << 30);
    const std::string deviceRefusal = "O caminho é um dispositivo, não um arquivo comum.";
    struct Case {
        bool save;
        std::string name;
        std::string refusal;
    };
    std::vector<Case> cases = {
        {true, fifo,
         "Não foi possível criar o arquivo \"" + fifo +
             "\". O caminho é um FIFO, não um arquivo comum."},
        {true, ownLink, "Não foi possível criar o arquivo \"" + ownLink + "\". " + deviceRefusal},
        {false, ownLink, "Não foi possível abrir o arquivo \"" + ownLink + "\". " + deviceRefusal},
        {false, huge,
         "Não foi possível abrir o arquivo \"" + huge + "\". Ele tem mais de 1048576 bytes."},
    };
    const std::optional<UserIds> nobody = NobodyIds();
    // The case of a link owned by another user is added only when running as root with a nobody
    // account.
    if (::geteuid() == 0 && nobody) {
        const std::string theirs =
            MakeSharedFolder(elsewhere_.Path() + "compartilhada") + "/nfe.ini";
        std::filesystem::create_symlink("/dev/zero", theirs);
        ASSERT_EQ(::lchown(theirs.c_str(), nobody->uid, nobody->gid), 0);
        cases.push_back({true, theirs,
                         "Não foi possível criar o arquivo \"" + theirs +
                             "\". O link simbólico \"" + theirs +
                             "\" pertence a outro usuário, numa pasta em que todos podem gravar, "
                             "e não é seguido."});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each attempt runs in a child limited to 2 GB of address space and 60 seconds. Reading
        // the FIFO, the device or the large file without end would therefore not give back the
        // expected refusal.
        const auto answer =
            RunInChild({.addressSpaceBytes = std::size_t{2} << 30, .seconds = 60}, [&] {
                if (c.save) {
                    nfe_->SaveConfig(c.name);
                } else {
                    nfe_->LoadConfig(c.name);
                }
                return std::string("no exception");
            });
        EXPECT_EQ(answer, c.refusal);
    }
    // The refused save did not replace the FIFO, and the large file keeps its full size.
    EXPECT_EQ(std::filesystem::status(fifo).type(), std::filesystem::file_type::fifo);
    EXPECT_EQ(std::filesystem::file_size(huge), std::uintmax_t{3} << 30);
}

// A smart card store whose PKCS#11 module file is missing still loads every key in all three
// sections. Restore puts the module path back when the test ends, however it ends.
TEST_F(CustomNFeConfigTest, SmartCardStoreWithoutAModuleLoadsEveryKey) {
    SetPkcs11ModulePath(elsewhere_.Path() + "ausente-pkcs11.so");
    struct Restore {
        ~Restore() { SetPkcs11ModulePath(""); }
    } restore;
    program_.Write("nfeConfig.ini",
                   "[NFE]\r\nRepositorio=SMART_CARD_USER_STORE\r\nCNPJ=12345678000195\r\n"
                   "[MAIL]\r\nServidor=smtp.exemplo.com.br\r\n[DANFE]\r\nQtdeCopias=3\r\n");
    nfe_->LoadConfig("");
    EXPECT_EQ(nfe_->GetTipoCertificado(), ckSmartCard);
    EXPECT_EQ(nfe_->GetCurrentStore(), kSmartCardStore);
    EXPECT_EQ(nfe_->GetXmlSigner().GetCurrentStore(), kSmartCardStore);
    EXPECT_EQ(nfe_->GetCNPJ(), "12345678000195");
    EXPECT_EQ(nfe_->GetEmailSettings().GetServidorSmtp(), "smtp.exemplo.com.br");
    EXPECT_EQ(nfe_->GetDanfeSettings().GetQtdeCopias(), 3);

    // The store is there, as a reader with no card in it.
    StringList list;
    // Listing the store gives zero certificates. Naming one raises EvlxCertStoreException, whose
    // message includes the CRLF that ends the name.
    nfe_->ListarCertificados(&list);
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(MessageOf<EvlxCertStoreException>(
                  [&] { nfe_->GetNomeCertificado().SetText("CN=EMPRESA A3:11222333000181"); }),
              "O certificado: CN=EMPRESA A3:11222333000181\r\n não foi encontrado. Talvez o nome "
              "esteja incorreto.");
}

// A missing default file raises EvlxConfigINIException with its full path. No file is held
// afterwards, and the UF set earlier stays MG.
TEST_F(CustomNFeConfigTest, LoadConfigOfAMissingFileNamesIt) {
    nfe_->SetUF("MG");
    EXPECT_EQ(MessageOf<EvlxConfigINIException>([&] { nfe_->LoadConfig(""); }),
              "Arquivo " + program_.Path() + "nfeConfig.ini não foi encontrado");
    EXPECT_EQ(nfe_->GetConfigINI(), nullptr);
    EXPECT_EQ(nfe_->GetUF(), "MG");
}

// A file kept private by its owner, loaded by another user's program: refused with the reason,
// not loaded as if every key were absent.
TEST_F(CustomNFeConfigTest, LoadConfigOfAFileThisUserCannotReadNamesTheReason) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root may act as another user";
    const std::string path = program_.Write("nfeConfig.ini", "[NFE]\r\nUF=RS\r\nTimeOut=5000\r\n");
    // Others may pass through the program folder but not read the file, so nobody reaches the file
    // yet cannot open it.
    ASSERT_EQ(::chmod(program_.Path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    nfe_->SetUF("MG");
    const auto load = [&] {
        std::string failure = "none";
        try {
            nfe_->LoadConfig("");
        } catch (const EvlxConfigINIException& refused) {
            failure = refused.Message();
        }
        return failure + "|" + nfe_->GetUF() + "|" + std::to_string(nfe_->GetTimeOut()) + "|" +
               (nfe_->GetConfigINI() == nullptr ? "no file held" : "file held");
    };
    // The refusal carries the system's reason, and nothing changes: UF stays MG, the timeout stays
    // 0, and no file is held. Once the file is readable, the same load gives RS and 5000.
    EXPECT_EQ(RunAsNobody(load), "Não foi possível abrir o arquivo \"" + path +
                                     "\". Permission denied|MG|0|no file held");
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    EXPECT_EQ(RunAsNobody(load), "none|RS|5000|file held");
}

// A name this user cannot examine, or one that is no file, is refused naming it: the program
// folder's settings are never loaded in its place.
TEST_F(CustomNFeConfigTest, LoadConfigOfANameThisUserCannotExamineLoadsNothingElse) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root may act as another user";
    program_.Write("nfeConfig.ini", "[NFE]\r\nUF=SC\r\nTimeOut=1\r\n");
    std::filesystem::create_directories(elsewhere_.Path() + "cfg/closed");
    const std::string closed = elsewhere_.Write("cfg/closed/c.ini", "[NFE]\r\nUF=RS\r\n");
    const std::string fifo = elsewhere_.Path() + "cfg/fila.ini";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    for (const std::string& folder :
         {program_.Path(), elsewhere_.Path(), elsewhere_.Path() + "cfg"})
        ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    // Only cfg/closed stays 0700, so nobody cannot look inside it. Both the exact name and its
    // upper-case form must be refused rather than falling back to the program folder's SC
    // settings.
    ASSERT_EQ(::chmod((elsewhere_.Path() + "cfg/closed").c_str(), 0700), 0);
    struct Case {
        std::string name;
        std::string refusal;
    } const cases[] = {
        {closed, "Não foi possível abrir o arquivo \"" + closed + "\". Permission denied"},
        {elsewhere_.Path() + "cfg/closed/C.INI", "Não foi possível abrir o arquivo \"" +
                                                     elsewhere_.Path() +
                                                     "cfg/closed/C.INI\". Permission denied"},
        {fifo, "Não foi possível abrir o arquivo \"" + fifo +
                   "\". O caminho é um FIFO, não um arquivo comum."},
    };
    nfe_->SetUF("MG");
    for (const Case& c : cases) {
        const auto load = [&] {
            try {
                nfe_->LoadConfig(c.name);
            } catch (const EvlxConfigINIException& refused) {
                return refused.Message() + "|" + nfe_->GetUF();
            }
            return "loaded|" + nfe_->GetUF();
        };
        EXPECT_EQ(RunAsNobody(load), c.refusal + "|MG") << c.name;
    }
    // A name that does not exist still falls back as it always did.
    EXPECT_EQ(RunAsNobody([&] {
                  nfe_->LoadConfig(elsewhere_.Path() + "cfg/ausente.ini");
                  return nfe_->GetUF();
              }),
              "SC");
}

// Keys are read from both the NFE and DANFE sections. UF comes out upper-cased, and VersaoManual
// 3.0 maps to vm30.
TEST_F(CustomNFeConfigTest, LoadConfigReadsEveryKey) {
    program_.Write("nfeConfig.ini",
                   "[NFE]\r\nCNPJ=12345678000195\r\nConexaoSegura=0\r\nProxy=proxy:3128\r\n"
                   "Senha=segredo\r\nUsuario=joao\r\nTimeOut=15000\r\nVersaoManual=3.0\r\n"
                   "UF=rj\r\n[DANFE]\r\nLogotipoEmitente=/x/logo.png\r\nFraseContingencia=CONT\r\n"
                   "FraseHomologacao=HOM\r\nModeloRetrato=/x/r.rtm\r\nModeloPaisagem=/x/p.rtm\r\n"
                   "LineDelimiter=|\r\nQtdeCopias=2\r\nInfCplMaxCol=80\r\nInfCplMaxRow=9\r\n"
                   "ImprimirVolume=1\r\n");
    nfe_->LoadConfig("");
    EXPECT_EQ(nfe_->GetCNPJ(), "12345678000195");
    EXPECT_FALSE(nfe_->GetConexaoSegura());
    EXPECT_EQ(nfe_->GetProxy(), "proxy:3128");
    EXPECT_EQ(nfe_->GetSenha(), "segredo");
    EXPECT_EQ(nfe_->GetUsuario(), "joao");
    EXPECT_EQ(nfe_->GetTimeOut(), 15000);
    EXPECT_EQ(nfe_->GetVersaoManual(), TVersaoManual::vm30);
    EXPECT_EQ(nfe_->GetUF(), "RJ");
    const TDanfeSettings& danfe = nfe_->GetDanfeSettings();
    EXPECT_EQ(danfe.GetLogotipoEmitente(), "/x/logo.png");
    EXPECT_EQ(danfe.GetFraseContingencia(), "CONT");
    EXPECT_EQ(danfe.GetFraseHomologacao(), "HOM");
    EXPECT_EQ(danfe.GetModeloRetrato(), "/x/r.rtm");
    EXPECT_EQ(danfe.GetModeloPaisagem(), "/x/p.rtm");
    EXPECT_EQ(danfe.GetLineDelimiter(), "|");
    EXPECT_EQ(danfe.GetQtdeCopias(), 2);
    EXPECT_EQ(danfe.GetInfCplMaxCol(), 80);
    EXPECT_EQ(danfe.GetInfCplMaxRow(), 9);
    EXPECT_TRUE(danfe.GetImprimirVolume());
}

// A bad VersaoManual or UF stops the load at that key. The TimeOut read before it is already 9,
// while UF stays MG and the DANFE copies keep their default of 1 rather than the 3 in the file.
TEST_F(CustomNFeConfigTest, ABadValueStopsTheLoadAtItsKey) {
    struct Case {
        const char* keys;
        const char* message;
    } const cases[] = {
        {"VersaoManual=5.0\r\nUF=RJ\r\n",
         "Versão do Manual informada: 5.0 não é suportada. \rUtilize: 2.0.2a, 3.0 ou 4.0"},
        {"UF=EX\r\n", "a sigla da UF EX, é inválida."},
        {"UF=\r\n", "a sigla da UF , é inválida."},
    };
    for (const Case& c : cases) {
        program_.Write("nfeConfig.ini", std::string("[NFE]\r\nTimeOut=9\r\n") + c.keys +
                                            "[DANFE]\r\nQtdeCopias=3\r\n");
        auto nfe = NewComponent();
        nfe->SetUF("MG");
        EXPECT_EQ(MessageOf<EvlxException>([&] { nfe->LoadConfig(""); }), c.message);
        EXPECT_EQ(nfe->GetTimeOut(), 9) << c.keys;
        EXPECT_EQ(nfe->GetUF(), "MG") << c.keys;
        EXPECT_EQ(nfe->GetDanfeSettings().GetQtdeCopias(), 1) << c.keys;
    }
}

// With no DANFE section, the copies, column and row limits and ImprimirVolume go back to their
// defaults of 1, 68, 7 and false. FraseHomologacao, ModeloRetrato and LineDelimiter keep the
// values set before. NFE falls back to manual 4.0, SP and a secure connection.
TEST_F(CustomNFeConfigTest, DanfeSectionDefaultsWhenAbsent) {
    program_.Write("nfeConfig.ini", "[NFE]\r\n");
    std::filesystem::create_directory(program_.Path() + "Esquemas");
    TDanfeSettings& danfe = nfe_->GetDanfeSettings();
    danfe.SetFraseHomologacao("MINHA FRASE");
    danfe.SetModeloRetrato("/meu/retrato.rtm");
    danfe.SetLineDelimiter(";");
    danfe.SetQtdeCopias(4);
    danfe.SetInfCplMaxCol(10);
    danfe.SetInfCplMaxRow(2);
    danfe.SetImprimirVolume(true);
    nfe_->LoadConfig("");
    EXPECT_EQ(danfe.GetFraseHomologacao(), "MINHA FRASE");
    EXPECT_EQ(danfe.GetModeloRetrato(), "/meu/retrato.rtm");
    EXPECT_EQ(danfe.GetLineDelimiter(), ";");
    EXPECT_EQ(danfe.GetQtdeCopias(), 1);
    EXPECT_EQ(danfe.GetInfCplMaxCol(), 68);
    EXPECT_EQ(danfe.GetInfCplMaxRow(), 7);
    EXPECT_FALSE(danfe.GetImprimirVolume());
    EXPECT_EQ(nfe_->GetVersaoManual(), TVersaoManual::vm40);
    EXPECT_EQ(nfe_->GetUF(), "SP");
    EXPECT_TRUE(nfe_->GetConexaoSegura());
    // The folder defaults lie under the program folder.
    EXPECT_EQ(nfe_->GetDiretorioTemplates(), program_.Path() + "Templates/vm40/");
    EXPECT_EQ(nfe_->GetDiretorioEsquemas(), program_.Path() + "Esquemas/vm40/");
}

// A bare name is saved next to the program with mode 0600, booleans as 0 or 1, and the manual as
// 2.0.2a. A fresh component loading the same name gets every value back, with the UF upper-cased
// and the same schemas folder.
TEST_F(CustomNFeConfigTest, SaveThenLoadGivesTheSameSettings) {
    nfe_->SetConexaoSegura(false);
    nfe_->SetProxy("proxy:8080");
    nfe_->SetSenha("segredo");
    nfe_->SetTimeOut(2000);
    nfe_->SetVersaoManual(TVersaoManual::vm202a);
    nfe_->SetUF("ba");
    nfe_->SetDiretorioEsquemas("Esquemas/vm30/");
    nfe_->GetDanfeSettings().SetImprimirVolume(true);
    nfe_->GetDanfeSettings().SetFraseHomologacao("SEM VALOR");
    nfe_->SaveConfig("salvo.ini");

    const std::string file = program_.Path() + "salvo.ini";
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    const IniFile ini(file);
    EXPECT_EQ(ini.ReadString("NFE", "ConexaoSegura", ""), "0");
    EXPECT_EQ(ini.ReadString("NFE", "VersaoManual", ""), "2.0.2a");
    EXPECT_EQ(ini.ReadString("DANFE", "ImprimirVolume", ""), "1");

    auto reloaded = NewComponent();
    reloaded->LoadConfig("salvo.ini");
    EXPECT_FALSE(reloaded->GetConexaoSegura());
    EXPECT_EQ(reloaded->GetProxy(), "proxy:8080");
    EXPECT_EQ(reloaded->GetSenha(), "segredo");
    EXPECT_EQ(reloaded->GetTimeOut(), 2000);
    EXPECT_EQ(reloaded->GetVersaoManual(), TVersaoManual::vm202a);
    EXPECT_EQ(reloaded->GetUF(), "BA");
    EXPECT_EQ(reloaded->GetDiretorioEsquemas(), nfe_->GetDiretorioEsquemas());
    EXPECT_TRUE(reloaded->GetDanfeSettings().GetImprimirVolume());
    EXPECT_EQ(reloaded->GetDanfeSettings().GetFraseHomologacao(), "SEM VALOR");
}

// The line break would have added a Senha line of its own. SaveConfig raises before the file is
// created.
TEST_F(CustomNFeConfigTest, SaveConfigRefusesLineBreaksBeforeWritingAnything) {
    nfe_->SetProxy("proxy\r\nSenha=x");
    EXPECT_EQ(MessageOf<EvlxConfigINIException>([&] { nfe_->SaveConfig(""); }),
              "O valor de Proxy não pode conter quebras de linha.");
    EXPECT_FALSE(FileExists(program_.Path() + "nfeConfig.ini"));
}

// CheckConfig raises on the first wrong setting, in this order: an empty CNPJ, a CNPJ not 14
// characters long, a log folder whose parent is missing, then the homologation servers file, then
// in production the production file. Only the length of the CNPJ is checked, so 14 letters pass.
TEST_F(CustomNFeConfigTest, CheckConfigReportsTheFirstWrongSetting) {
    const std::string hom = program_.Path() + "nfeServidoresHom.ini";
    const std::string prod = program_.Path() + "nfeServidoresProd.ini";
    struct Case {
        const char* cnpj;
        const char* logFolder;
        bool homExists;
        TAmbienteKind ambiente;
        std::string message;
    } const cases[] = {
        {"", "Log", true, akHomologacao, "O campo CNPJ está vazio."},
        {"1234567800019", "Log", true, akHomologacao,
         "O CNPJ não possui 14 digitos. 1234567800019"},
        {"12345678000195", "sem/pai/Log", true, akHomologacao,
         "O diretório para salvar os Logs, é inválido. " + program_.Path() + "sem/pai/Log"},
        {"12345678000195", "Log", false, akProducao,
         "Caminho dos servidores de Homologação inválido. " + hom},
        {"12345678000195", "Log", true, akProducao,
         "Caminho dos servidores de Produção inválido. " + prod},
        {"ABCDEFGHIJKLMN", "Log", true, akHomologacao, "no exception"},
    };
    // The homologation file is removed and written again for each case, so each case decides
    // whether it exists. The production file is never written.
    for (const Case& c : cases) {
        std::filesystem::remove(hom);
        if (c.homExists) program_.Write("nfeServidoresHom.ini", "[SP]\r\n");
        nfe_->SetCNPJ(c.cnpj);
        nfe_->SetDiretorioLog(c.logFolder);
        nfe_->SetAmbiente(c.ambiente);
        EXPECT_EQ(MessageOf<EvlxNFeException>([&] { nfe_->CheckConfig(); }), c.message);
    }
    // The log folder was made, one level deep.
    EXPECT_TRUE(DirectoryExists(program_.Path() + "Log"));
}

}  // namespace
}  // namespace trevolan::testing
