#pragma once

#include <string>

#include "nfe/custom_gov.h"

namespace trevolan::testing {

// The component base with three states and the configuration file "nfeConfig.ini"; the print
// settings made public as a subclass of the component does.
class TestGov : public TvlxCustomGov {
public:
    std::string RetornaNomeArquivoConfig() override { return "nfeConfig.ini"; }
    void CarregarLocais() override { GetLocalList().SetText("MG=31\r\nRJ=33\r\nSP=35\r\n"); }
    using TvlxCustomGov::GetPrintSettings;
    using TvlxCustomGov::SetPrintSettings;
};

}  // namespace trevolan::testing
