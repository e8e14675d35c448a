// A current user's store of 1,000 PKCS#12 files in today's default format, each made by
// "openssl pkcs12 -export" with the password "segredo123" (one key and certificate, so that the
// files differ only in their salts): the configuration of the 1,000th file loaded by a new
// holder, and the store listed once open. Each iteration is a load or a listing as a program
// meets it: the first load of the process finds every file still locked.
#include <benchmark/benchmark.h>

#include <string>

#include "fixtures/nfe_fixture.h"
#include "fixtures/test_support.h"
#include "foundation/text/pin_scrambler.h"
#include "nfe/certificate_helpers.h"
#include "nfe/signing/xml_extension.h"

namespace trevolan {
namespace {

constexpr int kFiles = 1000;

struct Pkcs12Store {
    Pkcs12Store() {
        const testing::TestCertificate& certificate = testing::SharedTestCertificate();
        const std::string folder = CertificateStoreFolder(kCurrentUserStore);
        const std::string certificateFile = work.Write("cert.pem", certificate.certificatePem);
        const std::string keyFile = work.Write("key.pem", certificate.privateKeyPem);
        testing::RunProgram({"sh", "-c",
                             "mkdir -p '" + folder + "' && seq -w " + std::to_string(kFiles) +
                                 " | xargs -P 4 -I{} openssl pkcs12 -export -in '" +
                                 certificateFile + "' -inkey '" + keyFile +
                                 "' -passout pass:segredo123 -out '" + folder + "'empresa{}.pfx"});
        name = testing::SubjectOf(certificate);
        config = work.Write("config.ini", "[NFE]\r\nNomeCertificado=" + name + "\r\nPINCODE=" +
                                              TvlxCriptografia::Encrypt("segredo123") + "\r\n");
    }

    testing::TemporaryCertificateStores stores;
    testing::TemporaryFolder work;
    std::string name;
    std::string config;
};

Pkcs12Store& Store() {
    static Pkcs12Store store;
    return store;
}

std::string LoadConfig(const Pkcs12Store& store) {
    IniFile config(store.config);
    TvlxXMLExtension holder;
    holder.SetConfigINI(&config);
    holder.SetSectionINI("NFE");
    holder.LoadConfig("");
    return holder.GetHashCertificado();
}

void LoadConfigOfAStoreOf1000Files(benchmark::State& state) {
    const Pkcs12Store& store = Store();
    for (auto _ : state) benchmark::DoNotOptimize(LoadConfig(store));
}
BENCHMARK(LoadConfigOfAStoreOf1000Files)->Iterations(3)->Unit(benchmark::kMillisecond);

void ListAStoreOf1000Files(benchmark::State& state) {
    // The files are listed once a load has opened them with their password.
    LoadConfig(Store());
    for (auto _ : state) {
        StringList list;
        TvlxXMLExtension().ListarCertificados(&list);
        if (list.Count() != kFiles) state.SkipWithError("not every file was listed");
    }
}
BENCHMARK(ListAStoreOf1000Files)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace trevolan
