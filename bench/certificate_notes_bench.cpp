// An accountant's current user's store of 300 client files, one company each, each made by
// "openssl pkcs12 -export" with the company's own password: a program loads the configuration of
// one company and signs notes, each after a search for its certificate, as the component does
// before each signature. Each iteration runs in a fresh child process, so that it starts with
// nothing of the store opened, as a program does; the notes after the first should cost little
// beside the load.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "fixtures/nfe_fixture.h"
#include "fixtures/test_support.h"
#include "foundation/text/pin_scrambler.h"
#include "nfe/certificate_helpers.h"
#include "nfe/signing/xml_extension.h"
#include "platform/file_io.h"

namespace trevolan {
namespace {

constexpr int kFiles = 300;

struct ClientStore {
    ClientStore() {
        const std::string folder = CertificateStoreFolder(kCurrentUserStore);
        testing::RunProgram(
            {"sh", "-c",
             "mkdir -p '" + folder + "' && seq " + std::to_string(kFiles) +
                 " | xargs -P 4 -I{} sh -c \"openssl req -x509 -newkey rsa:2048 -nodes -days 365 "
                 "-subj '/C=BR/O=ICP-Brasil/CN=CLIENTE {} LTDA:11222333000181' -keyout '" +
                 work.Path() + "k{}.pem' -out '" + work.Path() +
                 "c{}.pem' 2>/dev/null && openssl pkcs12 -export -in '" + work.Path() +
                 "c{}.pem' -inkey '" + work.Path() + "k{}.pem' -passout pass:senha{} -out '" +
                 folder + "cliente{}.pfx'\""});
        const std::string company = std::to_string(kFiles);
        name = testing::SubjectOf(
            {"", ReadFileBytes(work.Path() + "c" + company + ".pem", 1 << 20), ""});
        config =
            work.Write("config.ini", "[NFE]\r\nNomeCertificado=" + name + "\r\nPINCODE=" +
                                         TvlxCriptografia::Encrypt("senha" + company) + "\r\n");
        testing::NFeFixtureOptions options;
        options.withProtocol = false;
        note = testing::MakeSignedNFe(options).xml;
    }

    testing::TemporaryCertificateStores stores;
    testing::TemporaryFolder work;
    std::string name;
    std::string config;
    std::string note;
};

ClientStore& Store() {
    static ClientStore store;
    return store;
}

// Loads the company's configuration and signs the notes, a search before each; false on any
// failure.
bool SignNotes(const ClientStore& store, int notes) {
    try {
        IniFile config(store.config);
        TvlxXMLExtension holder;
        holder.SetConfigINI(&config);
        holder.SetSectionINI("NFE");
        holder.LoadConfig("");
        for (int note = 0; note < notes; ++note) {
            holder.BuscarCertificado();
            std::string xml = store.note;
            holder.AssinarXml(xml);
        }
        return true;
    } catch (...) {
        return false;
    }
}

void SignNotesInAStoreOf300ClientFiles(benchmark::State& state) {
    const ClientStore& store = Store();
    const int notes = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const pid_t child = ::fork();
        if (child == 0) std::_Exit(SignNotes(store, notes) ? 0 : 1);
        int status = 0;
        ::waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            state.SkipWithError("the notes were not signed");
    }
}
BENCHMARK(SignNotesInAStoreOf300ClientFiles)
    ->Arg(1)
    ->Arg(6)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace trevolan
