#pragma once

#include <string>
#include <string_view>

namespace trevolan {

// Versions of the NF-e integration manual.
enum class TVersaoManual { vm202a, vm30, vm40 };

// Published schema packages.
enum class TVersaoEsquema {
    pl_005a,
    pl_005b,
    pl_005c,
    pl_005d,
    pl_005f,
    pl_006e,
    pl_006f,
    pl_006g,
    pl_006i,
    pl_006j,
};

// Text layouts that the converter turns into NF-e XML: the C/D/R dictionary layout, the TX2
// command layout and the public TXT import layout.
enum class TLayoutConvKind { lkTXTDic, lkTXTDataSet, lkTXTRec };

// "2.0.2a", "3.0" or "4.0".
std::string VersaoManualToStr(TVersaoManual versao);
// The exact texts of VersaoManualToStr; anything else raises EvlxNFeVersaoManualException.
TVersaoManual StrToVersaoManual(std::string_view texto);
// The pl_005 packages belong to manual 3.0, the pl_006 packages to 4.0.
TVersaoManual VersaoEsquemaParaManual(TVersaoEsquema versao);
// Turns a manual-version folder (".../Schemas/vm40/") into its parent with a trailing "/":
// the path is cut before the first folder named "vm30" (any case), else before the first one
// named "vm40"; longer names such as "vm40-dados" are kept.
void RemoveDiretorioVersaoManual(std::string& path);

}  // namespace trevolan
