#pragma once

#include <memory>
#include <string>

#include "foundation/nfe/nfe_versions.h"
#include "platform/string_list.h"

namespace trevolan {

class TvlxNFeDataSets;

// Reads the TX2 layout: command lines (INCLUIR, INCLUIRITEM, SALVARITEM, INCLUIRCOBRANCA,
// SALVARCOBRANCA, SALVAR, CANCELAR, INCLUIRPARTE=<part>, SALVARPARTE=<part>; exact upper case,
// the command being the text before the first "=") and field lines "<field>=<value>" that drive
// the datasets facade, one NF-e per INCLUIR … SALVAR. Nothing is trimmed; empty lines are
// skipped.
//
// Construct through Criar, so that a subclass's facade creation step runs.
class TvlxNFeConvTXTDataSet {
public:
    virtual ~TvlxNFeConvTXTDataSet();
    TvlxNFeConvTXTDataSet(const TvlxNFeConvTXTDataSet&) = delete;
    TvlxNFeConvTXTDataSet& operator=(const TvlxNFeConvTXTDataSet&) = delete;

    template <class Converter = TvlxNFeConvTXTDataSet>
    static std::unique_ptr<Converter> Criar() {
        std::unique_ptr<Converter> converter(new Converter());
        converter->Iniciar();
        return converter;
    }

    const std::string& GetXMLDicionario() const { return fXMLDicionario; }
    void SetXMLDicionario(std::string value) { fXMLDicionario = std::move(value); }
    TVersaoEsquema GetVersaoEsquema() const { return fVersaoEsquema; }
    void SetVersaoEsquema(TVersaoEsquema value) { fVersaoEsquema = value; }
    const std::string& GetTXT() const { return fTXT; }
    // An existing file is loaded (by its byte-order mark, else UTF-8, else Windows-1252); any
    // other value is the text itself. Empty content raises EvlxNFeDataSetException and leaves
    // the converter as it was.
    void SetTXT(const std::string& value);

    // Converts and returns the batch: one infNFe per line, every line ended by CR LF.
    std::string Converter();
    // Converts and hands out the filled facade, which stays owned by this converter.
    void Converter(TvlxNFeDataSets*& aDS);

protected:
    TvlxNFeConvTXTDataSet();
    virtual std::unique_ptr<TvlxNFeDataSets> CriarDataSet();

private:
    void Iniciar();
    void ExecutarConversao();
    // Runs the line when it is a command; false for a field line.
    bool ExecutarComando(const std::string& aLinha);

    StringList fLines;
    std::string fTXT;
    std::string fXMLDicionario;
    TVersaoEsquema fVersaoEsquema = TVersaoEsquema::pl_005a;
    std::unique_ptr<TvlxNFeDataSets> fDataSet;
};

}  // namespace trevolan
