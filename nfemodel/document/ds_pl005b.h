#pragma once

#include "nfemodel/document/ds_pl005a.h"

namespace trevolan {

// Schema package pl_005b: writes as pl_005a.
class TvlxDS_pl005b : public TvlxDS_pl005a {};

}  // namespace trevolan
