#include "fuzz/fuzz_component.h"

#include <cstdlib>
#include <filesystem>

#include "fuzz/fuzz_support.h"
#include "nfe/certificates/certificate_store.h"

namespace trevolan::fuzz {

namespace {

// The DANFE actions end here instead of in the library, which would open a window.
class ComponentWithoutDanfe : public TvlxNFe {
public:
    void ExecutarDriverImpressao(const std::string& /*aDriverDLL*/, const std::string& /*aAcao*/,
                                 const std::string& /*aXML*/) override {}
};

}  // namespace

std::unique_ptr<TvlxNFe> NewComponent() {
    const std::string& scratch = ScratchFolder();
    static const bool storesInScratch = [&] {
        SetLocalMachineStoreFolder(scratch + "maquina/");
        SetPkcs11ModulePath(scratch + "sem-modulo.so");
        ::setenv("XDG_DATA_HOME", scratch.c_str(), 1);
        // The signature verifier's key manager would read the system's trusted certificates for
        // every signature (it trusts none of them): an empty list makes a check ten times faster.
        std::filesystem::create_directories(scratch + "confiaveis");
        ::setenv("SSL_CERT_FILE", WriteScratchFile("confiaveis/nenhum.pem", "").c_str(), 1);
        ::setenv("SSL_CERT_DIR", (scratch + "confiaveis").c_str(), 1);
        std::filesystem::create_directories(scratch + "Log");
        return true;
    }();
    (void)storesInScratch;
    std::unique_ptr<TvlxNFe> component = TvlxCustomGov::Create<ComponentWithoutDanfe>();
    component->SetVersaoManual(TVersaoManual::vm40);
    component->SetUF("SP");
    component->SetCNPJ("11222333000181");
    component->SetDiretorioTemplates(SourcePath("data/Templates/"));
    component->SetDiretorioLog(scratch + "Log/");
    return component;
}

TvlxNFe& Component() {
    // Never freed: the component's own clean-up would run after the scratch folder's.
    static TvlxNFe* const component = NewComponent().release();
    return *component;
}

}  // namespace trevolan::fuzz
