// Mailing the recipient XML of a note or a cancellation, the DANFE as PDF, or given files.
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "foundation/files/app_paths.h"
#include "foundation/exceptions/exceptions.h"
#include "foundation/text/string_parse.h"
#include "foundation/files/text_files.h"
#include "nfe/component/nfe.h"
#include "platform/file_io.h"

namespace trevolan {

namespace {

// Removes the files it was given when it goes, whatever ended the operation.
class ArquivosTemporarios {
public:
    // Takes the list by value and moves it in, so the guard holds its own copy of the paths.
    explicit ArquivosTemporarios(std::vector<std::string> arquivos)
        : arquivos_(std::move(arquivos)) {}
    ~ArquivosTemporarios() {
        // Removal errors, such as those for a file that was never created, are ignored, so the
        // destructor does not throw.
        std::error_code ignored;
        for (const std::string& arquivo : arquivos_) std::filesystem::remove(arquivo, ignored);
    }
    // Copying is deleted so that no two guards remove the same files.
    ArquivosTemporarios(const ArquivosTemporarios&) = delete;
    ArquivosTemporarios& operator=(const ArquivosTemporarios&) = delete;

private:
    std::vector<std::string> arquivos_;
};

// The temporary folder is this component's own, so a copy may replace what an earlier,
// interrupted operation left there.
void CopiarSobrescrevendo(const std::string& origem, const std::string& destino) {
    // copy_file throws filesystem_error on failure, which ends the calling operation; the guard
    // already set up still removes the temporaries.
    std::filesystem::copy_file(origem, destino, std::filesystem::copy_options::overwrite_existing);
}

}  // namespace

void TvlxNFe::EnviarNotaDestinatario(const std::string& aIDNFe, const std::string& aLogEnvio,
                                     const std::string& aLogRecibo) {
    AtualizarNFeData();
    // The key names the temporary files.
    ConferirNumeroDocumento(aIDNFe);
    // Both temporary paths are registered before anything is written, so the guard removes them
    // after the mail is sent or when any step throws.
    const std::string xmlTemporario = GetDirTemp() + aIDNFe + "-nfe.xml";
    const std::string pdfTemporario = GetDirTemp() + aIDNFe + ".pdf";
    const ArquivosTemporarios temporarios({xmlTemporario, pdfTemporario});

    // Either log name on its own is enough to generate the XML from the logs; only when both are
    // empty is a stored file copied from the recipient folder.
    if (!aLogEnvio.empty() || !aLogRecibo.empty()) {
        GerarXMLEnvioDestinatario(aIDNFe, aLogEnvio, aLogRecibo, xmlTemporario);
    } else {
        std::string pasta = ResolveAppPath(GetDiretorioXmlDestinatario());
        IncludeBackslash(pasta);
        std::string encontrado;
        // ".xml" is tried before "-nfe.xml", and the first file that exists wins.
        for (const char* sufixo : {".xml", "-nfe.xml"})
            if (encontrado.empty() && FileExists(pasta + aIDNFe + sufixo))
                encontrado = pasta + aIDNFe + sufixo;
        if (encontrado.empty())
            throw EvlxNFeException::CreateFmt(
                "Xml da NFe: %s na pasta XMLDestinatário não encontrado.", {aIDNFe});
        CopiarSobrescrevendo(encontrado, xmlTemporario);
    }

    const std::string xml = LoadTextFromFile(xmlTemporario);
    StringList anexos;
    anexos.Add(xmlTemporario);
    // The PDF is made from the XML text just loaded, and its existence check makes a missing PDF
    // stop the mail instead of sending the XML alone.
    if (GetAnexarDanfePDF()) {
        Pelvorant("0000", xml, "", 1, pdfTemporario);
        if (!FileExists(pdfTemporario))
            throw EvlxFileNotFoundException::CreateFmt("Arquivo não Encontrado: %s ",
                                                       {pdfTemporario});
        anexos.Add(pdfTemporario);
    }
    EnviarEmail(GetEmailSettings().GetEmailDestinatario(), &anexos);
}

void TvlxNFe::EnviarNotaDestinatarioAnexos(const std::string& aArquivoPDF,
                                           const std::string& aArquivoXML,
                                           const std::string& aOutros) {
    AtualizarNFeData();
    // At least one of the PDF and the XML must be named; each named file must exist, and any
    // missing file throws before any mail is sent.
    if (aArquivoPDF.empty() && aArquivoXML.empty())
        throw EvlxCheckParams("É necessário informar pelo menos um arquivo para Anexar no Email");
    StringList anexos;
    if (!aArquivoPDF.empty()) {
        if (!FileExists(aArquivoPDF))
            throw EvlxFileNotFoundException::CreateFmt(
                "Arquivo: [%s] PDF da danfe não foi encontrado", {aArquivoPDF});
        anexos.Add(aArquivoPDF);
    }
    if (!aArquivoXML.empty()) {
        if (!FileExists(aArquivoXML))
            throw EvlxFileNotFoundException::CreateFmt(
                "Arquivo: [%s] XML da NFe não foi encontrado", {aArquivoXML});
        anexos.Add(aArquivoXML);
    }
    TvlxStringParse outros;
    outros.SetDelimiter(",");
    // The extra files form a comma-separated list read by 1-based position; for an empty aOutros
    // the text is never set.
    if (!aOutros.empty()) outros.SetText(aOutros);
    for (int posicao = 1; posicao <= outros.GetCount(); ++posicao) {
        const std::string arquivo = outros.GetItem(posicao);
        if (!FileExists(arquivo))
            throw EvlxNFeCheckParams::CreateFmt("Arquivo %s não encontrado para anexar ao email.",
                                                {arquivo});
        anexos.Add(arquivo);
    }
    EnviarEmail(GetEmailSettings().GetEmailDestinatario(), &anexos);
}

void TvlxNFe::EnviarNotaCanceladaDestinatario(const std::string& aIDNFe,
                                              const std::string& aLogPedCanc,
                                              const std::string& aLogRetCanc,
                                              const std::string& aEmailDestinatario) {
    AtualizarNFeData();
    ConferirNumeroDocumento(aIDNFe);
    const std::string temporario = GetDirTemp() + aIDNFe + "-can.xml";
    const ArquivosTemporarios temporarios({temporario});
    // Either log path given means the cancellation XML is generated from both logs' contents; only
    // with both empty is the stored -can.xml copied.
    if (!aLogPedCanc.empty() || !aLogRetCanc.empty()) {
        GerarXMLCancelamentoDestinatario(aIDNFe, LoadTextFromFile(aLogPedCanc),
                                         LoadTextFromFile(aLogRetCanc), temporario);
    } else {
        std::string pasta = ResolveAppPath(GetDiretorioXmlDestinatario());
        IncludeBackslash(pasta);
        const std::string arquivo = pasta + aIDNFe + "-can.xml";
        if (!FileExists(arquivo))
            throw EvlxNFeException::CreateFmt(
                "Xml de Cancelamento da NFe: %s não foi encontrado na pasta XMLDestinatário.",
                {aIDNFe});
        CopiarSobrescrevendo(arquivo, temporario);
    }
    // An explicit address wins over the configured one; when both are empty the method throws and
    // nothing is sent.
    std::string destinatario = aEmailDestinatario;
    if (destinatario.empty()) destinatario = GetEmailSettings().GetEmailDestinatario();
    if (destinatario.empty())
        throw EvlxNFeEnviarNotaCanceladaDestinatario(
            "O endereço de email do destinatário deve ser preenchido antes de executar o envio.");
    StringList anexos;
    anexos.Add(temporario);
    EnviarEmail(destinatario, &anexos);
}

}  // namespace trevolan
