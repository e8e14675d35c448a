#pragma once

#include "nfemodel/document/nfe_custom_data_set.h"

namespace trevolan {

// Schema package pl_005a: the base writer as it is.
class TvlxDS_pl005a : public TvlxNFeCustomDataSet {};

}  // namespace trevolan
