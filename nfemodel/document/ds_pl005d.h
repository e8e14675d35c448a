#pragma once

#include "nfemodel/document/ds_pl005c.h"

namespace trevolan {

// Schema package pl_005d: writes as pl_005c.
class TvlxDS_pl005d : public TvlxDS_pl005c {};

}  // namespace trevolan
