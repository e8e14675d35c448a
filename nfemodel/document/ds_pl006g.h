#pragma once

#include "nfemodel/document/ds_pl006f.h"

namespace trevolan {

// Schema package pl_006g: as pl_006f, with the extended PIS and COFINS code table (codes 49 to
// 75 and 98 write the "other operations" group), as pl_005f has it.
class TvlxDS_pl006g : public TvlxDS_pl006f {
protected:
    std::string GerarPIS() override { return GerarGrupoPIS(true); }
    std::string GerarCOFINS() override { return GerarGrupoCOFINS(true); }
};

}  // namespace trevolan
