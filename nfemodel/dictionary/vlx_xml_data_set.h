#pragma once

#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nfemodel/dictionary/xml_data_set.h"
#include "nfemodel/dictionary/xml_field.h"

namespace trevolan {

class DictionaryFile;
class XmlNode;

// The dictionary object: an XML dictionary file becomes one in-memory part per document group.
// Callers fill the parts field by field; posting a record checks its mandatory fields and
// allowed values; every record gets a number ("handle") and detail records the number of their
// master record; parts, records and fields are written as XML text through templates.
//
// Dictionary format: every child element of the root is a part named by its element name (upper
// case, an identifier). Its first child holds one element per field in output order, with the
// attributes nome, tamanho, requerido, tagvazia, visible ("s" for true, anything else false),
// tpnode ("elemento" for an element, otherwise attribute text), enum (values split at ","),
// dica and display. Its second child carries mastersource, masterfield and keyfield for a
// detail part, or no attribute. Every part has an invisible field named "handle".
//
// Templates (ExpandirTemplate): literal XML text in which "@" + part letter + "(" + field name
// + ")" stands for that field of the part's current record and "@x(*)" for the whole record.
// The part letter may be lower case and field names ignore case; the tag is written as the
// dictionary spells it. "@", "(" and ")" of the literal text never reach the output.
//
// Values are written with their accents removed and "&", "<", ">" (and '"' in attributes)
// escaped, and without the characters XML cannot hold (control characters, U+FFFE, U+FFFF), so
// every value gives well-formed XML. A value that is not valid UTF-8 is refused with an
// EvlxDataSetException naming the field. A value that reads "NULL" in any case writes nothing:
// rules use it to suppress a tag.
class TvlxXMLDataSet {
public:
    using PartList = std::vector<std::unique_ptr<TXmlDataSet>>;

    TvlxXMLDataSet();
    virtual ~TvlxXMLDataSet();
    TvlxXMLDataSet(const TvlxXMLDataSet&) = delete;
    TvlxXMLDataSet& operator=(const TvlxXMLDataSet&) = delete;

    const PartList& GetListDataSets() const { return fListDataSets; }
    const std::string& GetXMLDicionario() const { return fXMLDicionario; }
    // Stores the name; a non-empty name loads the dictionary in place of the current parts.
    // Loading is all or nothing: a failure leaves the parts as they were. The record counters
    // survive a new dictionary.
    virtual void SetXMLDicionario(const std::string& value);
    bool GetActiveMasterSource() const { return fActiveMasterSource; }
    // Links every detail part to its master (on) or shows every record of every part (off).
    virtual void SetActiveMasterSource(bool value);

    // The part named aName upper-cased; EvlxDataSetException "Parte %s não encontrada.".
    TXmlDataSet& FindDataSet(std::string_view aName) const;
    // One more record of a repeatable part: a pending record is posted when it holds data and
    // dropped otherwise, then a record is appended.
    void IncluirPart(std::string_view aPartXml);
    // Posts the part's pending record.
    void SalvarPart(std::string_view aPartXml);
    // Starts a new document: empties every part and appends one record to every part without
    // master.
    virtual void Incluir();
    // The first field of that name (case ignored) in part order;
    // EvlxDataSetFieldNotFoundException "Campo %s não encontrado".
    TXmlField& Campo(std::string_view aNome) const;

    std::string ExpandirTemplate(std::string_view aTemplate) const;
    // The current record: "" when no visible field holds a value, else every field's XML,
    // wrapped in the part's TagXML when it has one.
    std::string GerarXmlRegistro(const TXmlDataSet& aPart) const;
    std::string GerarXmlCampo(const TXmlField& aField) const;
    // The field looked up ignoring case; EvlxDataSetFieldNotFoundException when missing.
    std::string GerarXmlCampoPorNome(TXmlDataSet& aPart, std::string_view aNome) const;
    std::string GerarXmlCampos(TXmlDataSet& aPart,
                               std::initializer_list<std::string_view> aNomes) const;
    // Whether a visible field other than "handle" and the master link field holds a value.
    bool PossuiDados(const TXmlDataSet& aPart) const;
    // The part's record counter (from 1, never reset), advanced first when aAvancar is true.
    int ProximoHandle(const TXmlDataSet& aPart, bool aAvancar);

protected:
    virtual std::unique_ptr<TXmlField> CriarCampo(std::string aNome, int aTamanho);
    // Copies tpnode, enum, dica and display of the field element, each only when present.
    virtual void LerAtributosCampo(TXmlField& aField, const XmlNode& aElement);
    // Builds the parts from the dictionary file; the base load also wires the hooks.
    virtual void CriarDataSets();
    // Empties every part for the next document. Pending records are dropped first, details
    // before their masters, so abandoning a half-filled document checks nothing.
    virtual void LimparDataSets();

    virtual void DataSetBeforePost(TXmlDataSet& aPart);
    virtual void DataSetBeforeInsert(TXmlDataSet& aPart);
    virtual void DataSetAfterInsert(TXmlDataSet& aPart);

    // Drops the pending records of the given parts, deepest detail first.
    static void CancelPending(const std::vector<TXmlDataSet*>& aParts);
    static int LinkDepth(const Dataset& aPart);

    // The dictionary file, read once per process while it stays unchanged and shared with every
    // other object that names it.
    std::shared_ptr<const DictionaryFile> CarregarDicionario(const std::string& aFileName) const;
    // Puts aPartes in place of the parts held and gives those back, so that a subclass whose
    // checks of a new dictionary fail can restore the parts it had.
    PartList TrocarPartes(PartList aPartes) {
        return std::exchange(fListDataSets, std::move(aPartes));
    }

private:
    PartList LoadParts(const std::string& fileName);
    TXmlField& PartField(TXmlDataSet& aPart, std::string_view aNome) const;

    std::map<std::string, int> fHandles;
    PartList fListDataSets;
    std::string fXMLDicionario;
    bool fActiveMasterSource = false;
};

}  // namespace trevolan
