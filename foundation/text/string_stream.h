#pragma once

#include <cstddef>
#include <string>

namespace trevolan {

// A growing buffer of bytes with a write position, used to read whole files as text and to
// collect lines ended by CR.
class TvlxStringStream {
public:
    TvlxStringStream() = default;

    // The text between the end of the previous CR (or the start) and the index-th CR, counting
    // from 0; "" when the text has fewer CRs, so a last line without CR is never returned.
    std::string GetLine(int index) const;
    // The number of lines written with Add; loading a file does not change it.
    int Count() const { return fCount; }
    // Writes aString and a CR at the current position.
    void Add(const std::string& aString);
    // Writes the file's bytes at the current position; a new stream then holds exactly the file.
    // Raises Exception naming the file when it cannot be read, as ReadFileBytes does.
    void LoadFromFile(const std::string& FileName);

    // The bytes as text: by their byte-order mark, else UTF-8 when valid, else Windows-1252.
    std::string DataString() const;

private:
    void Write(const std::string& bytes);

    std::string bytes_;
    std::size_t position_ = 0;
    int fCount = 0;
};

}  // namespace trevolan
