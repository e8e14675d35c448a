#pragma once

#include <functional>
#include <optional>
#include <string>

#include "foundation/nfe/nfe_kinds.h"
#include "foundation/nfe/nfe_versions.h"
#include "foundation/nfe/nfe_xml_destinatario.h"
#include "nfe/component/custom_nfe.h"
#include "nfemodel/converters/nfe_converter.h"
#include "platform/string_list.h"

namespace trevolan {

// Told the name of a recipient file written for a cancellation.
using TOnXmlCanDestinatarioEvent = std::function<void(const std::string& aFileName)>;

// The complete NF-e component: it holds the web-service client of its manual version, hands it
// a fresh copy of its settings before each operation, reads its templates from the state's
// folder and converts invoice texts to NF-e XML. Construction needs no certificate store,
// servers file or network. Made with Create<TvlxNFe>().
class TvlxNFe : public TvlxCustomNFe {
public:
    TvlxNFe();
    ~TvlxNFe() override;

    void Init() override;

    // Replaces the web-service client by the one of the version (3.0 for "2.0.2a" and "3.0").
    void SetVersaoManual(TVersaoManual aValue) override;
    // The client; EvlxNFeConfigException "Versão do Manual não definida" before the version was
    // assigned.
    TvlxNFEInterface& GetNFe();
    // Copies the current settings into the data the client reads.
    virtual void AtualizarNFeData();
    // The templates folder of the version followed by the state's folder.
    virtual std::string GetDiretorioTemplatesUF() const;
    // Reads the template from the state's folder.
    std::string LoadTemplate(const std::string& aXMLFileName) override;
    // Also points the converter at the version's templates folder.
    void SetDiretorioTemplates(const std::string& value) override;
    // aUF is the state's IBGE code; aTpEmis is used by the 4.0 key only.
    std::string CalculaChaveNFe(const std::string& aDtEmissao, const std::string& aUF,
                                const std::string& aCNPJ, const std::string& aModelo,
                                const std::string& aSerie, const std::string& aNRNota,
                                const std::string& aCodSistema, const std::string& aTpEmis);

    // Web-service operations. Each refreshes the client's settings, looks the certificate up,
    // checks its arguments before anything is sent or logged, validates the request against the
    // schema of its command, calls the service and keeps the request and the answer as exchange
    // logs. The result is the answer as the service gave it. Every caller value that goes into a
    // document is XML-escaped, and an id that names a log or pending-work file may not hold a
    // folder separator.
    std::string StatusDoServico();
    // Logs the batch request before the call, writes a pending-work file per note and, when the
    // answer holds a receipt number, one for the receipt.
    virtual std::string EnviarNF(const std::string& aNumLote, std::string aLoteNotas);
    // Answer cStat 104: the recipient XML of the receipt's notes.
    std::string ConsultarRecibo(std::string aNumRecibo);
    // Answer cStat 101: the recipient cancellation XML in the absolute recipient folder.
    std::string CancelarNF(const std::string& aNotaID, const std::string& aNumProtocolo,
                           const std::string& aJustificativa);
    // An empty aNotaID is computed from the state code and the range (with the year under 4.0).
    // The request is logged before and again after the call.
    std::string InutilizarNF(std::string aNotaID, const std::string& aAno,
                             const std::string& aCNPJ, const std::string& aModelo,
                             const std::string& aSerie, const std::string& aNFIni,
                             const std::string& aNFFin, const std::string& aJustificativa);
    // Answer cStat 100: the recipient XML of the note, when it has a pending-work file.
    std::string ConsultarNF(const std::string& aNotaID);
    // aTpDocumento is "CNPJ", "CPF" or "IE"; an empty aUF is the component's state.
    std::string ConsultarCadastro(const std::string& aDocumento, std::string aTpDocumento,
                                  std::string aUF);
    // The notes of a batch (at most 50), each signed inside its own NFe, joined without separator.
    virtual std::string AssinarNota(std::string aXML);
    // Always raises EvlxNFeException "Este método está obsoleto.".
    std::string GerarNotasAleatorias(int Qtde, const std::string& CNPJ);

