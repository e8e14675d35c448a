/*
 * Drives the datasets facade from TX2 text. SetTXT loads the lines, and ExecutarConversao resets
 * the batch and sends each line either to a facade command or to a field value. One Converter
 * overload renders the batch as text; the other hands out the facade itself. The facade is made
 * once, by Iniciar, which Criar calls after construction, so every conversion relies on Iniciar
 * having run.
 */
#include "nfemodel/converters/nfe_conv_txt_data_set.h"

#include "foundation/exceptions/exceptions.h"
#include "nfemodel/converters/converter_text.h"
#include "nfemodel/nfe_data_sets.h"
#include "platform/text.h"

namespace trevolan {

TvlxNFeConvTXTDataSet::TvlxNFeConvTXTDataSet() = default;
TvlxNFeConvTXTDataSet::~TvlxNFeConvTXTDataSet() = default;

std::unique_ptr<TvlxNFeDataSets> TvlxNFeConvTXTDataSet::CriarDataSet() {
    return std::make_unique<TvlxNFeDataSets>();
}

// Kept out of the constructor because a virtual call made there would not reach a subclass's
// CriarDataSet.
void TvlxNFeConvTXTDataSet::Iniciar() { fDataSet = CriarDataSet(); }

void TvlxNFeConvTXTDataSet::SetTXT(const std::string& value) {
    StringList lines;
    if (NomeiaArquivoExistente(value))
        lines.LoadFromFile(value);
    else
        // Decoded as a file's bytes are, so bytes that are not UTF-8 never reach the XML.
        lines.SetText(DecodeTextBytes(value));
    if (lines.Count() == 0) throw EvlxNFeDataSetException("Conteúdo a ser convertido é inválido.");
    fLines = std::move(lines);
    fTXT = value;
}

bool TvlxNFeConvTXTDataSet::ExecutarComando(const std::string& aLinha) {
    // A line without "=" makes both chave and parte the whole line. For example, "INCLUIRPARTE=DI"
    // gives chave "INCLUIRPARTE" and parte "DI".
    const std::size_t igual = aLinha.find('=');
    const std::string chave = aLinha.substr(0, igual);
    const std::string parte = igual == std::string::npos ? aLinha : aLinha.substr(igual + 1);
    TvlxNFeDataSets& ds = *fDataSet;
    if (chave == "INCLUIR")
        ds.Incluir();
    else if (chave == "INCLUIRITEM")
        ds.IncluirItem();
    else if (chave == "SALVARITEM")
        ds.SalvarItem();
    else if (chave == "INCLUIRCOBRANCA")
        ds.IncluirCobranca();
    else if (chave == "SALVARCOBRANCA")
        ds.SalvarCobranca();
    else if (chave == "SALVAR")
        ds.Salvar();
    else if (chave == "CANCELAR")
        ds.Cancelar();
    else if (chave == "INCLUIRPARTE")
        ds.IncluirPart(parte);
    else if (chave == "SALVARPARTE")
        ds.SalvarPart(parte);
    else
        return false;
    return true;
}

void TvlxNFeConvTXTDataSet::ExecutarConversao() {
    TvlxNFeDataSets& ds = *fDataSet;
    // The batch, schema version and dictionary are set again on every run, so each conversion
    // starts from an empty batch and uses the current settings.
    ds.SetLoteNFe({});
    ds.SetVersaoEsquema(fVersaoEsquema);
    ds.SetXMLDicionario(fXMLDicionario);
    for (std::size_t i = 0; i < fLines.Count(); ++i) {
        const std::string& linha = fLines[i];
        // Commands are tried before fields, so a field line whose name equals a command word is
        // run as that command.
        if (linha.empty() || ExecutarComando(linha)) continue;
        const std::size_t igual = linha.find('=');
        try {
            // A line without "=" is stored under an empty field name, with the whole line as its
            // value.
            const std::string_view nome = igual == std::string::npos
                                              ? std::string_view()
                                              : std::string_view(linha).substr(0, igual);
            ds.Campo(nome).SetValue(igual == std::string::npos ? linha : linha.substr(igual + 1));
        } catch (const Exception& error) {
            throw EvlxNFeConvTX2::CreateFmt("Não foi possível converter a Linha: [%s] %s\rErro: %s",
                                            {std::to_string(i), linha, error.Message()});
        }
    }
    // A note left in Insert or Edit means an INCLUIR was not closed by SALVAR or CANCELAR, and the
    // run fails instead of returning a batch.
    if (ds.State() == DatasetState::Insert || ds.State() == DatasetState::Edit)
        throw EvlxNFeDataSetException("NFe não foi Salva.");
}

std::string TvlxNFeConvTXTDataSet::Converter() {
    ExecutarConversao();
    return TextoDoLote(fDataSet->GetLoteNFe());
}

void TvlxNFeConvTXTDataSet::Converter(TvlxNFeDataSets*& aDS) {
    ExecutarConversao();
    // The same facade is refilled by any later conversion on this converter and is freed together
    // with it.
    aDS = fDataSet.get();
}

}  // namespace trevolan
