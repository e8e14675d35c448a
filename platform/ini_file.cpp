#include "platform/ini_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <mutex>
#include <optional>

#include "platform/convert.h"
#include "platform/exception.h"
#include "platform/file_io.h"
#include "platform/text.h"

namespace trevolan {
namespace {

// Blanks and control characters off both ends, without copying.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) text.remove_suffix(1);
    return text;
}

// One line of the file as the profile rules see it. The views point into the line, which every
// lookup parses again: nothing of a long value is copied until it is the one asked for.
struct ParsedLine {
    enum class Kind { Other, Section, Key } kind = Kind::Other;
    std::string_view name;   // section or key name, trimmed
    std::string_view value;  // key value, trimmed, one pair of quotes stripped
};

ParsedLine Parse(std::string_view line) {
    ParsedLine parsed;
    const std::string_view trimmed = Trimmed(line);
    if (trimmed.empty() || trimmed[0] == ';') return parsed;
    if (trimmed[0] == '[') {
        const std::size_t close = trimmed.find(']');
        parsed.kind = ParsedLine::Kind::Section;
        parsed.name =
            Trimmed(trimmed.substr(1, close == std::string_view::npos ? close : close - 1));
        return parsed;
    }
    const std::size_t separator = trimmed.find('=');
    if (separator == std::string_view::npos) return parsed;
    parsed.kind = ParsedLine::Kind::Key;
    parsed.name = Trimmed(trimmed.substr(0, separator));
    const std::string_view value = Trimmed(trimmed.substr(separator + 1));
    parsed.value = value;
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        parsed.value = value.substr(1, value.size() - 2);
    return parsed;
}

// The lines of one section occurrence: [header, end) where end is the next header or the end.
struct SectionRange {
    std::size_t header;
    std::size_t end;
};

std::vector<SectionRange> FindSections(const std::vector<std::string>& lines,
                                       std::string_view section) {
    std::vector<SectionRange> ranges;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const ParsedLine parsed = Parse(lines[i]);
        if (parsed.kind != ParsedLine::Kind::Section) continue;
        if (!ranges.empty() && ranges.back().end == lines.size()) ranges.back().end = i;
        if (SameText(parsed.name, Trim(section))) ranges.push_back({i, lines.size()});
    }
    return ranges;
}

// The first line of the first section occurrence that holds key; the profile rules read only it.
std::optional<std::size_t> FindKey(const std::vector<std::string>& lines, std::string_view section,
                                   std::string_view key) {
    const auto ranges = FindSections(lines, section);
    if (ranges.empty()) return std::nullopt;
    for (std::size_t i = ranges.front().header + 1; i < ranges.front().end; ++i) {
        const ParsedLine parsed = Parse(lines[i]);
        if (parsed.kind == ParsedLine::Kind::Key && SameText(parsed.name, Trim(key))) return i;
    }
    return std::nullopt;
}

// Writes read, change and replace the whole file; one at a time in this process so that two
// threads writing different keys do not lose one of them.
std::mutex& UpdateMutex() {
    static std::mutex mutex;
    return mutex;
}

// A value that would not read back as written (blanks at its ends, or a pair of quotes around
// it that reading strips) is written inside double quotes, which reading strips again.
std::string EncodeValue(std::string_view value) {
    const bool needsQuotes =
        !value.empty() &&
        (static_cast<unsigned char>(value.front()) <= 0x20 ||
         static_cast<unsigned char>(value.back()) <= 0x20 ||
         (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
          value.back() == value.front()));
    return needsQuotes ? "\"" + std::string(value) + "\"" : std::string(value);
}

// A line break or a misplaced bracket or "=" would change the structure of the file.
void CheckWritable(const std::string& fileName, std::string_view section, std::string_view key,
                   std::string_view value) {
    const auto hasLineBreak = [](std::string_view text) {
        return text.find_first_of("\r\n") != std::string_view::npos;
    };
    const std::string trimmedSection = Trim(section);
    const std::string trimmedKey = Trim(key);
    if (trimmedSection.empty() || hasLineBreak(section) || section.find(']') != std::string_view::npos ||
        trimmedKey.empty() || hasLineBreak(key) || key.find('=') != std::string_view::npos ||
        trimmedKey[0] == '[' || trimmedKey[0] == ';' || hasLineBreak(value))
        throw Exception("Não foi possível gravar em " + fileName +
                        ": seção, chave ou valor inválido");
}

// The lines of the file's text; lineBreak receives its own line break.
std::vector<std::string> LinesOf(const std::string& text, std::string& lineBreak) {
    // A file edited on this system may break lines with LF alone; it keeps that style.
    const std::size_t firstBreak = text.find_first_of("\r\n");
    lineBreak = firstBreak != std::string::npos && text[firstBreak] == '\n' ? "\n" : "\r\n";
    StringList list;
    list.SetText(text);
    return list.Lines();
}

}  // namespace

IniFile::Snapshot::Snapshot(const IniFile& ini) : ini_(ini) {
    ini_.snapshot_ = std::make_shared<const std::vector<std::string>>(ini_.ReadLinesFromFile());
}

IniFile::Snapshot::~Snapshot() { ini_.snapshot_.reset(); }

IniFile::IniFile(std::string fileName) : fileName_(std::move(fileName)) {}

std::shared_ptr<const std::vector<std::string>> IniFile::ReadLines() const {
    if (snapshot_) return snapshot_;
    return std::make_shared<const std::vector<std::string>>(ReadLinesFromFile());
}

