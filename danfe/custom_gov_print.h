#pragma once

#include <functional>
#include <string>

#include "danfe/print_rb.h"

namespace trevolan {

// The print object over the report driver: it holds the document text and the print-parameter
// text, and runs each of the four actions as one fixed sequence: CarregarParametros,
// CarregarDados, DoAfterCarregarDados, the driver's action (CheckParams, CreateReport, output),
// LimparDados, DoFinished. Nothing guards the steps: a failure ends the action at once, leaving
// the datasets filled and OnFinished unfired.
class TvlxCustomGovPrint : public TvlxPrintRB {
public:
    using TNotifyEvent = std::function<void(TvlxCustomGovPrint& sender)>;

    // The print-parameter text (name=value lines), UTF-8.
    const std::string& GetParams() const { return FParams; }
    void SetParams(std::string value) { FParams = std::move(value); }
    // The document text, UTF-8.
    const std::string& GetXML() const { return FXML; }
    void SetXML(std::string value) { FXML = std::move(value); }
    // Fired after the datasets are filled.
    const TNotifyEvent& GetOnAfterCarregarDados() const { return FOnAfterCarregarDados; }
    void SetOnAfterCarregarDados(TNotifyEvent value) { FOnAfterCarregarDados = std::move(value); }
    // Fired at the very end of a successful action.
    const TNotifyEvent& GetOnFinished() const { return FOnFinished; }
    void SetOnFinished(TNotifyEvent value) { FOnFinished = std::move(value); }

    void Imprimir() override;
    void Visualizar() override;
    void Editar() override;
    void Exportar() override;

    virtual void DoAfterCarregarDados(TvlxCustomGovPrint& sender);
    virtual void DoFinished(TvlxCustomGovPrint& sender);
    // Reads ArquivoRtm, QtdeCopias, Impressora and SalvarComo from the parameters.
    virtual void CarregarParametros();
    virtual void CarregarDados() = 0;
    virtual void LimparDados() = 0;

private:
    void Prepare();
    void Finish();

    std::string FParams;
    std::string FXML;
    TNotifyEvent FOnAfterCarregarDados;
    TNotifyEvent FOnFinished;
};

}  // namespace trevolan
