#pragma once

#include "danfe/danfe_dados_30.h"

namespace trevolan {

// The reader of manual 4.0: adds the exit time, the contingency reason and its time, the CSOSN
// of items under the simplified tax regime, and the freight mode with its words.
class TvlxNFeDanfeDados40 : public TvlxNFeDanfeDados30 {
public:
    TvlxNFeDanfeDados40() = default;

protected:
    void PopulaIdentificacao() override;
    void PopulaItem(const TaggedText& tags, std::string_view item) override;
    void PopulaTransporte() override;
};

}  // namespace trevolan
