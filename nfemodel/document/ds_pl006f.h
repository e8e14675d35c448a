#pragma once

#include "nfemodel/document/ds_pl006e.h"

namespace trevolan {

// Schema package pl_006f: writes as pl_006e.
class TvlxDS_pl006f : public TvlxDS_pl006e {};

}  // namespace trevolan
