/*
 * Builds the in-memory parts of a document from a shared dictionary file and drives their records
 * and XML output. SetXMLDicionario triggers CriarDataSets, which calls LoadParts to build every
 * part and field and to wire each part's post and insert hooks back to this object. Those hooks
 * check required fields and allowed values, number each record and copy the master's link value
 * into details. ExpandirTemplate turns template text into XML through GerarXmlRegistro and
 * GerarXmlCampo, while the counters in fHandles are kept apart from the parts.
 */
#include "nfemodel/dictionary/vlx_xml_data_set.h"

#include <algorithm>
#include <utility>

#include "foundation/text/accents.h"
#include "foundation/exceptions/exceptions.h"
#include "foundation/xml/xml_node.h"
#include "foundation/xml/xml_text.h"
#include "nfemodel/dictionary/dictionary_file.h"
#include "platform/file_io.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace trevolan {

namespace {

// Longest field name ExpandirTemplate takes from one reference; extra characters are cut off.
constexpr std::size_t kMaxReferenceName = 100;

std::string AsciiUpper(std::string_view text) {
    std::string upper(text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

// Whether upper is text with its ASCII letters upper-cased, compared in place.
bool IsAsciiUpperOf(std::string_view upper, std::string_view text) {
    if (upper.size() != text.size()) return false;
    for (std::size_t index = 0; index < text.size(); ++index) {
        const char c = text[index];
        // Upper-cases text on the fly, so no copy is made; upper must already be upper case, as
        // part names and "NULL" are.
        if (upper[index] != (c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c))
            return false;
    }
    return true;
}

}  // namespace

TvlxXMLDataSet::TvlxXMLDataSet() = default;

TvlxXMLDataSet::~TvlxXMLDataSet() = default;

void TvlxXMLDataSet::SetXMLDicionario(const std::string& value) {
    if (value.empty()) {
        fXMLDicionario = value;
        return;
    }
    // The new name must be in place before CriarDataSets, which reads fXMLDicionario; the old name
    // is kept to put back if loading throws.
    std::string previous = std::exchange(fXMLDicionario, value);
    try {
        CriarDataSets();
    } catch (...) {
        fXMLDicionario = std::move(previous);
        throw;
    }
}

std::shared_ptr<const DictionaryFile> TvlxXMLDataSet::CarregarDicionario(
    const std::string& aFileName) const {
    const std::string path = ResolvePath(aFileName);
    // A missing file is reported with its own exception; a null result from Shared is reported as
    // an error in the file.
    if (!FileExists(path))
        throw EvlxDataSetFileNotFoundException::CreateFmt("Arquivo:  %s não encontrado.",
                                                          {aFileName});
    std::shared_ptr<const DictionaryFile> dictionary = DictionaryFile::Shared(path);
    if (!dictionary)
        throw EvlxDataSetLoadTemplateException::CreateFmt("Erro no arquivo %s .", {aFileName});
    return dictionary;
}

TvlxXMLDataSet::PartList TvlxXMLDataSet::LoadParts(const std::string& fileName) {
    const std::shared_ptr<const DictionaryFile> dictionary = CarregarDicionario(fileName);
    // A dictionary that loaded but recorded a defect is refused, with the defect text on the line
    // after the file name.
    if (!dictionary->Defect().empty())
        throw EvlxDataSetLoadTemplateException(Format("Erro no arquivo %s .", {fileName}) +
                                               "\r\n" + dictionary->Defect());

    PartList parts;
    for (const DictionaryFile::PartEntry& entry : dictionary->Parts()) {
        auto part = std::make_unique<TXmlDataSet>(entry.name);
        for (const DictionaryFile::FieldEntry& fieldEntry : entry.fields) {
            std::unique_ptr<TXmlField> created = CriarCampo(fieldEntry.name, fieldEntry.size);
            // The reference is taken before ownership moves into the part, so LerAtributosCampo
            // can still fill the field the part now holds.
            TXmlField& field = *created;
            field.SetRequired(fieldEntry.required);
            field.SetGeraTagVazia(fieldEntry.emptyTag);
            field.SetVisible(fieldEntry.visible);
            part->AddField(std::move(created));
            LerAtributosCampo(field, fieldEntry.element);
        }
        if (entry.linked) {
            part->SetXMLMasterSource(entry.masterSource);
            part->SetXMLMasterField(entry.masterField);
            part->SetXMLKeyField(entry.keyField);
        }
        part->Open();
        // The hooks capture the raw part pointer, not the unique_ptr that is moved into the list;
        // the object itself stays where it is for as long as the part lives.
        TXmlDataSet* hooked = part.get();
        part->SetBeforePost([this, hooked](Dataset&) { DataSetBeforePost(*hooked); });
        part->SetBeforeInsert([this, hooked](Dataset&) { DataSetBeforeInsert(*hooked); });
        part->SetAfterInsert([this, hooked](Dataset&) { DataSetAfterInsert(*hooked); });
        parts.push_back(std::move(part));
    }
    return parts;
}

void TvlxXMLDataSet::CriarDataSets() {
    PartList parts = LoadParts(fXMLDicionario);
    // LoadParts fills a local list first, so a throw there leaves fListDataSets as it was; only
    // after that are the old parts dropped.
    fListDataSets.clear();
    fListDataSets = std::move(parts);
    // New detail parts start unlinked, so the active link setting is applied to them again.
    if (fActiveMasterSource) SetActiveMasterSource(true);
}

std::unique_ptr<TXmlField> TvlxXMLDataSet::CriarCampo(std::string aNome, int aTamanho) {
    return std::make_unique<TXmlField>(std::move(aNome), aTamanho);
}

void TvlxXMLDataSet::LerAtributosCampo(TXmlField& aField, const XmlNode& aElement) {
    if (auto tpnode = aElement.FindAttributeValue("tpnode")) aField.SetTpNode(std::move(*tpnode));
    if (auto values = aElement.FindAttributeValue("enum")) aField.SetEnum(*values);
    if (auto dica = aElement.FindAttributeValue("dica")) aField.SetDica(std::move(*dica));
    if (auto display = aElement.FindAttributeValue("display"))
        aField.SetDisplayLabel(std::move(*display));
}

void TvlxXMLDataSet::SetActiveMasterSource(bool value) {
    fActiveMasterSource = value;
    for (const auto& part : fListDataSets) {
        if (!value) {
            part->ClearMasterLink();
        } else if (!part->GetXMLMasterSource().empty()) {
            TXmlDataSet& master = FindDataSet(part->GetXMLMasterSource());
            // Linking again would only move the part's cursor back to its first record.
            if (part->Master() == &master) continue;
            part->SetMasterLink(master, part->GetXMLMasterField(), part->GetXMLKeyField());
        }
    }
}

TXmlDataSet& TvlxXMLDataSet::FindDataSet(std::string_view aName) const {
    for (const auto& part : fListDataSets)
        if (IsAsciiUpperOf(part->Name(), aName)) return *part;
    throw EvlxDataSetException::CreateFmt("Parte %s não encontrada.", {AsciiUpper(aName)});
}

TXmlField& TvlxXMLDataSet::Campo(std::string_view aNome) const {
    const std::string lowerCaseName = LowerCase(aNome);  // once for all the parts
    for (const auto& part : fListDataSets) {
        // Parts are searched in list order, so a name found in an early part hides the same name
        // in later parts.
        const int index = part->FieldIndexOfLowerCase(lowerCaseName);
        if (index >= 0) return part->XmlField(index);
    }
    throw EvlxDataSetFieldNotFoundException::CreateFmt("Campo %s não encontrado", {aNome});
}

TXmlField& TvlxXMLDataSet::PartField(TXmlDataSet& aPart, std::string_view aNome) const {
    if (TXmlField* field = aPart.FindXmlField(aNome)) return *field;
    throw EvlxDataSetFieldNotFoundException::CreateFmt("Campo %s não encontrado", {aNome});
}

void TvlxXMLDataSet::IncluirPart(std::string_view aPartXml) {
    TXmlDataSet& part = FindDataSet(aPartXml);
    if (part.IsEditing()) {
        if (PossuiDados(part))
            part.Post();
        else
            part.Cancel();
    }
    part.Append();
}

void TvlxXMLDataSet::SalvarPart(std::string_view aPartXml) {
    TXmlDataSet& part = FindDataSet(aPartXml);
    if (part.IsEditing()) part.Post();
}

void TvlxXMLDataSet::Incluir() {
    LimparDataSets();
    for (const auto& part : fListDataSets)
        if (part->GetXMLMasterSource().empty()) part->Append();
}

int TvlxXMLDataSet::LinkDepth(const Dataset& aPart) {
    int depth = 0;
    // Counts the masters above aPart: 0 for a part without master, 1 for a detail of a top-level
    // part, and so on.
    for (const Dataset* master = aPart.Master(); master; master = master->Master()) ++depth;
    return depth;
}

void TvlxXMLDataSet::CancelPending(const std::vector<TXmlDataSet*>& aParts) {
    std::vector<TXmlDataSet*> ordered = aParts;
    // Deepest first; stable_sort keeps list order among parts of equal depth. Example: A is
    // top-level, B is a detail of A and C a detail of B, giving C, B, A.
    std::stable_sort(
        ordered.begin(), ordered.end(),
        [](const TXmlDataSet* a, const TXmlDataSet* b) { return LinkDepth(*a) > LinkDepth(*b); });
    for (TXmlDataSet* part : ordered) part->Cancel();
}

void TvlxXMLDataSet::LimparDataSets() {
    std::vector<TXmlDataSet*> parts;
    for (const auto& part : fListDataSets) parts.push_back(part.get());
    CancelPending(parts);
    for (TXmlDataSet* part : parts) {
        // Each part is then emptied and reopened in list order; a part that still reports records
        // stops the reset with an exception naming it.
        part->Cancel();
        part->Empty();
        part->Close();
        part->Open();
        if (part->RecordCount() > 0)
            throw EvlxDataSetException::CreateFmt(
                "Erro ao Liberar memória para próxima NFe em (%s) ", {part->Name()});
    }
}

void TvlxXMLDataSet::DataSetBeforePost(TXmlDataSet& aPart) {
    for (int index = 0; index < aPart.FieldCount(); ++index) {
        const TXmlField& field = aPart.XmlField(index);
        // Trim makes a required field that holds only blanks count as empty; fields are checked in
        // order, and the first failure throws before later fields' allowed values are checked.
        if (Trim(field.Value()).empty() && field.Required())
            throw EvlxDataSetException::CreateFmt(
                "O Campo [%s] referente a [%s] deve ser preenchido.\r\nDica: %s",
                {field.Name(), field.DisplayLabel(), field.GetDica()});
        field.ValidarConteudo();
    }
}

void TvlxXMLDataSet::DataSetBeforeInsert(TXmlDataSet& aPart) {
    if (aPart.IsEditing() && !PossuiDados(aPart)) aPart.Cancel();
}

void TvlxXMLDataSet::DataSetAfterInsert(TXmlDataSet& aPart) {
    // The handle is set first, and the master copy follows only for a detail. Example: the third
    // record inserted into a part gets handle "3", because the counter is advanced before use.
    aPart.SetFieldValue("handle", std::to_string(ProximoHandle(aPart, true)));
    if (aPart.GetXMLMasterSource().empty()) return;
    const TXmlDataSet& master = FindDataSet(aPart.GetXMLMasterSource());
    aPart.SetFieldValue(aPart.GetXMLKeyField(), master.FieldValue(aPart.GetXMLMasterField()));
}

int TvlxXMLDataSet::ProximoHandle(const TXmlDataSet& aPart, bool aAvancar) {
    // operator[] creates a missing counter as 0, so the first advanced call returns 1 and an
    // unadvanced call before any insert returns 0.
    int& counter = fHandles[aPart.Name()];
    if (aAvancar) ++counter;
    return counter;
}

bool TvlxXMLDataSet::PossuiDados(const TXmlDataSet& aPart) const {
    const std::string masterField = aPart.GetXMLMasterField();
    for (int index = 0; index < aPart.FieldCount(); ++index) {
        const TXmlField& field = aPart.XmlField(index);
        if (field.Visible() && !field.Value().empty() && field.Name() != "handle" &&
            field.Name() != masterField)
            return true;
    }
    return false;
}

std::string TvlxXMLDataSet::GerarXmlCampo(const TXmlField& aField) const {
    const std::string& value = aField.Value();
    // "NULL" is matched ignoring case, so "null" also writes nothing; invisible fields never
    // write, whatever they hold.
    if (IsAsciiUpperOf("NULL", value) || !aField.Visible()) return {};
    // With GeraTagVazia on, an empty value still writes <tag></tag> or tag="".
    if (!aField.GetGeraTagVazia() && value.empty()) return {};
    // Bytes that are not UTF-8 would make the whole note unreadable; no guess fixes them.
    if (!IsValidUtf8(value))
        throw EvlxDataSetException::CreateFmt(
            "O Campo [%s] referente a [%s] contém texto que não está em UTF-8 válido.",
            {aField.Name(), aField.DisplayLabel()});
    const std::string tag = aField.Tag();
    if (aField.IsElement())
        return "<" + tag + ">" + EscapeXmlText(RemoveAcentos(value)) + "</" + tag + ">";
    return tag + "=\"" + EscapeXmlText(RemoveAcentos(value), true) + "\"";
}

std::string TvlxXMLDataSet::GerarXmlRegistro(const TXmlDataSet& aPart) const {
    bool holdsValue = false;
    // Stops at the first visible non-empty field; a visible "NULL" counts here even though
    // GerarXmlCampo writes nothing for it.
    for (int index = 0; index < aPart.FieldCount() && !holdsValue; ++index) {
        const TXmlField& field = aPart.XmlField(index);
        holdsValue = field.Visible() && !field.Value().empty();
    }
    if (!holdsValue) return {};
    std::string text;
    for (int index = 0; index < aPart.FieldCount(); ++index)
        text += GerarXmlCampo(aPart.XmlField(index));
    const std::string tag = aPart.GetTagXML();
    return tag.empty() ? text : "<" + tag + ">" + text + "</" + tag + ">";
}

std::string TvlxXMLDataSet::GerarXmlCampoPorNome(TXmlDataSet& aPart, std::string_view aNome) const {
    return GerarXmlCampo(PartField(aPart, aNome));
}

std::string TvlxXMLDataSet::GerarXmlCampos(TXmlDataSet& aPart,
                                           std::initializer_list<std::string_view> aNomes) const {
    std::string text;
    // Fields are written in the given order; a missing name throws, and what was built so far is
    // discarded.
    for (const std::string_view name : aNomes) text += GerarXmlCampoPorNome(aPart, name);
    return text;
}

std::string TvlxXMLDataSet::ExpandirTemplate(std::string_view aTemplate) const {
    std::string result;
    std::string buffer;
    bool inReference = false;
    char partLetter = 0;
    for (std::size_t index = 0; index < aTemplate.size(); ++index) {
        const char c = aTemplate[index];
        if (c == '@') {
            // A new "@" starts a reference again even inside another one, dropping what was
            // gathered; the character after it becomes the part letter.
            inReference = true;
            partLetter = index + 1 < aTemplate.size() ? aTemplate[index + 1] : 0;
            buffer.clear();
        } else if (c == ')') {
            if (!inReference) continue;
            inReference = false;
            // The buffer starts with the part letter; values are appended, never re-read.
            const std::string name =
                buffer.substr(std::min<std::size_t>(1, buffer.size()), kMaxReferenceName);
            buffer.clear();
            // Trace of "@n(vBC_N15)": "@" sets the letter 'n'; "n" and "vBC_N15" fill the buffer
            // while "(" is skipped; ")" takes "vBC_N15" after the letter and writes that field of
            // the part found by "n".
            TXmlDataSet& part = FindDataSet(std::string_view(&partLetter, 1));
            result += name == "*" ? GerarXmlRegistro(part) : GerarXmlCampoPorNome(part, name);
        } else if (inReference) {
            if (c != '(') buffer += c;
        } else if (c != '(') {
            result += c;
        }
    }
    return result;
}

}  // namespace trevolan
