#include "nfemodel/dictionary/dictionary_file.h"

#include <algorithm>
#include <charconv>
#include <list>
#include <mutex>
#include <optional>
#include <set>

#include "foundation/xml/xml_document.h"
#include "platform/exception.h"
#include "platform/file_io.h"
#include "platform/text.h"

namespace trevolan {

namespace {

bool IsIdentifier(std::string_view name) {
    if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_';
    });
}

std::vector<XmlNode> ElementChildren(const XmlNode& node) {
    std::vector<XmlNode> elements;
    for (XmlNode child = node.FirstChild(); child; child = child.NextSibling())
        if (child.Raw()->type == XML_ELEMENT_NODE) elements.push_back(child);
    return elements;
}

bool Flag(const XmlNode& element, std::string_view name) {
    return element.GetAttribute(name) == "s";
}

// Field names compare as the part's dataset compares them, ignoring case.
bool HasField(const DictionaryFile::PartEntry& part, std::string_view name) {
    const std::string lower = LowerCase(name);
    return std::any_of(part.fields.begin(), part.fields.end(),
                       [&](const auto& field) { return LowerCase(field.name) == lower; });
}

XmlNode ParsedRoot(const std::string& text) {
    TvlxCustomXML document;
    try {
        if (!document.LoadXml(text)) return {};
    } catch (const Exception&) {
        return {};
    }
    return document.DocumentElement();
}

// A few template folders are in use at a time; the others are let go, so that a process serving
// a folder per job or per client stays the same size.
constexpr std::size_t kKeptFiles = 8;

struct KeptFile {
    std::string path;
    std::string stamp;
    // The text read, kept while the stamp is not settled: only the text then shows a rewrite
    // within the clock tick of the file's last change.
    std::optional<std::string> unsettledText;
    std::shared_ptr<const DictionaryFile> file;
};

std::mutex keptMutex;

// Most recently used first; only touched under keptMutex.
std::list<KeptFile>& KeptFiles() {
    static std::list<KeptFile> kept;
    return kept;
}

// The file kept for path, made the most recently used; null when none is kept.
KeptFile* Touch(const std::string& path) {
    std::list<KeptFile>& kept = KeptFiles();
    const auto found = std::find_if(kept.begin(), kept.end(),
                                    [&](const KeptFile& entry) { return entry.path == path; });
    if (found == kept.end()) return nullptr;
    kept.splice(kept.begin(), kept, found);
    return &kept.front();
}

void Keep(KeptFile entry) {
    std::list<KeptFile>& kept = KeptFiles();
    kept.remove_if([&](const KeptFile& old) { return old.path == entry.path; });
    kept.push_front(std::move(entry));
    if (kept.size() > kKeptFiles) kept.pop_back();
}

}  // namespace

std::shared_ptr<const DictionaryFile> DictionaryFile::Shared(const std::string& path) {
    // Stamped before reading: a file edited while it is read gets a new stamp and is read again.
    const FileVersion version = FileVersionOf(path);
    {
        std::lock_guard lock(keptMutex);
        const KeptFile* kept = Touch(path);
        if (kept && kept->stamp == version.stamp && !kept->unsettledText) return kept->file;
    }
    std::string text;
    try {
        text = ReadTextFile(path);
    } catch (const Exception&) {
        return nullptr;
    }
    {
        std::lock_guard lock(keptMutex);
        KeptFile* kept = Touch(path);
        if (kept && kept->stamp == version.stamp && kept->unsettledText == text) {
            if (version.settled) kept->unsettledText.reset();
            return kept->file;
        }
    }
    const XmlNode root = ParsedRoot(text);
    if (!root) return nullptr;
    std::shared_ptr<const DictionaryFile> file(new DictionaryFile(root));
    std::optional<std::string> unsettledText;
    if (!version.settled) unsettledText = std::move(text);
    std::lock_guard lock(keptMutex);
    Keep({path, version.stamp, std::move(unsettledText), file});
    return file;
}

DictionaryFile::DictionaryFile(const XmlNode& root) {
    ReadParts(root);
    if (defect_.empty()) CheckLinks();
}

void DictionaryFile::ReadParts(const XmlNode& root) {
    std::set<std::string> partNames;
    for (const XmlNode& partElement : ElementChildren(root)) {
        PartEntry& part = parts_.emplace_back();
        part.name = partElement.NodeName();
        if (!IsIdentifier(part.name)) {
            defect_ = "Nome de parte inválido: " + part.name;
            return;
        }
        if (!partNames.insert(part.name).second) {
            defect_ = "Parte repetida: " + part.name;
            return;
        }
        const std::vector<XmlNode> sections = ElementChildren(partElement);
        if (sections.size() < 2) {
            defect_ = "Parte " + part.name + " sem campos ou sem vínculo";
            return;
        }

        std::set<std::string> fieldNames;
        for (const XmlNode& fieldElement : ElementChildren(sections[0])) {
            FieldEntry field{fieldElement, fieldElement.GetAttribute("nome")};
            const std::string sizeText = fieldElement.GetAttribute("tamanho");
            const auto [end, error] =
                std::from_chars(sizeText.data(), sizeText.data() + sizeText.size(), field.size);
            if (!IsIdentifier(field.name)) {
                defect_ = "Parte " + part.name + ": campo sem nome válido";
                return;
            }
            if (error != std::errc() || end != sizeText.data() + sizeText.size() ||
                field.size < 1) {
                defect_ = "Parte " + part.name + ", campo " + field.name + ": tamanho inválido";
                return;
            }
            if (!fieldNames.insert(LowerCase(field.name)).second) {
                defect_ = "Parte " + part.name + ": campo repetido " + field.name;
                return;
            }
            field.required = Flag(fieldElement, "requerido");
            field.emptyTag = Flag(fieldElement, "tagvazia");
            field.visible = Flag(fieldElement, "visible");
            part.fields.push_back(std::move(field));
        }
        if (!fieldNames.contains("handle")) {
            defect_ = "Parte " + part.name + " sem campo handle";
            return;
        }

        const XmlNode& link = sections[1];
        part.linked = link.Raw()->properties != nullptr;
        if (part.linked) {
            part.masterSource = link.GetAttribute("mastersource");
            part.masterField = link.GetAttribute("masterfield");
            part.keyField = link.GetAttribute("keyfield");
        }
    }
}

// Links are checked here so that a dictionary naming a missing master or field never loads.
void DictionaryFile::CheckLinks() {
    for (const PartEntry& part : parts_) {
        if (part.masterSource.empty()) continue;
        const std::string masterName = UpperCase(part.masterSource);
        const auto master = std::find_if(parts_.begin(), parts_.end(), [&](const auto& candidate) {
            return candidate.name == masterName;
        });
        if (master == parts_.end()) {
            defect_ = "Parte " + part.masterSource + " não encontrada.";
            return;
        }
        if (!HasField(*master, part.masterField) || !HasField(part, part.keyField)) {
            defect_ = "Parte " + part.name + ": vínculo com campo inexistente";
            return;
        }
    }
}

}  // namespace trevolan