    // Section "NFE" when none is set; also MaxSizeLoteEnvio, DiretorioXmlDestinatario and
    // AnexarDanfePDF.
    void LoadConfig(const std::string& aConfigFile) override;
    void SaveConfig(const std::string& aConfigFile) override;
    // Also the recipient folder (created when its parent exists) and the batch size.
    void CheckConfig() override;

    // --- Batches, contingency, schema validation, recipient XML, mail and logs ---

    // The batch request of template "pedido_enviarnota.xml" filled with the batch number, the
    // notes as given and an empty value, after the certificate, accent, size, signature and
    // schema checks (the checks run on the notes without accents).
    std::string ValidarLoteParaEnvio(const std::string& aNumLote, const std::string& aLoteNotas);
    // EvlxNFeMaxSizeException when the text is longer than MaxSizeLoteEnvio thousand characters.
    void ValidarTamanhoArquivoEnvio(const std::string& aLoteNotas);
    // EvlxNFeMaxSizeException above 50 notes, EvlxNFeException without any.
    void ValidarQtdeNotas(const std::string& aLote);
    int ContarNotas(const std::string& aLote);
    // Note aIndice (from 0) of the batch, as signed.
    std::string ExtrairNota(int aIndice, const std::string& aLote);
    // EvlxSignatureException unless an unprefixed XML-DSig Signature start tag is in the text.
    void ChecarAssinatura(const std::string& aLote);
    // The recipient folder, absolute, created when missing.
    std::string PrepararDiretorioXmlDestinatario();
    // The pending-work file of a key or receipt: one line "env-lot=<aNomeLog>". aNumero must
    // be all digits, as it names the file.
    void GravarIndiceEnvio(const std::string& aNumero, const std::string& aNomeLog);
    // One pending-work file per note of the send log aNomeLog (a name in the log folder).
    void GravarIndicesLote(const std::string& aNomeLog);
    // The recipient XML of a key whose pending-work file exists, from the note query log.
    void GerarXmlDestinatarioChave(const std::string& aNotaID, const std::string& aNomeLogSit);
    // The recipient XML of every authorised note of a receipt, from the receipt query log.
    void GerarXmlDestinatarioRecibo(const std::string& aNumRecibo,
                                    const std::string& aNomeLogProRec);
    // The recipient XML of one note from the send log and a receipt or note query log (names
    // or contents); saved as aSalvarComo.
    std::string GerarXMLEnvioDestinatario(const std::string& aIdNFe, const std::string& aLogEnvLote,
                                          const std::string& aLogConsReciboOuChave,
                                          const std::string& aSalvarComo);
    // Mails the recipient XML (built from the logs, else taken from the recipient folder) and,
    // with AnexarDanfePDF, the DANFE as PDF. The temporary files are removed on every path.
    void EnviarNotaDestinatario(const std::string& aIDNFe, const std::string& aLogEnvio,
                                const std::string& aLogRecibo);
    // Mails the given files; aOutros holds more names separated by ",".
    void EnviarNotaDestinatarioAnexos(const std::string& aArquivoPDF,
                                      const std::string& aArquivoXML, const std::string& aOutros);
    // The recipient XML of a cancellation from the request and answer logs (names or contents);
    // saved as aSalvarComo when it is not empty.
    std::string GerarXMLCancelamentoDestinatario(const std::string& aIDNFe,
                                                 const std::string& aContentLogPedCanc,
                                                 const std::string& aContentLogRetCanc,
                                                 const std::string& aSalvarComo);
    void EnviarNotaCanceladaDestinatario(const std::string& aIDNFe, const std::string& aLogPedCanc,
                                         const std::string& aLogRetCanc,
                                         const std::string& aEmailDestinatario);
    // Signature, schema and digest of a recipient XML; the problems go to aErrorList (when
    // given) instead of raising. True when there is none.
    bool ValidarArquivoXmlDestinatario(const std::string& aXml, StringList* aErrorList);
    // The full paths of the log folder's entries matching the filter, sorted by name.
    void ListarLogs(StringList* aList, TLogFilter aFilter, const std::string& aCustomFilter);
    // The log's lines, each ended by CR LF.
    std::string LerLog(const std::string& aPathArquivoLog);
    // Shows the DANFE of the first note of an "env-lot" log.
    void VisualizarDanfeLog(const std::string& aPathArquivoLog);
    std::string ConverterLoteParaXml(const std::string& ArquivoLoteTxt, TLayoutConvKind aLayoutConv,
                                     TVersaoEsquema aVersaoEsquema);
    // The versao attribute of template "pedido_enviarnota.xml".
    std::string GetVersaoTemplateLote();

