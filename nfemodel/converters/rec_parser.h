#pragma once

#include <functional>
#include <string>
#include <vector>

namespace trevolan {

// One value of a record of the public TXT layout.
struct TRecElements {
    std::string Group;  // the record identifier, upper-cased
    int Index = 0;      // 2 for the first value after the identifier, 3 for the next, …
    std::string Value;  // untrimmed
};

// Raised once per record with its identifier (empty for a record without values) and values.
using onGroupSelected =
    std::function<void(const std::string& aGroup, const std::vector<TRecElements>& aElements)>;

// Splits a text of the public TXT layout ("ID|value|value|", one record per line) into records.
// Lines are trimmed of blanks and control characters; empty lines are skipped; a missing final
// "|" is supplied. A value that reads exactly "end_of_line" ends its record.
class TvlxRecParser {
public:
    const std::string& GetREC() const { return FRec; }
    // An existing file is read whole as text; any other value is the record text itself.
    void SetREC(const std::string& value);
    void SetOnGroupSelected(onGroupSelected handler) { FOnGroup = std::move(handler); }

    // Raises the event for every record in order; an exception of the handler ends the run.
    void Execute();

private:
    std::string FRec;
    onGroupSelected FOnGroup;
};

}  // namespace trevolan
