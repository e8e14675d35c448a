/*
 * Maps an upper-cased group name plus an integer position to a field pointer through a chained
 * hash table held in two vectors. Add splits a comma-separated record into "GROUP=position" items
 * and files each new one. Find upper-cases the group the same way and walks a single chain. Chains
 * link entries by index through next, with -1 ending a chain, and Grow rebuilds every chain once
 * the entry count reaches the bucket count.
 */
#include "nfemodel/dictionary/rec_position_index.h"

#include <charconv>
#include <cstdint>

#include "platform/text.h"

namespace trevolan {

namespace {

// Bucket count used by the first Grow; each later growth doubles it, so it stays a power of two
// for the mask in BucketOf.
constexpr std::size_t kFirstBucketCount = 1024;

// Whether text is exactly how std::to_string writes value: no "+", no leading zeros, no "-0".
bool IsPlainInt(std::string_view text, int& value) {
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end) return false;
    // Worked cases: "0" passes; "007" parses as 7 but starts with '0', so it fails; "-0" has '0'
    // after the sign and size 2, so it fails; "+5" and "" are rejected by from_chars before
    // text[0] is read.
    const std::size_t firstDigit = text[0] == '-' ? 1 : 0;
    return text[firstDigit] != '0' || (text.size() == 1 && value == 0);
}

std::size_t Hash(std::string_view upperGroup, int position) {
    std::uint32_t hash = 2166136261u;  // FNV-1a
    for (const char c : upperGroup) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    hash = (hash ^ static_cast<std::uint32_t>(position)) * 16777619u;
    // Folds high bits into low ones, because BucketOf keeps only the low bits.
    return hash ^ (hash >> 15);
}

}  // namespace

void RecPositionIndex::Clear() {
    entries_.clear();
    buckets_.clear();
}

void RecPositionIndex::Add(std::string_view rec, TvlxNFeXMLField& field) {
    for (std::size_t begin = 0;;) {
        const std::size_t end = rec.find(',', begin);
        const std::string_view item = rec.substr(begin, end - begin);
        const std::size_t equals = item.rfind('=');
        int position = 0;
        // Only a group, "=" and a plain int can ever be asked for.
        if (equals != std::string_view::npos && IsPlainInt(item.substr(equals + 1), position)) {
            std::string group = UpperCase(item.substr(0, equals));
            // Growing must come before head is taken: Grow reassigns buckets_, which would leave
            // an earlier reference dangling and its bucket index stale.
            if (buckets_.empty() || entries_.size() >= buckets_.size()) Grow();
            int& head = buckets_[BucketOf(group, position)];
            if (FindInChain(head, group, position) < 0) {
                entries_.push_back({std::move(group), position, &field, head});
                head = static_cast<int>(entries_.size() - 1);
            }
        }
        if (end == std::string_view::npos) break;
        begin = end + 1;
    }
}

TvlxNFeXMLField* RecPositionIndex::Find(std::string_view group, int position) const {
    // While entries exist, buckets_ is never empty; this guard covers the case where it may be,
    // since masking with size minus one would then index nothing.
    if (entries_.empty()) return nullptr;
    const std::string upperGroup = UpperCase(group);
    const int entry = FindInChain(buckets_[BucketOf(upperGroup, position)], upperGroup, position);
    return entry < 0 ? nullptr : entries_[static_cast<std::size_t>(entry)].field;
}

std::size_t RecPositionIndex::BucketOf(std::string_view upperGroup, int position) const {
    return Hash(upperGroup, position) & (buckets_.size() - 1);
}

int RecPositionIndex::FindInChain(int entry, std::string_view upperGroup, int position) const {
    while (entry >= 0) {
        const Entry& candidate = entries_[static_cast<std::size_t>(entry)];
        if (candidate.position == position && candidate.group == upperGroup) return entry;
        entry = candidate.next;
    }
    return -1;
}

void RecPositionIndex::Grow() {
    buckets_.assign(buckets_.empty() ? kFirstBucketCount : buckets_.size() * 2, -1);
    entries_.reserve(buckets_.size());
    for (std::size_t index = 0; index < entries_.size(); ++index) {
        Entry& entry = entries_[index];
        int& head = buckets_[BucketOf(entry.group, entry.position)];
        entry.next = head;
        head = static_cast<int>(index);
    }
}

}  // namespace trevolan
