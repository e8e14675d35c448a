// The invoice XML read into the DANFE datasets by the reader of manual 4.0.
#include "danfe/danfe_dados_40.h"
#include "fuzz/fill_danfe.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    trevolan::TvlxNFeDanfeDados40 reader;
    trevolan::fuzz::FillDanfeDatasets(reader, data, size);
    return 0;
}
