/*
 * Tests of TvlxCustomGov through the TestGov subclass: its starting state and state codes, naming
 * and writing log files, the servers file for each environment, saving and loading the
 * configuration file, schema validation errors, the CNPJ taken from a certificate name, and XML
 * escaping. Each test gets fresh certificate stores, a temporary folder set as the program folder
 * by ProgramFolderOverride, and a new component, so relative names resolve inside that temporary
 * folder. Tests that name log files fix the time with SetClock so the names can be predicted.
 * Tests that hand a file to another user run only as root and are skipped otherwise.
 */
#include "nfe/component/custom_gov.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "nfe/certificate_helpers.h"
#include "fixtures/test_support.h"
#include "foundation/exceptions/exceptions.h"
#include "foundation/xml/schema_validator.h"
#include "platform/file_io.h"
#include "nfe/test_gov.h"

namespace trevolan::testing {
namespace {

// Members are built in the order they are declared. So the program folder override is already in
// force when gov_ is created, and the component sees the temporary folder from the start.
class CustomGovTest : public ::testing::Test {
protected:
    TemporaryCertificateStores stores_;
    TemporaryFolder program_;
    ProgramFolderOverride programFolder_{program_.Path()};
    std::unique_ptr<TestGov> gov_ = TvlxCustomGov::Create<TestGov>();
};

// A new component is in homologation ("2") for SP with code 35, no timeout, invalid certificates
// refused, schema checking off and a mail timeout of 30000. Production gives "1". A kind that
// matches neither gives an empty string.
TEST_F(CustomGovTest, StartsWithTheSpecifiedState) {
    EXPECT_EQ(gov_->GetAmbiente(), akHomologacao);
    EXPECT_EQ(gov_->GetAmbienteStr(), "2");
    EXPECT_EQ(gov_->GetLocal(), "SP");
    EXPECT_EQ(gov_->GetCodigoLocal(), "35");
    EXPECT_EQ(gov_->GetTimeOut(), 0);
    EXPECT_FALSE(gov_->GetIgnoreInvalidCertificates());
    EXPECT_FALSE(gov_->GetValidarEsquemaAntesEnvio());
    EXPECT_EQ(gov_->GetEmailSettings().GetTimeOut(), 30000);
    EXPECT_EQ(gov_->GetArquivoServidoresHom(), "nfeServidoresHom.ini");
    EXPECT_EQ(gov_->GetDiretorioTemplates(), "Templates/");
    gov_->SetAmbiente(akProducao);
    EXPECT_EQ(gov_->GetAmbienteStr(), "1");
    gov_->SetAmbiente(static_cast<TAmbienteKind>(4));
    EXPECT_EQ(gov_->GetAmbienteStr(), "");
}

// SetLocal accepts a listed state in lower case, keeps the case it was given, and still finds the
// state's code. An unknown state raises EvlxException and leaves the previous Local in place.
TEST_F(CustomGovTest, LocalAcceptsListedStatesInAnyCase) {
    gov_->SetLocal("rj");
    EXPECT_EQ(gov_->GetLocal(), "rj");
    EXPECT_EQ(gov_->GetCodigoLocal(), "33");
    EXPECT_EQ(MessageOf<EvlxException>([&] { gov_->SetLocal("XX"); }),
              "Valor inválido para Local: XX");
    EXPECT_EQ(gov_->GetLocal(), "rj");
}

// GerarNomeArquivoLog joins with hyphens the clock's time to the second, the milliseconds without
// padding, the id if it is not empty, and the kind, then adds .xml. For example, 7 ms with id 123
// and kind rec ends in -7-123-rec.xml, and 0 ms gives -0-.
TEST_F(CustomGovTest, LogFileNames) {
    struct Case {
        int milliseconds;
        const char* kind;
        const char* id;
        const char* expected;
    } const cases[] = {
        {7, "ped-sta", "", "2011-01-02-09-05-03-7-ped-sta.xml"},
        {7, "rec", "123", "2011-01-02-09-05-03-7-123-rec.xml"},
        {999, "sta", "", "2011-01-02-09-05-03-999-sta.xml"},
        {0, "ped-can", "35110111222333000181550010000012341000012345",
         "2011-01-02-09-05-03-0-35110111222333000181550010000012341000012345-ped-can.xml"},
    };
    for (const Case& c : cases) {
        // Each case sets its own clock, so the milliseconds are the only part of the time that
        // differs between the expected names.
        gov_->SetClock([&] { return LocalMoment(c.milliseconds); });
        std::string name;
        gov_->GerarNomeArquivoLog(c.kind, c.id, name);
        EXPECT_EQ(name, c.expected);
    }
}

// Backslashes in the log folder become separators, and GravarLog creates the folder as needed.
// Each text is appended with CRLF to the file named from the fixed clock, so the first two writes
// share one file, and the accented text is kept as given. A name passed in replaces the generated
// one. After each write, OnLog receives the kind, the id and the full path.
TEST_F(CustomGovTest, GravarLogCreatesTheFolderAppendsAndTellsOnLog) {
    gov_->SetClock([] { return LocalMoment(7); });
    gov_->SetDiretorioLog("Registros\\Trocas");
    std::vector<std::string> told;
    gov_->SetOnLog([&](const std::string& kind, const std::string& id, const std::string& path) {
        told.push_back(kind + "|" + id + "|" + path);
    });
    gov_->GravarLog("<a>é</a>", "ped-sta", "", "");
    gov_->GravarLog("<b/>", "ped-sta", "", "");
    gov_->GravarLog("<c/>", "sta", "", "escolhido.xml");

    const std::string folder = program_.Path() + "Registros/Trocas/";
    const std::string first = folder + "2011-01-02-09-05-03-7-ped-sta.xml";
    EXPECT_EQ(ReadFile(first), "<a>é</a>\r\n<b/>\r\n");
    EXPECT_EQ(ReadFile(folder + "escolhido.xml"), "<c/>\r\n");
    ASSERT_EQ(told.size(), 3u);
    EXPECT_EQ(told[0], "ped-sta||" + first);
    EXPECT_EQ(told[2], "sta||" + folder + "escolhido.xml");
}

// An empty log folder raises EvlxLogException with nothing after the colon. A folder that cannot
// be made because one part of its path is an ordinary file raises the same exception naming that
// folder.
TEST_F(CustomGovTest, GravarLogRefusesAnEmptyOrUncreatableFolder) {
    gov_->SetDiretorioLog("");
    EXPECT_EQ(MessageOf<EvlxLogException>([&] { gov_->GravarLog("<a/>", "sta", "", ""); }),
              "Diretório de log não pode ser criado ou está vazio: ");
    program_.Write("arquivo", "x");
    gov_->SetDiretorioLog(program_.Path() + "arquivo/Log");
    EXPECT_EQ(
        MessageOf<EvlxLogException>([&] { gov_->GravarLog("<a/>", "sta", "", ""); }),
        "Diretório de log não pode ser criado ou está vazio: " + program_.Path() + "arquivo/Log");
}

// A log folder named through a shared folder: another user's link there to a private folder
// takes none of the log's folders into it, while plain nested folders are still made.
TEST_F(CustomGovTest, GravarLogMakesNoFolderBehindAnotherUsersLinkInASharedFolder) {
    // Only root can give the link to another user, and that needs a nobody account to exist.
    const std::optional<UserIds> nobody = NobodyIds();
    if (::geteuid() != 0 || !nobody) GTEST_SKIP() << "only root may give a link to another user";
    const std::string shared = MakeSharedFolder(program_.Path() + "shared");
    const std::string privateFolder = program_.Path() + "private";
    ASSERT_EQ(::mkdir(privateFolder.c_str(), 0700), 0);
    const std::string link = shared + "/lnk";
    std::filesystem::create_symlink(privateFolder, link);
    ASSERT_EQ(::lchown(link.c_str(), nobody->uid, nobody->gid), 0);

    // A log folder reached through the other user's link in the shared folder is refused before
    // any part of it is made, which the still-empty private folder shows.
    gov_->SetDiretorioLog(link + "/Log/sub/");
    EXPECT_EQ(MessageOf<EvlxLogException>([&] { gov_->GravarLog("<a/>", "sta", "", "x.xml"); }),
              "Diretório de log não pode ser criado ou está vazio: " + link + "/Log/sub/");
    EXPECT_TRUE(std::filesystem::is_empty(privateFolder));

    // The same nested path made directly inside the shared folder is created, and the log is
    // written there.
    gov_->SetDiretorioLog(shared + "/Log/sub/");
    gov_->GravarLog("<a/>", "sta", "", "x.xml");
    EXPECT_EQ(ReadFile(shared + "/Log/sub/x.xml"), "<a/>\r\n");
}

// Backslashes count as separators. Any .. part of the path, whether in the name or carried into
// the generated name by the id, raises EvlxLogException before anything is written. Dots inside a
// single part, as in a..b.xml or ..x.xml, are ordinary names and are written.
TEST_F(CustomGovTest, GravarLogRefusesNamesThatLeaveTheLogFolder) {
    gov_->SetDiretorioLog("Log\\Trocas");
    const std::string folder = program_.Path() + "Log/Trocas/";
    struct Case {
        const char* name;
        const char* id;
        bool refused;
    } const cases[] = {
        {"../../escaped.xml", "", true},
        {"..\\..\\escaped.xml", "", true},
        {"sub/../../escaped.xml", "", true},
        {"..", "", true},
        {"", "/../../escaped", true},
        {"a..b.xml", "", false},
        {"..x.xml", "", false},
    };
    for (const Case& c : cases) {
        const auto write = [&] { gov_->GravarLog("<a/>", "sta", c.id, c.name); };
        if (c.refused) {
            EXPECT_TRUE(MessageOf<EvlxLogException>(write).starts_with(
                "O nome do arquivo de log não pode levar para fora da pasta de log: "))
                << c.name << c.id;
        } else {
            write();
            EXPECT_EQ(ReadFile(folder + c.name), "<a/>\r\n");
        }
    }
    // No escaped file appeared one or two folders above the log folder.
    EXPECT_FALSE(std::filesystem::exists(program_.Path() + "escaped.xml"));
    EXPECT_FALSE(std::filesystem::exists(program_.Path() + "Log/escaped.xml"));
}

// Files may grow to limitBytes while it lives, so a write beyond fails as on a full disk, with
// the signal of the limit ignored; as root too, and without a filesystem to mount.
class FileSizeLimit {
public:
    // Saves the current limits and ignores SIGXFSZ, so a write past the limit fails with an error
    // instead of ending the process. Only the soft limit is lowered; keeping the hard limit lets
    // the destructor raise it back without privilege.
    explicit FileSizeLimit(rlim_t limitBytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{limitBytes, saved_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Restores the saved limit and the previous handler, undoing the constructor's steps in
    // reverse order.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    // Copying is not allowed, since a copy would restore the saved limit and handler a second
    // time.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*previousHandler_)(int) = nullptr;
};

// The existing file holds 3000 letters plus CRLF, which is 3002 bytes. Adding 5002 more would pass
// the 4096-byte limit, and so would a new file of 5002. Either way GravarLog must raise
// EvlxLogException naming the path, create no new file, and leave the existing one byte for byte
// as it was.
TEST_F(CustomGovTest, ALogThatDoesNotFitLeavesOnlyWholeFiles) {
    gov_->SetDiretorioLog("Log");
    const std::string folder = program_.Path() + "Log/";
    const std::string earlier(3000, 'a');
    gov_->GravarLog(earlier, "sta", "", "existente.xml");
    struct Case {
        const char* name;
        std::string before;  // the file as it stays
    } const cases[] = {
        {"novo.xml", ""},
        {"existente.xml", earlier + "\r\n"},
    };
    for (const Case& c : cases) {
        const std::string path = folder + c.name;
        std::string message;
        {
            // The limit applies only during the GravarLog call, so the test's own reads and
            // directory listing run without it.
            const FileSizeLimit limit(4096);
            message = MessageOf<EvlxLogException>(
                [&] { gov_->GravarLog(std::string(5000, 'b'), "sta", "", c.name); });
        }
        // The directory listing below also shows that the failed writes left no temporary or
        // partial file behind.
        EXPECT_EQ(message, "Não foi possível gravar o log no arquivo " + path + ".");
        if (c.before.empty()) {
            EXPECT_FALSE(std::filesystem::exists(path)) << c.name;
        } else {
            EXPECT_EQ(ReadFile(path), c.before) << c.name;
        }
    }
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"existente.xml"});
}

// GetServersIni loads the homologation or production servers file from the program folder
// according to the environment, and raises EvlxFileNotFoundException naming the file if it is
// missing. Repeated calls for the same file return the same object, and asking for section "sp"
// still finds [SP].
TEST_F(CustomGovTest, ServersFileFollowsTheEnvironment) {
    EXPECT_EQ(MessageOf<EvlxFileNotFoundException>([&] { gov_->GetServersIni(); }),
              "O arquivo de servidores informado não existe: " + program_.Path() +
                  "nfeServidoresHom.ini");
    program_.Write("nfeServidoresHom.ini", "[SP]\r\nNfeStatusServico=https://hom\r\n");
    program_.Write("nfeServidoresProd.ini", "[SP]\r\nNfeStatusServico=https://prod\r\n");
    IniFile* homologation = &gov_->GetServersIni();
    EXPECT_EQ(homologation->ReadString("SP", "NfeStatusServico", ""), "https://hom");
    EXPECT_EQ(&gov_->GetServersIni(), homologation);  // the same file keeps its object

    gov_->SetAmbiente(akProducao);
    EXPECT_EQ(gov_->GetServersIni().ReadString("sp", "NfeStatusServico", ""), "https://prod");

    // Outside both environments no servers are in force, not even those held before.
    gov_->SetAmbiente(static_cast<TAmbienteKind>(2));
    // Outside both environments the returned object has no file name, and ServersInForce is null.
    EXPECT_EQ(gov_->GetServersIni().FileName(), "");
    EXPECT_EQ(gov_->ServersInForce(), nullptr);

    // A servers file missing for a while keeps the servers read from it, and only those.
    gov_->SetAmbiente(akProducao);
    const std::shared_ptr<const IniFile> production = gov_->ServersInForce();
    ASSERT_NE(production, nullptr);
    // Deleting the production file keeps the same shared object in force. Pointing production at a
    // different, missing file raises and leaves nothing in force, so old servers never stand in
    // for another file.
    std::filesystem::remove(program_.Path() + "nfeServidoresProd.ini");
    EXPECT_EQ(gov_->ServersInForce(), production);
    EXPECT_EQ(production->FileName(), program_.Path() + "nfeServidoresProd.ini");
    gov_->SetArquivoServidoresProd("outraEmpresa.ini");
    EXPECT_EQ(
        MessageOf<EvlxFileNotFoundException>([&] { gov_->GetServersIni(); }),
        "O arquivo de servidores informado não existe: " + program_.Path() + "outraEmpresa.ini");
    EXPECT_EQ(gov_->ServersInForce(), nullptr);
}

// A name of only spaces resolves to nfeConfig.ini in the program folder. Without the create flag a
// missing file raises EvlxException. With the flag the file is opened, and GetConfigINI holds it
// until FecharArquivoConfig clears it.
TEST_F(CustomGovTest, ConfigurationFileMustExistUnlessCreated) {
    EXPECT_EQ(
        MessageOf<EvlxException>([&] { gov_->AbrirArquivoConfig("  ", false); }),
        "Arquivo de configuração \"" + program_.Path() + "nfeConfig.ini\" não foi encontrado");
    gov_->AbrirArquivoConfig("", true);
    ASSERT_NE(gov_->GetConfigINI(), nullptr);
    EXPECT_EQ(gov_->GetNomeArquivoConfig(), program_.Path() + "nfeConfig.ini");
    gov_->FecharArquivoConfig();
    EXPECT_EQ(gov_->GetConfigINI(), nullptr);
}

// SaveConfig writes the NFE keys in a fixed order, then a blank line, then the MAIL section, all
// with CRLF line ends. DiretorioTemplates is written with a trailing backslash, while
// DiretorioEsquemas comes out as a full path under the program folder. The proxy is set but is not
// among the written keys.
TEST_F(CustomGovTest, SaveConfigWritesTheKeysInOrder) {
    gov_->AbrirArquivoConfig("", true);
    gov_->SetSectionINI("NFE");
    gov_->SetCNPJ("11222333000181");
    gov_->SetAmbiente(akProducao);
    gov_->SetDiretorioLog("Registros");
    gov_->SetValidarEsquemaAntesEnvio(true);
    gov_->SetProxy("proxy:3128");
    gov_->SetArquivoCadeiaCertificados("Certificados/icp-brasil.pem");
    TvlxEmailSettings& mail = gov_->GetEmailSettings();
    mail.SetServidorSmtp("smtp.exemplo.com.br");
    mail.SetEmailRemetente("nfe@exemplo.com.br");
    mail.SetAssunto("Nota fiscal eletrônica");
    mail.SetMensagem("Segue a nota.");
    mail.SetUsuario("nfe");
    mail.SetSenha("segredo");
    mail.SetEmailDestinatario("cliente@exemplo.com.br");
    mail.SetCCo("arquivo@exemplo.com.br");
    mail.SetCC("contador@exemplo.com.br");
    mail.SetAutenticacao(true);
    mail.SetPorta(587);
    gov_->SaveConfig("");

    const std::string file = program_.Path() + "nfeConfig.ini";
    EXPECT_EQ(ReadFile(file),
              "[NFE]\r\n"
              "Repositorio=CURRENT_USER_STORE\r\n"
              "NomeCertificado=\r\n"
              "PINCODE=\r\n"
              "DiretorioTemplates=Templates\\\r\n"
              "DiretorioEsquemas=" +
                  program_.Path() +
                  "Esquemas/\r\n"
                  "CNPJ=11222333000181\r\n"
                  "ArquivoServidoresHom=nfeServidoresHom.ini\r\n"
                  "ArquivoServidoresProd=nfeServidoresProd.ini\r\n"
                  "Ambiente=1\r\n"
                  "DiretorioLog=Registros\r\n"
                  "ValidarEsquema=1\r\n"
                  "ArquivoCadeiaCertificados=Certificados/icp-brasil.pem\r\n"
                  "\r\n"
                  "[MAIL]\r\n"
                  "Servidor=smtp.exemplo.com.br\r\n"
                  "EmailRemetente=nfe@exemplo.com.br\r\n"
                  "Assunto=Nota fiscal eletrônica\r\n"
                  "Mensagem=Segue a nota.\r\n"
                  "Usuario=nfe\r\n"
                  "Senha=segredo\r\n"
                  "TimeOut=30000\r\n"
                  "EmailDestinatario=cliente@exemplo.com.br\r\n"
                  "CCo=arquivo@exemplo.com.br\r\n"
                  "CC=contador@exemplo.com.br\r\n"
                  "Autenticacao=1\r\n"
                  "Porta=587\r\n");
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    // The saved file can be read and written only by its owner, even though it holds the mail
    // password.
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    // A fresh component reading the file back gets the NFE and mail values SaveConfig wrote,
    // including the mail password, CC and BCC.
    auto reloaded = TvlxCustomGov::Create<TestGov>();
    reloaded->AbrirArquivoConfig(file, false);
    reloaded->SetSectionINI("NFE");
    reloaded->LoadConfig("");
    EXPECT_EQ(reloaded->GetCNPJ(), "11222333000181");
    EXPECT_EQ(reloaded->GetAmbiente(), akProducao);
    EXPECT_EQ(reloaded->GetDiretorioLog(), "Registros");
    EXPECT_TRUE(reloaded->GetValidarEsquemaAntesEnvio());
    EXPECT_EQ(reloaded->GetProxy(), "");  // the proxy keys are written elsewhere
    EXPECT_EQ(reloaded->GetArquivoCadeiaCertificados(), "Certificados/icp-brasil.pem");
    const TvlxEmailSettings& read = reloaded->GetEmailSettings();
    EXPECT_EQ(read.GetServidorSmtp(), "smtp.exemplo.com.br");
    EXPECT_EQ(read.GetAssunto(), "Nota fiscal eletrônica");
    EXPECT_EQ(read.GetSenha(), "segredo");
    EXPECT_EQ(read.GetCC(), "contador@exemplo.com.br");
    EXPECT_EQ(read.GetCCo(), "arquivo@exemplo.com.br");
    EXPECT_TRUE(read.GetAutenticacao());
    EXPECT_EQ(read.GetPorta(), 587);
}

// Ambiente 1 loads as production, and 2 or a missing key as homologation. 7 loads as kind 6, so an
// unlisted number is not refused. In every case the proxy, user, mail timeout of 30000, port 0 and
// server file defaults come out the same. The Log folder is made before the loop, and the expected
// log folder is the program folder's Log/.
TEST_F(CustomGovTest, LoadConfigReadsTheEnvironmentAndDefaults) {
    struct Case {
        const char* ambiente;
        int expected;
    } const cases[] = {{"1", akProducao}, {"2", akHomologacao}, {nullptr, akHomologacao}, {"7", 6}};
    std::filesystem::create_directory(program_.Path() + "Log");
    for (const Case& c : cases) {
        std::string body = "[NFE]\r\nProxy=proxy:3128\r\nUsuario=ana\r\nSenha=s\r\n";
        if (c.ambiente != nullptr) body += std::string("Ambiente=") + c.ambiente + "\r\n";
        const std::string file = program_.Write("lido.ini", body);
        auto gov = TvlxCustomGov::Create<TestGov>();
        gov->AbrirArquivoConfig(file, false);
        gov->SetSectionINI("NFE");
        gov->LoadConfig("");
        EXPECT_EQ(static_cast<int>(gov->GetAmbiente()), c.expected);
        EXPECT_EQ(gov->GetProxy(), "proxy:3128");
        EXPECT_EQ(gov->GetUsuario(), "ana");
        EXPECT_EQ(gov->GetEmailSettings().GetTimeOut(), 30000);
        EXPECT_EQ(gov->GetEmailSettings().GetPorta(), 0);
        EXPECT_EQ(gov->GetDiretorioLog(), program_.Path() + "Log/");
        EXPECT_EQ(gov->GetArquivoServidoresProd(), "nfeServidoresProd.ini");
    }
}

// A line break in the mail message would add its own line to the file. SaveConfig raises
// EvlxConfigINIException before creating anything, so no config file exists afterwards.
TEST_F(CustomGovTest, SaveConfigRefusesLineBreaksBeforeWritingAnything) {
    gov_->AbrirArquivoConfig("", true);
    gov_->SetSectionINI("NFE");
    gov_->GetEmailSettings().SetMensagem("Prezado cliente,\r\nsegue a nota.");
    EXPECT_EQ(MessageOf<EvlxConfigINIException>([&] { gov_->SaveConfig(""); }),
              "O valor de Mensagem não pode conter quebras de linha.");
    EXPECT_FALSE(FileExists(program_.Path() + "nfeConfig.ini"));
}

// ValidarEsquemaArquivo empties GetErrosValidador even while validation is off, which drops
// "antigo". With validation on, the two bad ints give two kept errors and a SchemaValidationError.
// A valid file then leaves the list empty.
TEST_F(CustomGovTest, SchemaValidationKeepsEveryErrorLine) {
    const std::string schema = program_.Write(
        "nota.xsd",
        R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" targetNamespace="urn:nota" )"
        R"(xmlns="urn:nota" elementFormDefault="qualified">)"
        R"(<xs:element name="nota"><xs:complexType><xs:sequence>)"
        R"(<xs:element name="a" type="xs:int"/><xs:element name="b" type="xs:int"/>)"
        R"(</xs:sequence></xs:complexType></xs:element></xs:schema>)");
    const std::string invalid = R"(<nota xmlns="urn:nota"><a>x</a><b>y</b></nota>)";
    gov_->GetErrosValidador().Add("antigo");
    gov_->ValidarEsquemaArquivo(invalid, "urn:nota", schema);
    EXPECT_EQ(gov_->GetErrosValidador().Count(), 0u);  // validation is off

    gov_->SetValidarEsquemaAntesEnvio(true);
    EXPECT_THROW(gov_->ValidarEsquemaArquivo(invalid, "urn:nota", schema), SchemaValidationError);
    EXPECT_EQ(gov_->GetErrosValidador().Count(), 2u);
    gov_->ValidarEsquemaArquivo(R"(<nota xmlns="urn:nota"><a>1</a><b>2</b></nota>)", "urn:nota",
                                schema);
    EXPECT_EQ(gov_->GetErrosValidador().Count(), 0u);
}

// The CNPJ is the text after the first colon of the name, up to the next comma or colon. A name
// with no colon gives an empty CNPJ. When nothing follows, the text runs to the end of the list,
// so the CRLF of its only line is kept.
TEST_F(CustomGovTest, CnpjOfTheCertificateName) {
    struct Case {
        const char* name;
        const char* cnpj;
    } const cases[] = {
        {"CN=EMPRESA LTDA:11222333000181, O=ICP-Brasil", "11222333000181"},
        {"CN=EMPRESA LTDA, O=ICP-Brasil", ""},
        {"CN=EMPRESA:1234", "1234\r\n"},
        {"CN=A:11222333000181:99", "11222333000181"},
    };
    for (const Case& c : cases) {
        // Set without loading: the name list alone is read.
        gov_->GetNomeCertificado().StringList::SetText(c.name);
        EXPECT_EQ(gov_->GetCNPJCertificado(), c.cnpj) << c.name;
    }
}

// Each non-ASCII code point becomes one decimal character reference, including one above the
// 16-bit range (119070), and & becomes &amp;. DesescaparXml turns the references back into the
// same text.
TEST_F(CustomGovTest, EscapesAndUnescapesXmlText) {
    EXPECT_EQ(gov_->EscaparXml("Ação & 𝄞"), "A&#231;&#227;o &amp; &#119070;");
    EXPECT_EQ(gov_->DesescaparXml("A&#231;&#227;o &amp; &#119070;"), "Ação & 𝄞");
}

}  // namespace
}  // namespace trevolan::testing
