#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/string_list.h"

namespace trevolan {

// An INI file read and written with the Windows profile rules: section and key names ignore case
// and surrounding blanks, values are trimmed and lose one pair of surrounding quotes, lines that
// start with ";" are comments, and a missing key gives the default. Every write changes only its
// own line, keeps the rest of the file (comments, order, other sections) and goes to disk at once
// through an atomic replace. The file is read again before each operation, so several objects and
// processes see each other's writes. A missing file reads as empty, as the profile functions
// treat it; a file that exists but cannot be read raises Exception naming it and the reason, as
// does one that is no regular file or holds more than MaxFileBytes. The read before a write
// follows the rules of the write (WritePath), so a file the write would refuse is not read.
class IniFile {
public:
    // Far above any settings file; the certificate store's files have the same bound.
    static constexpr std::size_t MaxFileBytes = 1024 * 1024;

    // While it lives, the reads of the object answer from one reading of the file, taken when it
    // is made (raising as reads do): a load of many keys reads the file once and sees one
    // version of it. Writes through the object keep the copy in step. Not for an object that
    // other threads read meanwhile.
    class Snapshot {
    public:
        explicit Snapshot(const IniFile& ini);
        ~Snapshot();
        Snapshot(const Snapshot&) = delete;
        Snapshot& operator=(const Snapshot&) = delete;

    private:
        const IniFile& ini_;
    };

    explicit IniFile(std::string fileName);

    const std::string& FileName() const { return fileName_; }

    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view defaultValue) const;
    // Delphi rules: a value that is not a whole number gives the default.
    int ReadInteger(std::string_view section, std::string_view key, int defaultValue) const;
    // "0" is false, any other whole number true; anything else gives the default.
    bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;

    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, int value);
    // Writes "1" or "0".
    void WriteBool(std::string_view section, std::string_view key, bool value);

    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view key) const;
    // The key names of the section, in file order.
    void ReadSection(std::string_view section, StringList& keys) const;
    // "key=value" lines of the section, in file order, values as ReadString gives them.
    void ReadSectionValues(std::string_view section, StringList& values) const;
    // The section names, in file order.
    void ReadSections(StringList& sections) const;

    void EraseSection(std::string_view section);
    void DeleteKey(std::string_view section, std::string_view key);

    // Writes with owner-only permissions from now on (files that hold PINs or passwords).
    void SetOwnerOnly(bool ownerOnly) { ownerOnly_ = ownerOnly; }

private:
    // For reads: the snapshot while one is held, else the file.
    std::shared_ptr<const std::vector<std::string>> ReadLines() const;
    // Only a missing file counts as empty; any other failure raises, so a file that could not be
    // read is never replaced.
    std::vector<std::string> ReadLinesFromFile() const;
    // For a write: as above, with the file found by the write's rules. lineBreak receives the
    // file's own line break.
    std::vector<std::string> ReadLinesForUpdate(std::string& lineBreak) const;
    void WriteLines(const std::vector<std::string>& lines, const std::string& lineBreak) const;

    std::string fileName_;
    bool ownerOnly_ = false;
    mutable std::shared_ptr<const std::vector<std::string>> snapshot_;
};

}  // namespace trevolan
