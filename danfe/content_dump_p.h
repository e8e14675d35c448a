#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <libxml/tree.h>

namespace trevolan {

// Where an element's text stands in a content dump, and the index of the span after its last
// descendant (spans are in document order).
struct ElementSpan {
    std::size_t begin;
    std::size_t end;
    std::size_t next;
};

// An element's text exactly as xmlNodeDump writes it (no formatting, characters as they are),
// with the span of every element in it. The readers index this text; writing it here rather
// than through the library's output buffers makes it several times cheaper and gives the spans
// without scanning the text again.
struct ContentDump {
    std::string text;
    std::vector<ElementSpan> spans;
};

// expectedSize: about how long the text will be (the size of the parsed input), to reserve.
ContentDump DumpContent(const xmlNode* root, std::size_t expectedSize);

}  // namespace trevolan
