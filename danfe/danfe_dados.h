#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "danfe/danfe_datasets.h"
#include "foundation/xml/xml_node.h"
#include "platform/dataset.h"

namespace trevolan {

class DanfeInput;
struct DanfeFields;
class TaggedText;

// Whether ExtraiSecao turns every LineDelimiter of the section's text into a line break.
enum class LineBreaks { Keep, Replace };

// Which element of the input a note text is cut from: the authorised note (the nfeProc that
// holds the note, with its protocol) or the bare note (infNFe).
enum class NoteKind { InfNFe, NfeProc };

// The DANFE data reader: fills the six DANFE datasets (DanfeDatasets) from the XML of one note
// or of several notes in one text, one "Dados" record per infNFe. The DANFE object creates the
// reader of its manual version (TvlxNFeDanfeDados202, TvlxNFeDanfeDados30,
// TvlxNFeDanfeDados40), copies the print parameters into the settings, sets Xml and calls
// PopulaDataSet.
//
// Reading conventions of every step:
//   - every text searched is the document's content only: comments and processing
//     instructions are gone and CDATA sections are escaped character data, so an element
//     written inside them is never read (a signature does not cover comments);
//   - each note is judged by its own emission type: which element it is read from, its checks,
//     its protocol and its contingency data;
//   - a section is ExtraiSecao over the note text: its values arrive with their character
//     references decoded;
//   - a value read straight from the note or item text is decoded the same way, so "&amp;"
//     always prints as "&";
//   - a missing element leaves its field empty and is never a failure;
//   - numbers go through FormataValor (decimal comma, "." between thousands).
//
// The input is parsed once per PopulaDataSet; every note, item and check works on that one
// document. Not thread-safe: one thread fills a reader at a time.
class TvlxNFeDanfeDados {
public:
    virtual ~TvlxNFeDanfeDados();
    TvlxNFeDanfeDados(const TvlxNFeDanfeDados&) = delete;
    TvlxNFeDanfeDados& operator=(const TvlxNFeDanfeDados&) = delete;

    // The datasets "Dados", "DadosItens", "vol", "DadosCobranca", "DadosLotesMedicamento" and
    // "DadosVeiculosNovos"; they live as long as the reader.
    Dataset& GetDataSource() { return datasets_.Dados(); }
    Dataset& GetDataSourceItens() { return datasets_.DadosItens(); }
    Dataset& GetDataSourceVolume() { return datasets_.Volumes(); }
    Dataset& GetDataSourceCobranca() { return datasets_.DadosCobranca(); }
    Dataset& GetDataSourceMed() { return datasets_.DadosLotesMedicamento(); }
    Dataset& GetDataSourceVeic() { return datasets_.DadosVeiculosNovos(); }

    // The input; PopulaDataSet rewrites it into its prepared form (declarations removed, the
    // whole text wrapped in <root>).
    const std::string& GetXml() const { return xml_; }
    void SetXml(std::string value);

    // Printed on notes that were not issued in the normal way.
    const std::string& GetFraseContingencia() const { return fraseContingencia_; }
    void SetFraseContingencia(std::string value) { fraseContingencia_ = std::move(value); }
    // Printed on notes of the test environment.
    const std::string& GetFraseHomologacao() const { return fraseHomologacao_; }
    void SetFraseHomologacao(std::string value) { fraseHomologacao_ = std::move(value); }
    // The DPEC registration printed as the protocol of DPEC notes, and its date and time. A
    // fill replaces both with a DPEC note's own protocol when the input holds one.
    const std::string& GetProtocoloDPEC() const { return protocoloDPEC_; }
    void SetProtocoloDPEC(std::string value) { protocoloDPEC_ = std::move(value); }
    const std::string& GetDataHoraDPEC() const { return dataHoraDPEC_; }
    void SetDataHoraDPEC(std::string value) { dataHoraDPEC_ = std::move(value); }
    // Text that stands for a line break inside xProd, infAdProd and infAdic; "" for none.
    const std::string& GetLineDelimiter() const { return lineDelimiter_; }
    void SetLineDelimiter(std::string value) { lineDelimiter_ = std::move(value); }
    // Run the invoice checks and read authorised notes (default true).
    bool GetValidarRegrasNegocio() const { return validarRegrasNegocio_; }
    void SetValidarRegrasNegocio(bool value) { validarRegrasNegocio_ = value; }
    // Characters per line (default 68; below 1 means no limit) and lines (default 7) of the
    // additional-information box.
    int GetInfCplMaxCol() const { return infCplMaxCol_; }
    void SetInfCplMaxCol(int value) { infCplMaxCol_ = value; }
    int GetInfCplMaxRow() const { return infCplMaxRow_; }
    void SetInfCplMaxRow(int value) { infCplMaxRow_ = value; }
    // List and sum several volumes (default false: the last volume is shown).
    bool GetImprimirVolume() const { return imprimirVolume_; }
    void SetImprimirVolume(bool value) { imprimirVolume_ = value; }

