#pragma once

#include <memory>
#include <string>
#include <vector>

#include "foundation/xml/xml_node.h"

namespace trevolan {

// A dictionary file as read once per process: its parts and fields with the element each field
// comes from, checked once, and shared by every dictionary object that names the same file.
//
// A file is kept with its stamp (FileVersionOf) and read again when the stamp changes, so an
// edited or replaced dictionary is picked up even when it keeps its size and modification time;
// while the stamp is not settled, the text is compared as well. Only the few most recently used
// files are kept. Nothing is changed after loading, so any number of threads may read a file at
// once; the elements hold their document, which therefore outlives a newer reading of the same
// file.
class DictionaryFile {
public:
    struct FieldEntry {
        XmlNode element;
        std::string name;  // nome
        int size = 0;      // tamanho
        bool required = false;
        bool emptyTag = false;
        bool visible = false;
    };
    struct PartEntry {
        std::string name;
        std::vector<FieldEntry> fields;
        // Whether the link element has attributes; only then are the three names read.
        bool linked = false;
        std::string masterSource;
        std::string masterField;
        std::string keyField;
    };

    // The file at path (resolved) as kept for the process; null when it cannot be read or is not
    // XML with a root element (such a file is not kept).
    static std::shared_ptr<const DictionaryFile> Shared(const std::string& path);

    // The parts in document order.
    const std::vector<PartEntry>& Parts() const { return parts_; }
    // Why the file is not a usable dictionary, worded for the load's message; "" when it is.
    const std::string& Defect() const { return defect_; }

private:
    explicit DictionaryFile(const XmlNode& root);
    void ReadParts(const XmlNode& root);
    void CheckLinks();

    std::vector<PartEntry> parts_;
    std::string defect_;
};

}  // namespace trevolan
