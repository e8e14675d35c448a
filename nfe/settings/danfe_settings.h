#pragma once

#include <string>

namespace trevolan {

// The NF-e component's DANFE preferences: templates, logo, phrases, copies, the limits of the
// additional-information box and whether volumes are printed. Setters store values unchecked.
class TDanfeSettings {
public:
    // The defaults; the two model paths are resolved under the program folder now, so they name
    // the template files that exist at construction.
    TDanfeSettings();

    // Seven name=value lines, each ended by CR LF: ModeloRetrato, ModeloPaisagem,
    // LogotipoEmitente, FraseContingencia, FraseHomologacao, QtdeCopias, ImprimirVolume.
    std::string GetParams() const;

    const std::string& GetFraseContingencia() const { return fFraseContingencia; }
    void SetFraseContingencia(std::string value) { fFraseContingencia = std::move(value); }
    const std::string& GetFraseHomologacao() const { return fFraseHomologacao; }
    void SetFraseHomologacao(std::string value) { fFraseHomologacao = std::move(value); }
    const std::string& GetModeloRetrato() const { return fModeloRetrato; }
    void SetModeloRetrato(std::string value) { fModeloRetrato = std::move(value); }
    const std::string& GetModeloPaisagem() const { return FModeloPaisagem; }
    void SetModeloPaisagem(std::string value) { FModeloPaisagem = std::move(value); }
    int GetQtdeCopias() const { return fQtdeCopias; }
    void SetQtdeCopias(int value) { fQtdeCopias = value; }
    const std::string& GetLogotipoEmitente() const { return fLogotipoEmitente; }
    void SetLogotipoEmitente(std::string value) { fLogotipoEmitente = std::move(value); }
    const std::string& GetLineDelimiter() const { return fLineDelimiter; }
    void SetLineDelimiter(std::string value) { fLineDelimiter = std::move(value); }
    int GetInfCplMaxCol() const { return fInfCplMaxCol; }
    void SetInfCplMaxCol(int value) { fInfCplMaxCol = value; }
    int GetInfCplMaxRow() const { return fInfCplMaxRow; }
    void SetInfCplMaxRow(int value) { fInfCplMaxRow = value; }
    bool GetImprimirVolume() const { return fImprimirVolume; }
    void SetImprimirVolume(bool value) { fImprimirVolume = value; }

private:
    std::string fLogotipoEmitente;
    std::string fModeloRetrato;
    std::string fFraseContingencia;
    std::string FModeloPaisagem;
    std::string fFraseHomologacao;
    int fQtdeCopias = 1;
    std::string fLineDelimiter;
    int fInfCplMaxRow = 7;
    int fInfCplMaxCol = 68;
    bool fImprimirVolume = false;
};

}  // namespace trevolan