    // Empties the six datasets and fills them from Xml. Failures are exceptions: the load error
    // of the XML layer for text that is not well-formed, EvlxNFeReportException for an invoice
    // the checks refuse, EConvertError for an unreadable emission type or volume figure,
    // EvlxNFEConvertDateException for a malformed date. What was filled before a failure stays.
    void PopulaDataSet();

    // The number of infNFe elements of Xml.
    virtual int QtdeNotas();

    // The IBGE code of a state abbreviation (case ignored), "99" for "EX", "" for anything else.
    static std::string BuscaCodigoUF(std::string_view uf);

    // The first <tag> element of text as clean text: "<tag>value</tag>" parsed (safely, its
    // content only) and serialised again with its character references decoded; "" when it does
    // not parse. With LineBreaks::Replace every LineDelimiter in its character data becomes a
    // carriage return, matched in the text as written: never in markup or inside a reference.
    std::string ExtraiSecao(std::string_view tag, std::string_view text,
                            LineBreaks lineBreaks) const;

protected:
    TvlxNFeDanfeDados();

    // One item: its det text, indexed for tag reads, and its nItem. Appends its batches and its
    // vehicle record.
    virtual void PopulaItem(const TaggedText& tags, std::string_view item);
    virtual void PopulaCodBarra();
    virtual void PopulaTransporte();
    virtual void PopulaIdentificacao();
    // Refuses, with EvlxNFeReportException, an input that may not be printed.
    virtual void ValidaNotas() = 0;
    // The emission type of note index (0-based), which decides which element the note is read
    // from and how it is checked.
    virtual int TipoEmissao(int index) = 0;

    // The text of the note being filled ("" when the input lacks its element), and the same
    // text indexed for reading its tags; valid while PopulaDataSet runs.
    std::string_view GetXmlNF() const;
    const TaggedText& NoteTags() const { return *noteTags_; }
    // ExtraiSecao over an indexed text of the input. The input's delimiters already stand as
    // line breaks in the texts that break (xProd, infAdProd, infAdic), matched in the text as
    // written before the parse decoded its references; no other text holds any.
    std::string Section(const TaggedText& text, std::string_view tag) const;
    // The text of note index (0-based) of the input, indexed for tag reads; an empty text when
    // the input has no such element.
    const TaggedText& NoteTags(NoteKind kind, int index);
    // The index of the note being filled.
    int NoteIndex() const { return noteIndex_; }
    // The whole input's content as text (no comments, no processing instructions, CDATA
    // escaped), for the checks that search all of it.
    const std::string& ContentText();

    // The current record of "Dados" and of "DadosItens".
    const std::string& ReadDados(std::string_view field);
    void WriteDados(std::string_view field, std::string_view value);
    void WriteItem(std::string_view field, std::string_view value);

private:
    DanfeInput& Input();
    void ObtemNota(int index);
    void PopulaEmitente();
    void PopulaDestinatario();
    void PopulaEntrega();
    void PopulaTotais();
    void PopulaISSQN();
    void PopulaVeiculoTransporte();
    void PopulaVolumes();
    void ResumeVolumes();
    void CopyCurrentVolume();
    void PopulaInfAdic();
    void PopulaCobranca();
    void PopulaItens(int index);
    void PopulaICMS(const TaggedText& item);
    void PopulaPIS(const TaggedText& item);
    void PopulaCOFINS(const TaggedText& item);
    void PopulaLotesMedicamento(std::string_view prod);
    void PopulaVeiculoNovo(const TaggedText& item);

    DanfeDatasets datasets_;
    std::unique_ptr<DanfeFields> fields_;
    std::unique_ptr<DanfeInput> input_;
    bool possuiMed_ = false;
    int noteIndex_ = 0;
    std::string noteKey_;
    const TaggedText* noteTags_ = nullptr;
    XmlNode note_;
    std::string xml_;
    std::string fraseHomologacao_;
    std::string fraseContingencia_;
    std::string protocoloDPEC_;
    std::string dataHoraDPEC_;
    // The DPEC registration the parameters gave, for notes without a protocol of their own.
    std::string givenProtocoloDPEC_;
    std::string givenDataHoraDPEC_;
    std::string lineDelimiter_;
    bool validarRegrasNegocio_ = true;
    int infCplMaxRow_ = 7;
    int infCplMaxCol_ = 68;
    bool imprimirVolume_ = false;
};

}  // namespace trevolan
