#pragma once

#include "nfemodel/document/ds_pl006g.h"

namespace trevolan {

// Schema package pl_006i: writes as pl_006g.
class TvlxDS_pl006i : public TvlxDS_pl006g {};

}  // namespace trevolan
