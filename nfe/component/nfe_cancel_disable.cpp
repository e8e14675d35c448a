/*
 * Builds, signs, schema-checks and logs the cancellation of one note and the disabling of a range
 * of numbers, sends each through GetNFe() and logs the answer. Both start from AtualizarNFeData,
 * and every accent, length, year and separator check runs before any template is filled, so a
 * failed check builds no XML. Cancellation then rereads its own answer log and, for cStat 101,
 * writes the recipient's cancellation file. When no note ID is given, disabling assembles one from
 * the range, in a layout chosen by the manual version.
 */
#include "nfe/component/nfe.h"

#include <charconv>
#include <chrono>
#include <ctime>

#include "foundation/files/app_paths.h"
#include "foundation/exceptions/exceptions.h"
#include "foundation/xml/tag_value.h"
#include "foundation/files/text_files.h"
#include "foundation/text/text_helpers.h"
#include "foundation/xml/xml_text.h"
#include "nfe/component/operation_checks_p.h"
#include "platform/convert.h"
#include "platform/format.h"
#include "platform/text.h"

// Cancelling a note and disabling a range of numbers: both sign a document of their own and log
// the request before the call, so a failed call leaves the request log without an answer.
namespace trevolan {

namespace {

// Decimal digits only (an optional minus sign): no blanks, no hexadecimal.
int InteiroDecimal(const std::string& text) {
    int value = 0;
    const char* end = text.data() + text.size();
    // from_chars accepts no leading blanks and no plus sign, so " 7" and "+7" fail; "7a" fails
    // because stop falls short of the end, and a value beyond the range of int sets an error.
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end)
        throw NotAnIntegerError(text);
    return value;
}

int AnoAtualDoisDigitos() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    ::localtime_r(&now, &local);
    // tm_year counts from 1900, so the sum is the full year and the remainder is its last two
    // digits.
    return (local.tm_year + 1900) % 100;
}

std::string DoisDigitos(int value) { return PadLeftZeros(std::to_string(value), 2); }

}  // namespace

std::string TvlxNFe::CancelarNF(const std::string& aNotaID, const std::string& aNumProtocolo,
                                const std::string& aJustificativa) {
    AtualizarNFeData();
    BuscarCertificado();
    RecusarAcentos(aJustificativa, "Justificativa não pode conter acentos: %s");
    RecusarAcentos(aNumProtocolo, "Numero do Protocolo não pode conter acentos: %s");
    RecusarAcentos(aNotaID, "O ID da Nota não pode conter acento: %s");
    // Both lengths count code points, and the protocol is checked for its length alone: any 15
    // characters without accents pass.
    if (CodePointCount(aJustificativa) < 15)
        throw EvlxNFeCheckParams::CreateFmt("Justificativa deve conter no mínimo 15 caracteres: %s",
                                            {aJustificativa});
    if (CodePointCount(aNumProtocolo) != 15)
        throw EvlxNFeCheckParams::CreateFmt("Protocolo deve ter exatamente 15 dígitos: %s",
                                            {aNumProtocolo});
    // The note ID names the log files written below, so folder separators in it are refused.
    RecusarSeparadorDePasta(aNotaID);

    const std::string infCanc = Format(
        LoadTemplate("infcanc_cancelarnf.xml"),
        {EscapeXmlText("ID" + aNotaID, true), EscapeXmlText(GetAmbienteStr()),
         EscapeXmlText(aNotaID), EscapeXmlText(aNumProtocolo), EscapeXmlText(aJustificativa)});
    // The reference "#ID" plus the note ID points at the ID attribute filled into infCanc, so both
    // are built from the same value.
    const std::string signature =
        Format(CarregarSignatureInfo(), {EscapeXmlText("#ID" + aNotaID, true)});
    std::string document = Format(LoadTemplate("assinar_cancelamento.xml"), {infCanc, signature});
    AssinarXml(document);
    LimparXmlAssinado(document);
    ValidarEsquemaComando(document, "CANCELAMENTO");

    // The request is logged before the web-service call, under a name of its own; the recipient
    // file below needs both the request and the answer log names.
    std::string pedName;
    GerarNomeArquivoLog("ped-can", aNotaID, pedName);
    GravarLog(document, "ped-can", aNotaID, pedName);
    const std::string result = GetNFe().CancelarNF(document);
    std::string canName;
    GerarNomeArquivoLog("can", aNotaID, canName);
    GravarLog(result, "can", aNotaID, canName);

    std::string logFolder = GetDiretorioLog();
    IncludeBackslash(logFolder);
    // The answer is read back from the log just written rather than taken from result, and cStat
    // comes from that text; only cStat 101 leads to a recipient file named after the note ID with
    // -can.xml.
    const std::string answer = LoadTextFromFile(logFolder + canName);
    if (ExtraiValorTag("cStat", answer) == "101") {
        // The folder the recipient files are made in, whatever the current folder is.
        std::string recipientFolder = ExpandAppFileName(GetDiretorioXmlDestinatario());
        IncludeBackslash(recipientFolder);
        GerarXMLCancelamentoDestinatario(aNotaID, LoadTextFromFile(logFolder + pedName), answer,
                                         recipientFolder + aNotaID + "-can.xml");
    }
    return result;
}

