/*
 * Tests TvlxRede, which holds a network folder's path, drive letter, user and password. Also tests
 * ReconnectNetworkDrive, which reads that setup from the [REDE] section of nfeConfig.ini in the
 * program folder and mounts the folder through a NetworkMounter. FakeMounter stands in for the
 * system mounter and records each call, while FakeClock makes the reconnect wait run at once and
 * counts its pauses. Connection codes become EvlxRedeException messages. The last tests drive the
 * system mounter and its errno mapping directly.
 */
#include "foundation/files/network_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/fake_clock.h"
#include "fixtures/test_support.h"
#include "foundation/exceptions/exceptions.h"

namespace trevolan {
namespace {

using testing::FakeClock;
using testing::ProgramFolderOverride;
using testing::TemporaryFolder;

// Records what is asked of it; the folder becomes reachable after a set number of checks
// that follow a connection.
class FakeMounter : public NetworkMounter {
public:
    int Connect(const std::string& folder, const std::string& user) override {
        connects.push_back({folder, user});
        return connectResult;
    }
    void Disconnect(const std::string& folder) override { disconnects.push_back(folder); }
    // Once a connection is recorded, each check counts down: with checksUntilReachable at 4, the
    // first four checks fail and the fifth succeeds. Before any Connect, or while the count is
    // negative, the folder stays unreachable unless reachable is set.
    bool IsReachable(const std::string& folder) override {
        checkedFolders.push_back(folder);
        if (reachable) return true;
        if (connects.empty() || checksUntilReachable < 0) return false;
        return --checksUntilReachable < 0;
    }

    struct Connection {
        std::string folder;
        std::string user;
    };
    std::vector<Connection> connects;
    std::vector<std::string> disconnects;
    std::vector<std::string> checkedFolders;
    int connectResult = 0;
    bool reachable = false;
    // Checks after a connection that still fail; negative: never reachable.
    int checksUntilReachable = -1;
};

// Runs the action and returns the message of the EvlxRedeException it throws. The Conectar cases
// below compare against "no exception" where nothing should be thrown.
template <class Action>
std::string RedeFailure(Action action) {
    return testing::MessageOf<EvlxRedeException>(action);
}

class NetworkFolderTest : public ::testing::Test {
protected:
    // A decoy section with its own DIRETORIO key comes first, so the tests show that LoadConfig
    // reads the [REDE] section, in any letter case, and not the first matching key in the file.
    void WriteConfig(const std::string& section) {
        folder_.Write("nfeConfig.ini", "[Outro]\r\nDIRETORIO=/errado\r\n" + section);
    }

