#pragma once

#include "danfe/danfe_dados.h"

namespace trevolan {

// The reader of manual 2.0.2a: every note counts as normal emission, the check asks only for a
// signature, nTpNF prints as "1" (entry) or "2" (exit), and TraModFrete shows the freight mode.
class TvlxNFeDanfeDados202 : public TvlxNFeDanfeDados {
public:
    TvlxNFeDanfeDados202() = default;

protected:
    // Refuses an input without "Signature" with "A Nota não possui Assinatura".
    void ValidaNotas() override;
    // Always 1, whatever the input says.
    int TipoEmissao(int index) override;
    void PopulaIdentificacao() override;
    void PopulaTransporte() override;
};

}  // namespace trevolan
