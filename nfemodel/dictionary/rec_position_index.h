#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace trevolan {

class TvlxNFeXMLField;

// The fields of a document object by the "GROUP=position" items of their positions in public
// TXT records. Groups are compared by their upper case; a position is found only when written
// as the plain decimal form of an int; the first field to name an item keeps it.
class RecPositionIndex {
public:
    bool Empty() const { return entries_.empty(); }
    void Clear();
    // Files every item of rec ("," separated) under field.
    void Add(std::string_view rec, TvlxNFeXMLField& field);
    TvlxNFeXMLField* Find(std::string_view group, int position) const;

private:
    struct Entry {
        std::string group;  // upper case
        int position;
        TvlxNFeXMLField* field;
        int next;  // the next entry of the same bucket, or -1
    };

    std::size_t BucketOf(std::string_view upperGroup, int position) const;
    // The entry of the item in the chain that starts at entry, or -1.
    int FindInChain(int entry, std::string_view upperGroup, int position) const;
    void Grow();

    std::vector<Entry> entries_;
    std::vector<int> buckets_;  // a power of two of chain heads
};

}  // namespace trevolan
