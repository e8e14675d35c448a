#pragma once

#include <memory>

#include "nfe/component/nfe.h"

namespace trevolan::fuzz {

// A manual 4.0 component of state SP: templates from the source tree, logs in the scratch
// folder's "Log/", certificate stores inside the scratch folder (no module for smart cards), and
// the DANFE library never loaded.
std::unique_ptr<TvlxNFe> NewComponent();

// One such component for the whole process, for targets that leave its settings alone (each
// component sets up a private working folder, which takes time).
TvlxNFe& Component();

}  // namespace trevolan::fuzz
