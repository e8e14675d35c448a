#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "certificate_helpers.h"
#include "fixtures/nfe_fixture.h"
#include "fixtures/test_support.h"
#include "nfe/component/nfe.h"

namespace trevolan::testing {

// A manual 4.0 component in a program folder of its own: the state's templates and the schema
// mapping copied from data/, the published 2.00 schemas beside the mapping when the shared
// folder holds them, a log folder, and the test signer's certificate in the user's store.
class ComponentFolderTest : public ::testing::Test {
protected:
    ComponentFolderTest() {
        namespace fs = std::filesystem;
        const fs::path program(program_.Path());
        fs::create_directories(program / "Templates/vm40/SP");
        fs::copy(fs::path(SourceFolder()) / "data/Templates/vm40/SP", program / "Templates/vm40/SP",
                 fs::copy_options::recursive);
        fs::create_directories(program / "Esquemas/vm40");
        fs::copy(fs::path(ShippedSchemasFolder()) / "vm40", program / "Esquemas/vm40");
        AddToStore(kCurrentUserStore, SharedTestCertificate());
        nfe_->GetNomeCertificado().SetText(SubjectOf(SharedTestCertificate()));
        nfe_->SetVersaoManual(TVersaoManual::vm40);
        nfe_->SetUF("SP");
        nfe_->SetCNPJ("11222333000181");
        nfe_->SetDiretorioLog("Log/");
        std::filesystem::create_directories(LogFolder());
    }

    std::string ProgramFolder() const { return program_.Path(); }
    std::string LogFolder() const { return program_.Path() + "Log/"; }
    std::string RecipientFolder() const { return program_.Path() + "XmlDestinatario/"; }
    std::string SchemaFolder() const { return program_.Path() + "Esquemas/vm40/"; }

    TemporaryCertificateStores stores_;
    TemporaryFolder program_;
    ProgramFolderOverride programFolder_{program_.Path()};
    std::unique_ptr<TvlxNFe> nfe_ = TvlxCustomGov::Create<TvlxNFe>();
};

}  // namespace trevolan::testing
