#pragma once

#include "nfemodel/document/ds_pl005d.h"

namespace trevolan {

// Schema package pl_005f: as pl_005d, with the extended PIS and COFINS code table (codes 49 to
// 75 and 98 write the "other operations" group).
class TvlxDS_pl005f : public TvlxDS_pl005d {
protected:
    std::string GerarPIS() override { return GerarGrupoPIS(true); }
    std::string GerarCOFINS() override { return GerarGrupoCOFINS(true); }
};

}  // namespace trevolan
