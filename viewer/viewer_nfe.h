#pragma once

#include <string>

#include "nfe/component/nfe.h"

namespace trevolan {

// The viewer's NF-e component: its configuration file is "vlxNfeconfig.ini", which it never
// loads, so its DANFE settings and manual version are the component's defaults. The viewer's
// data module rebuilds the print parameters through it before every DANFE action.
// Made with TvlxCustomGov::Create<TvlxViewerNFe>().
class TvlxViewerNFe : public TvlxNFe {
public:
    std::string RetornaNomeArquivoConfig() override { return "vlxNfeconfig.ini"; }
    using TvlxNFe::GetPrintSettings;
};

}  // namespace trevolan
