#pragma once

#include <string_view>

#include "nfemodel/document/ds_pl005b.h"

namespace trevolan {

// Schema package pl_005c: ICMS from fixed templates per CST (only the fields each group holds,
// in the group's order), and the fuel ICMS group named ICMSComb.
class TvlxDS_pl005c : public TvlxDS_pl005b {
protected:
    std::string GerarICMS() override;
    // The ICMS group template of a CST code; null for a code without one.
    static const std::string_view* TemplateICMS(std::string_view aCST);
    std::string GerarICMSComb(TXmlDataSet& aComb) override;
};

}  // namespace trevolan
