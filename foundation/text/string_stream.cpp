/*
 * Keeps text bytes with a write position. Write overwrites from that position and extends past the
 * end, and lines are the pieces ended by '\r'.
 */
#include "foundation/text/string_stream.h"

#include <algorithm>

#include "platform/file_io.h"
#include "platform/text.h"

namespace trevolan {

std::string TvlxStringStream::GetLine(int index) const {
    if (index < 0) return {};
    const std::string text = DataString();
    std::size_t start = 0;
    for (int line = 0;; ++line) {
        const std::size_t end = text.find('\r', start);
        // Text after the last '\r' is not a line and is never returned.
        if (end == std::string::npos) return {};
        if (line == index) return text.substr(start, end - start);
        start = end + 1;
    }
}

void TvlxStringStream::Add(const std::string& aString) {
    Write(aString + '\r');
    ++fCount;
}

void TvlxStringStream::LoadFromFile(const std::string& FileName) {
    Write(ReadFileBytes(FileName, kMaxDocumentFileBytes));
}

std::string TvlxStringStream::DataString() const { return DecodeTextBytes(bytes_); }

void TvlxStringStream::Write(const std::string& bytes) {
    // For "abcd" at position 2, writing "XYZ" gives "abXYZ" and moves the position to 5.
    bytes_.replace(position_, std::min(bytes.size(), bytes_.size() - position_), bytes);
    position_ += bytes.size();
}

}  // namespace trevolan
