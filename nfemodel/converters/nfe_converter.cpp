/*
 * Picks one of three converters by layout kind, builds it for the call and returns its XML. The
 * dictionary layout goes to TvlxNFeConvDic, the TX2 layout to TvlxNFeConvTXTDataSet and the public
 * TXT layout to TvlxNFeRecToDs. Only the public TXT path updates fErrosUltimaConversao. Random
 * test notes are delegated to the dictionary converter.
 */
#include "nfemodel/converters/nfe_converter.h"

#include "foundation/files/app_paths.h"
#include "foundation/exceptions/exceptions.h"
#include "foundation/files/text_files.h"
#include "nfemodel/converters/converter_text.h"
#include "nfemodel/converters/nfe_conv_dic.h"
#include "nfemodel/converters/nfe_conv_txt_data_set.h"
#include "nfemodel/converters/nfe_rec_to_ds.h"

namespace trevolan {

void TvlxNFeConverter::SetDiretorioTemplates(std::string value) {
    IncludeBackslash(value);
    fDiretorioTemplates = std::move(value);
}

std::string TvlxNFeConverter::ConvertToXml(const std::string& aArqTxt, const std::string& Versao,
                                           TLayoutConvKind aLayotConv,
                                           TVersaoEsquema aVersaoEsquema) {
    switch (aLayotConv) {
        case TLayoutConvKind::lkTXTDic: {
            TvlxNFeConvDic conversor;
            // The dictionary layout reads the program's own Templates folder, not
            // DiretorioTemplates, so changing DiretorioTemplates does not affect this case.
            conversor.SetDiretorioTemplates(ResolveAppPath("\\Templates"));
            conversor.SetArquivo(aArqTxt);
            return conversor.Converter(false, Versao);
        }
        case TLayoutConvKind::lkTXTDataSet: {
            // The TX2 and public TXT layouts read the same dictionary file.
            const std::string dicionario =
                ArquivoDoConversor(fDiretorioTemplates, "NFeDataSets.xml");
            auto conversor = TvlxNFeConvTXTDataSet::Criar();
            conversor->SetVersaoEsquema(aVersaoEsquema);
            conversor->SetXMLDicionario(dicionario);
            conversor->SetTXT(aArqTxt);
            return conversor->Converter();
        }
        case TLayoutConvKind::lkTXTRec: {
            const std::string dicionario =
                ArquivoDoConversor(fDiretorioTemplates, "NFeDataSets.xml");
            TvlxNFeRecToDs conversor;
            conversor.SetVersaoEsquema(aVersaoEsquema);
            conversor.SetXMLDicionario(dicionario);
            conversor.SetTXT(NomeiaArquivoExistente(aArqTxt) ? LoadTextFromFile(aArqTxt) : aArqTxt);
            // Cleared before converting, so if ConverterXML throws, no errors from an earlier
            // conversion remain.
            fErrosUltimaConversao.Clear();
            std::string lote = conversor.ConverterXML();
            fErrosUltimaConversao = conversor.ErrorList();
            return lote;
        }
    }
    // Reached only for a value outside the three handled enumerators, since every case returns.
    throw EvlxNFEConvertDateException("Layout de Conversão Inválido.");
}

std::string TvlxNFeConverter::GeraNFs_Random(int Qtde, const std::string& UF,
                                             const std::string& CNPJ, const std::string& Versao) {
    TvlxNFeConvDic conversor;
    // Unlike the dictionary case of ConvertToXml, the random notes take their template from
    // DiretorioTemplates.
    conversor.SetDiretorioTemplates(fDiretorioTemplates);
    return conversor.GeraNFs_Random(Qtde, UF, CNPJ, Versao);
}

}  // namespace trevolan
