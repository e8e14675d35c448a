/*
 * Wraps each of the driver's four actions between a load step (parameters, data, then the
 * after-load event) and a clean-up step (data cleared, then the finished event). Each event fires
 * only when a handler is set.
 */
#include "danfe/custom_gov_print.h"

#include "foundation/text/text_helpers.h"
#include "platform/convert.h"

namespace trevolan {

void TvlxCustomGovPrint::Imprimir() {
    Prepare();
    TvlxPrintRB::Imprimir();
    Finish();
}

void TvlxCustomGovPrint::Visualizar() {
    Prepare();
    TvlxPrintRB::Visualizar();
    Finish();
}

void TvlxCustomGovPrint::Editar() {
    Prepare();
    TvlxPrintRB::Editar();
    Finish();
}

void TvlxCustomGovPrint::Exportar() {
    Prepare();
    TvlxPrintRB::Exportar();
    Finish();
}

// The parameters are read before the data, so the values they set are already in place when
// CarregarDados runs.
void TvlxCustomGovPrint::Prepare() {
    CarregarParametros();
    CarregarDados();
    DoAfterCarregarDados(*this);
}

void TvlxCustomGovPrint::Finish() {
    LimparDados();
    DoFinished(*this);
}

void TvlxCustomGovPrint::DoAfterCarregarDados(TvlxCustomGovPrint& sender) {
    if (FOnAfterCarregarDados) {
        FOnAfterCarregarDados(sender);
    }
}

void TvlxCustomGovPrint::DoFinished(TvlxCustomGovPrint& sender) {
    if (FOnFinished) {
        FOnFinished(sender);
    }
}

// The template and copies apply only when given; printer and PDF file only while the driver has
// none yet, so once set they stay for the object's life.
void TvlxCustomGovPrint::CarregarParametros() {
    const std::string arquivoRtm = GetValueFromText(FParams, "ArquivoRtm");
    if (!arquivoRtm.empty()) {
        SetArquivoRtm(arquivoRtm);
    }
    const std::string qtdeCopias = GetValueFromText(FParams, "QtdeCopias");
    if (!qtdeCopias.empty()) {
        SetQtdeCopias(StrToInt(qtdeCopias));
    }
    // A missing Impressora parameter leaves the printer empty, so a later action can still fill
    // it.
    if (GetImpressora().empty()) {
        SetImpressora(GetValueFromText(FParams, "Impressora"));
    }
    if (GetSalvarComo().empty()) {
        SetSalvarComo(GetValueFromText(FParams, "SalvarComo"));
    }
}

}  // namespace trevolan