std::string TvlxNFe::InutilizarNF(std::string aNotaID, const std::string& aAno,
                                  const std::string& aCNPJ, const std::string& aModelo,
                                  const std::string& aSerie, const std::string& aNFIni,
                                  const std::string& aNFFin, const std::string& aJustificativa) {
    AtualizarNFeData();
    // With no ID given, one is assembled from padded parts: serie "1", NFIni "10" and NFFin "12"
    // give "001", "000000010" and "000000012"; only vm40 adds the two-digit year, and any other
    // version throws.
    if (aNotaID.empty()) {
        const std::string faixa =
            PadLeftZeros(aSerie, 3) + PadLeftZeros(aNFIni, 9) + PadLeftZeros(aNFFin, 9);
        switch (GetVersaoManual()) {
            case TVersaoManual::vm202a:
            case TVersaoManual::vm30:
                aNotaID = GetCodigoLocal() + aCNPJ + aModelo + faixa;
                break;
            case TVersaoManual::vm40:
                if (CodePointCount(aAno) != 2)
                    throw EvlxNFeIDInutilizacao(
                        "O Ano informado na Inutilização deve possuir exatamente 2 dígitos.");
                aNotaID = GetCodigoLocal() + aAno + aCNPJ + aModelo + faixa;
                break;
            default:
                throw EvlxNFeIDInutilizacao::CreateFmt(
                    "Cálculo da ID de Inutilização não foi implementada para a versão (%s).",
                    {VersaoManualToStr(GetVersaoManual())});
        }
    }
    BuscarCertificado();
    // The accent checks run after the ID is assembled, so an ID built from the parts is checked as
    // well.
    RecusarAcentos(aNotaID, "O Id da Nota não pode conter acento: %s");
    RecusarAcentos(aAno, "O Ano não pode conter acento: %s");
    RecusarAcentos(aCNPJ, "O CNPJ não pode conter acento: %s");
    RecusarAcentos(aModelo, "O Modelo não pode conter acento: %s");
    RecusarAcentos(aSerie, "O Série não pode conter acento: %s");
    RecusarAcentos(aJustificativa, "O Justiticativa não pode conter acento: %s");
    const int ano = InteiroDecimal(aAno);
    const int anoAtual = AnoAtualDoisDigitos();
    // Were the two-digit current year 30, years "06" to "30" would pass, while "05" and "31" are
    // refused.
    if (ano < 6 || ano > anoAtual)
        throw EvlxNFeCheckParams::CreateFmt("O Ano deve ser entre %s e %s",
                                            {"06", DoisDigitos(anoAtual)});
    // The log name joins the raw, unpadded parts and names the log files, which is why it is
    // checked for folder separators.
    const std::string logID = aAno + aCNPJ + aModelo + aSerie + aNFIni + aNFFin;
    RecusarSeparadorDePasta(logID);

    const std::string infInut =
        Format(LoadTemplate("infinut_inutilizarnf.xml"),
               {EscapeXmlText("ID" + aNotaID, true), EscapeXmlText(GetAmbienteStr()),
                EscapeXmlText(GetCodigoLocal()), EscapeXmlText(aAno), EscapeXmlText(aCNPJ),
                EscapeXmlText(aModelo), EscapeXmlText(aSerie), EscapeXmlText(aNFIni),
                EscapeXmlText(aNFFin), EscaparXml(EscapeXmlText(aJustificativa))});
    const std::string signature =
        Format(CarregarSignatureInfo(), {EscapeXmlText("#ID" + aNotaID, true)});
    std::string document = Format(LoadTemplate("assinar_inutilizacao.xml"), {infInut, signature});
    AssinarXml(document);
    LimparXmlAssinado(document);

    // GetPedido_InutilizarNF wraps the signed document, and this wrapped request is what gets
    // schema-checked, logged and sent.
    const std::string request = GetNFe().GetPedido_InutilizarNF(document);
    ValidarEsquemaComando(request, "INUTILIZACAO");
    GravarLog(request, "ped-inu", logID, "");
    const std::string result = GetNFe().InutilizarNF(request);
    GravarLog(request, "ped-inu", logID, "");
    GravarLog(result, "inu", logID, "");
    return result;
}

}  // namespace trevolan