    TemporaryFolder folder_;
    ProgramFolderOverride programFolder_{folder_.Path()};
    FakeMounter mounter_;
    FakeClock clock_;
};

// SetPath turns backslashes into slashes and drops exactly one trailing separator, so "/mnt/nfe//"
// keeps one slash. SetUnidade accepts a single letter, including a non-ASCII one, or an empty
// value.
TEST_F(NetworkFolderTest, SettersKeepTheirRules) {
    TvlxRede rede(mounter_);
    const struct {
        std::string given;
        std::string stored;
    } paths[] = {
        {"/mnt/nfe/", "/mnt/nfe"},
        {"/mnt/nfe//", "/mnt/nfe/"},
        {"\\\\srv\\nfe\\", "//srv/nfe"},
        {"/mnt/nfe", "/mnt/nfe"},
        {"", ""},
    };
    for (const auto& path : paths) {
        rede.SetPath(path.given);
        EXPECT_EQ(rede.GetPath(), path.stored) << path.given;
    }
    for (const std::string letter : {"Z", "", "Ç"}) {
        rede.SetUnidade(letter);
        EXPECT_EQ(rede.GetUnidade(), letter);
    }
    // A rejected letter throws and leaves the previous value "Ç" in place.
    EXPECT_EQ(RedeFailure([&] { rede.SetUnidade("Z:"); }),
              "Informe somente uma letra para mapear a unidade.");
    EXPECT_EQ(rede.GetUnidade(), "Ç");
    rede.SetUsuario("nfe");
    rede.SetSenha("segredo");
    EXPECT_EQ(rede.GetUsuario(), "nfe");
    EXPECT_EQ(rede.GetSenha(), "segredo");
}

TEST_F(NetworkFolderTest, VerificarParametrosNamesTheMissingSetting) {
    TvlxRede rede(mounter_);
    // The drive letter is checked before the path, so with neither set the letter is the one
    // named.
    EXPECT_EQ(RedeFailure([&] { rede.VerificarParametros(); }), "A unidade nao foi informada.");
    rede.SetPath("/mnt/nfe");
    EXPECT_EQ(RedeFailure([&] { rede.VerificarParametros(); }), "A unidade nao foi informada.");
    rede.SetPath("");
    rede.SetUnidade("Z");
    EXPECT_EQ(RedeFailure([&] { rede.VerificarParametros(); }),
              "O caminho da rede nao foi informado.");
    // Conectar and Desconectar run the same checks and throw before the mounter is ever called.
    EXPECT_EQ(RedeFailure([&] { rede.Conectar(); }), "O caminho da rede nao foi informado.");
    EXPECT_EQ(RedeFailure([&] { rede.Desconectar(); }), "O caminho da rede nao foi informado.");
    EXPECT_TRUE(mounter_.connects.empty());
    EXPECT_TRUE(mounter_.disconnects.empty());
}

TEST_F(NetworkFolderTest, LoadConfigReadsTheRedeSection) {
    TvlxRede rede(mounter_);
    rede.SetPath("/antes");
    // With no config file, LoadConfig keeps the values already set.
    rede.LoadConfig();
    EXPECT_EQ(rede.GetPath(), "/antes");

    WriteConfig("[rede]\r\ndiretorio=/mnt/nfe\\\r\nUNIDADE=Z\r\nUSUARIO=nfe\r\nSENHA=segredo\r\n");
    rede.LoadConfig();
    EXPECT_EQ(rede.GetPath(), "/mnt/nfe");
    EXPECT_EQ(rede.GetUnidade(), "Z");
    EXPECT_EQ(rede.GetUsuario(), "nfe");
    EXPECT_EQ(rede.GetSenha(), "segredo");

    // A later file with fewer keys clears the ones it leaves out.
    WriteConfig("[REDE]\r\nDIRETORIO=/mnt/outro\r\n");
    rede.LoadConfig();
    EXPECT_EQ(rede.GetPath(), "/mnt/outro");
    EXPECT_EQ(rede.GetUnidade(), "");
    EXPECT_EQ(rede.GetUsuario(), "");

    // An invalid UNIDADE in the file throws the same message as SetUnidade.
    WriteConfig("[REDE]\r\nDIRETORIO=/mnt/nfe\r\nUNIDADE=Z:\r\n");
    EXPECT_EQ(RedeFailure([&] { rede.LoadConfig(); }),
              "Informe somente uma letra para mapear a unidade.");
}

// Connect receives the user only when both user and password are set; otherwise it gets an empty
// user. The path reaches it with its trailing slash already removed by SetPath.
TEST_F(NetworkFolderTest, ConectarPassesTheUserOnlyWithBothCredentials) {
    const struct {
        std::string user;
        std::string password;
        std::string passed;
    } cases[] = {
        {"nfe", "segredo", "nfe"},
        {"nfe", "", ""},
        {"", "segredo", ""},
        {"", "", ""},
    };
    for (const auto& testCase : cases) {
        FakeMounter mounter;
        TvlxRede rede(mounter);
        rede.SetUnidade("Z");
        rede.SetPath("/mnt/nfe/");
        rede.SetUsuario(testCase.user);
        rede.SetSenha(testCase.password);
        rede.Conectar();
        ASSERT_EQ(mounter.connects.size(), 1u);
        EXPECT_EQ(mounter.connects[0].folder, "/mnt/nfe");
        EXPECT_EQ(mounter.connects[0].user, testCase.passed);
    }
}

// Each listed code from Connect becomes "Error <code> <text>". Zero, 85 and the unlisted code
// raise nothing. Every case builds a new TvlxRede on the shared mounter_ after setting
// connectResult.
TEST_F(NetworkFolderTest, ConectarWordsTheListedErrorsAndIgnoresOthers) {
    const struct {
        int code;
        std::string message;
    } cases[] = {
        {5, "Error 5 Acesso Negado."},
        {53, "Error 53 Caminho não encontrado ou inválido ou computador da rede desligado."},
        {66, "Error 66 Tipo de dispositivo local ou recurso inválido."},
        {170, "Error 170 Rede congestionada."},
        {1200, "Error 1200 Letra atribuída a unidade já é reservada ou inválida."},
        {1202, "Error 1202 Um mapeamento com esta letra já existe."},
        {1203, "Error 1203 Rede ou caminho não encontrado ou inválido."},
        {1204, "Error 1204 Provedor não encontrado ou inválido."},
        {1205, "Error 1205 Não foi possível abrir o perfil."},
        {1206, "Error 1206 Perfil do usuário não encontrado ou inválido."},
        {1208, "Error 1208 Ocorreu um Erro específico na rede."},
        {1326, "Error 1326 Usuario ou Senha incorretos."},
        {2138, "Error 2138 Rede não encontrada ou fora do ar."},
        {0, "no exception"},
        {85, "no exception"},
        {connection_error::kUnlisted, "no exception"},
    };
    for (const auto& testCase : cases) {
        TvlxRede rede(mounter_);
        rede.SetUnidade("Z");
        rede.SetPath("/mnt/nfe");
        mounter_.connectResult = testCase.code;
        EXPECT_EQ(RedeFailure([&] { rede.Conectar(); }), testCase.message) << testCase.code;
    }
}

// Desconectar hands the stored path to Disconnect. CheckarUnidade returns whatever IsReachable
// reports for that same path.
TEST_F(NetworkFolderTest, DesconectarAndCheckarUnidadeAskTheMounter) {
    TvlxRede rede(mounter_);
    rede.SetUnidade("Z");
    rede.SetPath("/mnt/nfe");
    rede.Desconectar();
    EXPECT_EQ(mounter_.disconnects, std::vector<std::string>{"/mnt/nfe"});
    EXPECT_FALSE(rede.CheckarUnidade());
    mounter_.reachable = true;
    EXPECT_TRUE(rede.CheckarUnidade());
    EXPECT_EQ(mounter_.checkedFolders.back(), "/mnt/nfe");
}

// The four setups are a missing file, a missing DIRETORIO, a missing UNIDADE and an empty UNIDADE.
// In each, nothing is checked, connected or waited on.
TEST_F(NetworkFolderTest, ReconnectDoesNothingWithoutACompleteConfiguration) {
    const std::string configurations[] = {
        "",
        "[REDE]\r\nUNIDADE=Z\r\n",
        "[REDE]\r\nDIRETORIO=/mnt/nfe\r\n",
        "[REDE]\r\nUNIDADE=\r\nDIRETORIO=/mnt/nfe\r\n",
    };
    for (const std::string& configuration : configurations) {
        if (configuration.empty())
            std::filesystem::remove(folder_.Path() + "nfeConfig.ini");
        else
            WriteConfig(configuration);
        ReconnectNetworkDrive(mounter_, clock_);
    }
    EXPECT_TRUE(mounter_.connects.empty());
    EXPECT_TRUE(mounter_.checkedFolders.empty());
    EXPECT_EQ(clock_.Sleeps(), 0);
}

// A folder that is already reachable is checked once and never connected.
TEST_F(NetworkFolderTest, ReconnectLeavesAReachableFolderAlone) {
    WriteConfig("[REDE]\r\nUNIDADE=Z\r\nDIRETORIO=/mnt/nfe\r\n");
    mounter_.reachable = true;
    ReconnectNetworkDrive(mounter_, clock_);
    EXPECT_TRUE(mounter_.connects.empty());
    EXPECT_EQ(mounter_.checkedFolders, std::vector<std::string>{"/mnt/nfe"});
}

TEST_F(NetworkFolderTest, ReconnectWaitsUntilTheFolderAppears) {
    // The relative DIRETORIO is resolved against the program folder, with backslashes converted
    // and the trailing separator dropped. After connecting, four failed checks give four pauses.
    WriteConfig("[REDE]\r\nUNIDADE=Z\r\nDIRETORIO=shares\\nfe\\\r\n");
    mounter_.checksUntilReachable = 4;
    ReconnectNetworkDrive(mounter_, clock_);
    ASSERT_EQ(mounter_.connects.size(), 1u);
    EXPECT_EQ(mounter_.connects[0].folder, folder_.Path() + "shares/nfe");
    EXPECT_EQ(clock_.Sleeps(), 4);
}

// The folder never appears, so the wait runs its full thirty seconds of fake time and then throws.
// The bounds allow the last pause to overshoot by at most 100 ms, and Connect is tried only once.
TEST_F(NetworkFolderTest, ReconnectGivesUpAfterThirtySeconds) {
    WriteConfig("[REDE]\r\nUNIDADE=Z\r\nDIRETORIO=/mnt/nfe\r\n");
    EXPECT_EQ(RedeFailure([&] { ReconnectNetworkDrive(mounter_, clock_); }),
              "Timeout(30s)! A conexão de rede ainda não foi reestabelecida.");
    EXPECT_GE(clock_.Elapsed(), std::chrono::seconds(30));
    EXPECT_LE(clock_.Elapsed(), std::chrono::milliseconds(30100));
    EXPECT_EQ(mounter_.connects.size(), 1u);
}

// A connection error is passed on at once, before any pause.
TEST_F(NetworkFolderTest, ReconnectPassesConnectionErrorsOn) {
    WriteConfig("[REDE]\r\nUNIDADE=Z\r\nDIRETORIO=/mnt/nfe\r\nUSUARIO=nfe\r\nSENHA=errada\r\n");
    mounter_.connectResult = connection_error::kLogonFailure;
    const std::string message = RedeFailure([&] { ReconnectNetworkDrive(mounter_, clock_); });
    EXPECT_EQ(message, "Error 1326 Usuario ou Senha incorretos.");
    EXPECT_EQ(clock_.Sleeps(), 0);
}

// Runs against a real temporary folder. IsReachable is true only for an existing directory.
// Connect returns 0 for a directory, kBadNetPath for a missing path and kBadDeviceType for a
// regular file. Disconnect leaves the directory in place.
TEST(SystemNetworkMounterTest, TouchesTheFolderAndMapsSystemErrors) {
    TemporaryFolder folder;
    const std::string file = folder.Write("arquivo", "x");
    NetworkMounter& mounter = SystemNetworkMounter();
    EXPECT_TRUE(mounter.IsReachable(folder.Path()));
    EXPECT_FALSE(mounter.IsReachable(folder.Path() + "missing"));
    EXPECT_FALSE(mounter.IsReachable(file));
    EXPECT_FALSE(mounter.IsReachable(""));
    EXPECT_EQ(mounter.Connect(folder.Path(), ""), 0);
    EXPECT_EQ(mounter.Connect(folder.Path() + "missing", "nfe"), connection_error::kBadNetPath);
    EXPECT_EQ(mounter.Connect(file, ""), connection_error::kBadDeviceType);
    mounter.Disconnect(folder.Path());
    EXPECT_TRUE(std::filesystem::is_directory(folder.Path()));
}

// Several errno values share one code, and an errno outside the table gives kUnlisted.
TEST(SystemNetworkMounterTest, SystemErrorsMapOntoConnectionCodes) {
    const struct {
        int error;
        int code;
    } cases[] = {
        {EACCES, 5},        {EPERM, 5},
        {ENOENT, 53},       {EHOSTDOWN, 53},
        {EHOSTUNREACH, 53}, {ENOTDIR, 66},
        {EBUSY, 170},       {ENETUNREACH, 2138},
        {ENETDOWN, 2138},   {EIO, connection_error::kUnlisted},
    };
    for (const auto& testCase : cases)
        EXPECT_EQ(ConnectionErrorFromErrno(testCase.error), testCase.code) << testCase.error;
}

}  // namespace
}  // namespace trevolan
