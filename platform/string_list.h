#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace trevolan {

// An ordered list of UTF-8 lines with the class library's name=value rules: a line's name is the
// text before its first "=", compared without regard to case and without trimming.
class StringList {
public:
    StringList() = default;
    virtual ~StringList() = default;
    StringList(const StringList&) = default;
    StringList& operator=(const StringList&) = default;

    void Add(std::string line);
    std::size_t Count() const { return lines_.size(); }
    // Unchecked beyond the standard container's debug checks; callers stay below Count().
    const std::string& operator[](std::size_t index) const { return lines_[index]; }
    std::string& operator[](std::size_t index) { return lines_[index]; }
    // Raises Exception "Índice de lista fora dos limites (<index>)" past the end.
    void Delete(std::size_t index);
    void Clear() { lines_.clear(); }

    // Index of the first line equal to text ignoring case; -1 when absent.
    long long IndexOf(std::string_view text) const;
    // Index of the first line whose name equals name ignoring case; -1 when absent.
    long long IndexOfName(std::string_view name) const;
    // The name of the line (the text before its first "="), "" when the line holds no "=".
    std::string Names(std::size_t index) const;
    // The value of the first line named name (everything after its first "="), "" when absent.
    std::string Values(std::string_view name) const;
    // Replaces the value of the first line named name, appends "name=value" when absent, and
    // deletes the line when value is empty.
    void SetValues(std::string_view name, std::string_view value);

    // Every line followed by CR LF.
    std::string Text() const;
    // Replaces the lines with text split at CR, LF or CR LF; a final line break adds no empty line.
    // Virtual so that a list that watches its text sees every way it is set, LoadFromFile too.
    virtual void SetText(std::string_view text);

    // Reads the file's bytes by their byte-order mark, else UTF-8, else Windows-1252, and sets
    // them as the text. Raises Exception when the file cannot be read, as ReadTextFile does.
    void LoadFromFile(const std::string& path);
    // Writes Text() as UTF-8 without byte-order mark, atomically.
    void SaveToFile(const std::string& path) const;

    const std::vector<std::string>& Lines() const { return lines_; }

private:
    std::vector<std::string> lines_;
};

}  // namespace trevolan