    // The manual 4.0 contingency rules on a note (nothing under other versions).
    void ValidarContingencia(const std::string& aXml);
    // Validates a request against its own schema location, else the command's schema.
    void ValidarEsquemaComando(const std::string& aXml, const std::string& aComando);
    // The schema file of a command, from section "ValidarXML" of the schema folder's
    // "Mapping.txt".
    std::string GetArquivoEsquema(const std::string& aComando);
    // Validates a batch note by note and item by item; the errors go to ErrosValidador and one
    // EvlxException ends the call when there is any.
    void ValidarLoteItem(const std::string& aNumLote, const std::string& aLoteNotas);
    // The note with its first det element replaced by aItemSubstituto and the other ones
    // removed; "" when the note has no det element.
    std::string RemoverItensNota(const std::string& aNota, const std::string& aItemSubstituto);

    void DoXmlDestinatario(const std::string& aFileName);
    void DoXmlCanDestinatario(const std::string& aFileName);

    TvlxNFeConverter& GetConversor() { return FConversor; }
    const std::string& GetDiretorioXmlDestinatario() const { return fDiretorioXmlDestinatario; }
    void SetDiretorioXmlDestinatario(std::string value) {
        fDiretorioXmlDestinatario = std::move(value);
    }
    // Kilobytes of 1000 characters.
    int GetMaxSizeLoteEnvio() const { return fMaxSizeLoteEnvio; }
    void SetMaxSizeLoteEnvio(int value) { fMaxSizeLoteEnvio = value; }
    const TOnXmlDestinatarioEvent& GetOnXmlDestinatario() const { return fOnXmlDestinatario; }
    void SetOnXmlDestinatario(TOnXmlDestinatarioEvent value) {
        fOnXmlDestinatario = std::move(value);
    }
    const TOnXmlCanDestinatarioEvent& GetOnXmlCanDestinatario() const {
        return fOnXmlCanDestinatario;
    }
    void SetOnXmlCanDestinatario(TOnXmlCanDestinatarioEvent value) {
        fOnXmlCanDestinatario = std::move(value);
    }

protected:
    void LerChavesConfig(const IniFile& ini) override;

private:
    // The checks every batch passes (certificate, batch number without accents, size,
    // signature); returns the batch text without accents.
    std::string PrepararLote(const std::string& aNumLote, const std::string& aLoteNotas);
    // The log folder, absolute, with a trailing separator.
    std::string PastaLogAbsoluta() const;
    // Whether the number is a receipt (15 digits) or a key (44 digits), the only names of
    // pending-work files.
    static bool NumeroDeDocumento(const std::string& aNumero);
    // EvlxNFeXmlDestinatario unless NumeroDeDocumento: numbers that come from the tax authority
    // name files.
    static void ConferirNumeroDocumento(const std::string& aNumero);
    // Validates one document of ValidarLoteItem: no value when it passes or validation is off,
    // else the validator's errors, one per line ("" when it failed before validating).
    std::optional<std::string> ValidarDocumentoLote(const std::string& aDocumento,
                                                    bool aPelaPastaDeEsquemas);

    TvlxNFeConverter FConversor;
    std::string fDiretorioXmlDestinatario = "XmlDestinatario\\";
    int fMaxSizeLoteEnvio = 500;
    TOnXmlDestinatarioEvent fOnXmlDestinatario;
    TOnXmlCanDestinatarioEvent fOnXmlCanDestinatario;
};

}  // namespace trevolan
