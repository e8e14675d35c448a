#pragma once

#include "nfemodel/document/ds_pl006i.h"

namespace trevolan {

// Schema package pl_006j: writes as pl_006i.
class TvlxDS_pl006j : public TvlxDS_pl006i {};

}  // namespace trevolan
