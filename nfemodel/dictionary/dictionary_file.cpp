/*
 * Loads and validates dictionary XML whose root children are parts, each holding a fields section
 * and a link section. Shared goes through a process-wide cache keyed by path. The constructor runs
 * ReadParts, then runs CheckLinks only when no defect was found. The first problem stops
 * validation and is kept in defect_, but the object is still returned, so callers must check
 * Defect. Parts read before the faulty one stay in parts_.
 */
#include "nfemodel/dictionary/dictionary_file.h"

#include <algorithm>
#include <charconv>
#include <set>

#include "foundation/xml/xml_document.h"
#include "platform/exception.h"
#include "platform/file_version_cache.h"
#include "platform/text.h"

namespace trevolan {

namespace {

// Only ASCII letters, digits and "_" are allowed, and the name may not start with a digit: "det_1"
// passes, while "1det" and "" fail.
bool IsIdentifier(std::string_view name) {
    if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_';
    });
}

// Text and comment nodes are skipped, so whitespace between elements never counts as a part,
// section or field.
std::vector<XmlNode> ElementChildren(const XmlNode& node) {
    std::vector<XmlNode> elements;
    for (XmlNode child = node.FirstChild(); child; child = child.NextSibling())
        if (child.Raw()->type == XML_ELEMENT_NODE) elements.push_back(child);
    return elements;
}

bool Flag(const XmlNode& element, std::string_view name) {
    // Only the exact value "s" is true, so "S" or "sim" count as false.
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
        // A false return and an exception both mean "not XML", and both give an empty node that
        // Shared turns into null.
        if (!document.LoadXml(text)) return {};
    } catch (const Exception&) {
        return {};
    }
    return document.DocumentElement();
}

// A few template folders are in use at a time; the others are let go, so that a process serving
// a folder per job or per client stays the same size.
FileVersionCache& KeptFiles() {
    // The function-local static is built on the first call, and the language makes that
    // initialization thread-safe.
    static FileVersionCache kept(8);
    return kept;
}

}  // namespace

std::shared_ptr<const DictionaryFile> DictionaryFile::Shared(const std::string& path) {
    return KeptFiles().Get<DictionaryFile>(
        path, [&path](FileVersionCache::Sources& sources) -> std::shared_ptr<const DictionaryFile> {
            std::string bytes;
            try {
                bytes = sources.Read(path);
            } catch (const Exception&) {
                return nullptr;
            }
            const XmlNode root = ParsedRoot(DecodeTextBytes(bytes));
            if (!root) return nullptr;
            // Built with new because the constructor is private, which std::make_shared cannot
            // reach.
            return std::shared_ptr<const DictionaryFile>(new DictionaryFile(root));
        });
}

DictionaryFile::DictionaryFile(const XmlNode& root) {
    ReadParts(root);
    // Links are checked only when every part read well, so a lookup never runs over a list that
    // stops at a faulty part.
    if (defect_.empty()) CheckLinks();
}

void DictionaryFile::ReadParts(const XmlNode& root) {
    std::set<std::string> partNames;
    for (const XmlNode& partElement : ElementChildren(root)) {
        // The part is appended before it is checked, so after a defect parts_ ends with the faulty
        // part.
        PartEntry& part = parts_.emplace_back();
        part.name = partElement.NodeName();
        if (!IsIdentifier(part.name)) {
            defect_ = "Nome de parte inválido: " + part.name;
            return;
        }
        // Part names are compared with case, so "det" and "DET" are different parts, unlike field
        // names.
        if (!partNames.insert(part.name).second) {
            defect_ = "Parte repetida: " + part.name;
            return;
        }
        const std::vector<XmlNode> sections = ElementChildren(partElement);
        // Only the first two element children are used: the fields, then the link. Any further
        // sections are ignored.
        if (sections.size() < 2) {
            defect_ = "Parte " + part.name + " sem campos ou sem vínculo";
            return;
        }

        std::set<std::string> fieldNames;
        for (const XmlNode& fieldElement : ElementChildren(sections[0])) {
            FieldEntry field{fieldElement, fieldElement.GetAttribute("nome")};
            const std::string sizeText = fieldElement.GetAttribute("tamanho");
            // Parsed before the name is checked, but reported after it. For example, "12" is
            // accepted, "12a" fails the end check, "" fails to parse, and "0" or "-3" fail size <
            // 1.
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
            // Stored lower-cased, so "Handle" and "handle" count as a repeat, and either spelling
            // satisfies the handle check.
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
        // A link element with any attribute counts as linked. An unlinked part keeps empty names
        // and is skipped by CheckLinks.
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
        // Only masterSource is upper-cased, so mastersource "nfe" finds a part named "NFE" but
        // never one named "nfe".
        const std::string masterName = UpperCase(part.masterSource);
        const auto master = std::find_if(parts_.begin(), parts_.end(), [&](const auto& candidate) {
            return candidate.name == masterName;
        });
        if (master == parts_.end()) {
            defect_ = "Parte " + part.masterSource + " não encontrada.";
            return;
        }
        // masterField is looked up in the master and keyField in the part itself, both ignoring
        // case. An empty name always fails, because no field may have an empty name.
        if (!HasField(*master, part.masterField) || !HasField(part, part.keyField)) {
            defect_ = "Parte " + part.name + ": vínculo com campo inexistente";
            return;
        }
    }
}

}  // namespace trevolan
