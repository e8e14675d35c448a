#pragma once

#include <memory>
#include <string>

#include "danfe/custom_gov_print.h"
#include "danfe/danfe_dados.h"
#include "foundation/nfe/nfe_versions.h"

namespace trevolan {

// The DANFE: turns an NF-e XML text and a print-parameter text into a DANFE on any output of the
// driver. It reads the parameters, owns the data reader of the manual version they name, picks
// the portrait or landscape template by the note's tpImp, fills and clears the datasets, and puts
// the issuer's logo into the loaded template.
//
// The print-parameter text holds CR LF lines of name=value; a key is found ignoring case, the
// first matching line wins, its value is taken untrimmed, and an absent key reads as empty:
//   ArquivoRtm          template file, when not empty
//   QtdeCopias          copies, an integer, when not empty (1 in a new object)
//   Impressora          printer, taken only while none is set yet
//   SalvarComo          PDF file, taken only while none is set yet
//   VersaoManual        "2.0.2a", "3.0" or "4.0", when not empty: a fresh reader of that version
//   ModeloRetrato       portrait template, always
//   ModeloPaisagem      landscape template, always
//   LogotipoEmitente    the issuer's logo file, always (empty: no logo)
//   FraseContingencia, FraseHomologacao, ProtocoloDPEC, DataHoraDPEC, LineDelimiter
//                       the reader's settings of the same names, always
//   ImprimirVolume      the reader's setting, a truth value, always: absent fails the action
//   InfCplMaxCol, InfCplMaxRow
//                       the reader's settings, integers, when not empty
//   ValidarRegrasNegocio
//                       the reader's setting, a truth value, when not empty
// Integers and truth values that do not convert fail the action with EConvertError.
class TvlxNFeDanfe : public TvlxCustomGovPrint {
public:
    // One copy and the reader of manual 2.0.2a.
    TvlxNFeDanfe();
    ~TvlxNFeDanfe() override;

    TVersaoManual GetVersao() const { return fVersaoManual; }
    // Always replaces the reader, also for the same version; the new one starts with the default
    // contingency and homologation phrases, which the next parameter reading overwrites.
    void SetVersao(TVersaoManual value);
    // The current data reader.
    TvlxNFeDanfeDados& GetDados() { return *fDados; }

    // ModeloPaisagem when the note's first tpImp is exactly "2", else ModeloRetrato.
    std::string SelecionarModelo() const;

    // The keys above, then the template choice; raises EvlxNFeReportException "Arquivo %s não
    // encontrado." when the chosen template does not exist.
    void CarregarParametros() override;
    // Raises EvlxNFeReportException for an empty XML, fills the datasets through the reader and
    // hands "Dados", "DadosItens", "DadosCobranca", "DadosLotesMedicamento" and
    // "DadosVeiculosNovos" to the driver, the first as the main pipeline.
    void CarregarDados() override;
    // Empties the six datasets.
    void LimparDados() override;
    // Loads the template, names the report after the first note ("NF-e 1234 série 1", the
    // preview's title and the print job's name), then puts the logo into the image "ppimage1";
    // a logo that cannot be placed leaves the template's own picture and a line in the exception
    // log.
    void CarregarTemplate() override;

protected:
    // The note's access key with ".pdf", or the driver's default when there is none.
    std::string DefaultExportFileName() override;

private:
    TVersaoManual fVersaoManual = TVersaoManual::vm202a;
    // Shared with the driver's data sources and the reports built over them, which keep it alive
    // after it is replaced.
    std::shared_ptr<TvlxNFeDanfeDados> fDados;
    std::string fLogoTipoEmitente;
    std::string fModeloPaisagem;
    std::string fModeloRetrato;
};

}  // namespace trevolan