std::vector<std::string> IniFile::ReadLinesFromFile() const {
    // A name under a regular file names no file either.
    struct stat info {};
    if (::stat(fileName_.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR)) return {};
    std::string lineBreak;
    return LinesOf(ReadTextFile(fileName_, MaxFileBytes), lineBreak);
}

std::vector<std::string> IniFile::ReadLinesForUpdate(std::string& lineBreak) const {
    // Found as the write that follows will find it, so the rules of writing (another user's
    // link or file in a shared folder, a FIFO or device at the name) refuse it before it is read.
    return LinesOf(ReadTextFile(WritePath::Resolve(fileName_), MaxFileBytes), lineBreak);
}

void IniFile::WriteLines(const std::vector<std::string>& lines, const std::string& lineBreak) const {
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += lineBreak;
    }
    WriteFileAtomically(fileName_, text, ownerOnly_ ? FileMode::OwnerOnly : FileMode::Default);
    if (snapshot_) snapshot_ = std::make_shared<const std::vector<std::string>>(lines);
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view defaultValue) const {
    const auto lines = ReadLines();
    const auto index = FindKey(*lines, section, key);
    return std::string(index ? Parse((*lines)[*index]).value : defaultValue);
}

int IniFile::ReadInteger(std::string_view section, std::string_view key, int defaultValue) const {
    return StrToIntDef(ReadString(section, key, ""), defaultValue);
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const {
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    CheckWritable(fileName_, section, key, value);
    const std::lock_guard lock(UpdateMutex());
    std::string lineBreak;
    std::vector<std::string> lines = ReadLinesForUpdate(lineBreak);
    const std::string line = Trim(key) + "=" + EncodeValue(value);
    if (const auto index = FindKey(lines, section, key)) {
        lines[*index] = line;
    } else if (const auto ranges = FindSections(lines, section); !ranges.empty()) {
        // After the section's last key, so comments that lead the next section stay with it.
        std::size_t insertAt = ranges.front().header + 1;
        for (std::size_t i = insertAt; i < ranges.front().end; ++i)
            if (Parse(lines[i]).kind == ParsedLine::Kind::Key) insertAt = i + 1;
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), line);
    } else {
        if (!lines.empty() && !Trim(lines.back()).empty()) lines.emplace_back();
        lines.push_back("[" + Trim(section) + "]");
        lines.push_back(line);
    }
    WriteLines(lines, lineBreak);
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
    WriteString(section, key, IntToStr(value));
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

bool IniFile::SectionExists(std::string_view section) const {
    return !FindSections(*ReadLines(), section).empty();
}

bool IniFile::ValueExists(std::string_view section, std::string_view key) const {
    return FindKey(*ReadLines(), section, key).has_value();
}

void IniFile::ReadSection(std::string_view section, StringList& keys) const {
    StringList values;
    ReadSectionValues(section, values);
    keys.Clear();
    for (std::size_t i = 0; i < values.Count(); ++i) keys.Add(values.Names(i));
}

void IniFile::ReadSectionValues(std::string_view section, StringList& values) const {
    values.Clear();
    const auto file = ReadLines();
    const std::vector<std::string>& lines = *file;
    const auto ranges = FindSections(lines, section);
    if (ranges.empty()) return;
    StringList seen;
    for (std::size_t i = ranges.front().header + 1; i < ranges.front().end; ++i) {
        const ParsedLine parsed = Parse(lines[i]);
        if (parsed.kind != ParsedLine::Kind::Key || seen.IndexOf(parsed.name) >= 0) continue;
        seen.Add(std::string(parsed.name));
        values.Add(std::string(parsed.name) + "=" + std::string(parsed.value));
    }
}

void IniFile::ReadSections(StringList& sections) const {
    sections.Clear();
    const auto lines = ReadLines();
    for (const std::string& line : *lines) {
        const ParsedLine parsed = Parse(line);
        if (parsed.kind == ParsedLine::Kind::Section && sections.IndexOf(parsed.name) < 0)
            sections.Add(std::string(parsed.name));
    }
}

void IniFile::EraseSection(std::string_view section) {
    const std::lock_guard lock(UpdateMutex());
    std::string lineBreak;
    std::vector<std::string> lines = ReadLinesForUpdate(lineBreak);
    const auto ranges = FindSections(lines, section);
    if (ranges.empty()) return;
    for (auto range = ranges.rbegin(); range != ranges.rend(); ++range)
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(range->header),
                    lines.begin() + static_cast<std::ptrdiff_t>(range->end));
    WriteLines(lines, lineBreak);
}

void IniFile::DeleteKey(std::string_view section, std::string_view key) {
    const std::lock_guard lock(UpdateMutex());
    std::string lineBreak;
    std::vector<std::string> lines = ReadLinesForUpdate(lineBreak);
    bool changed = false;
    const auto ranges = FindSections(lines, section);
    for (auto range = ranges.rbegin(); range != ranges.rend(); ++range) {
        for (std::size_t i = range->end; i-- > range->header + 1;) {
            const ParsedLine parsed = Parse(lines[i]);
            if (parsed.kind == ParsedLine::Kind::Key && SameText(parsed.name, Trim(key))) {
                lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
                changed = true;
            }
        }
    }
    if (changed) WriteLines(lines, lineBreak);
}

}  // namespace trevolan
