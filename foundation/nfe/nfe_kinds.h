#pragma once

namespace trevolan {

// The NF-e environment. The int base lets a value read from a configuration file that names
// neither environment be held as it is.
enum TAmbienteKind : int { akProducao, akHomologacao };

// The kinds of XML exchange log that the log readers filter by.
enum TLogFilter {
    lfXml,
    lfNFe,
    lfEnvLot,
    lfRec,
    lfPedRec,
    lfProRec,
    lfDen,
    lfPedCan,
    lfCan,
    lfPedInu,
    lfInu,
    lfPedSit,
    lfSit,
    lfPedSta,
    lfSta,
    lfCustom,
};

}  // namespace trevolan
