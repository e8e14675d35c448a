#pragma once

#include <string>

namespace trevolan {

class TvlxXMLDataSet;

// A check that reads a note through its part datasets. The name and the field quoted in its
// report are fixed when the rule is made.
class TvlxRule {
public:
    TvlxRule(std::string aName, std::string aFieldName)
        : fName(std::move(aName)), fFieldName(std::move(aFieldName)) {}
    virtual ~TvlxRule() = default;
    TvlxRule(const TvlxRule&) = delete;
    TvlxRule& operator=(const TvlxRule&) = delete;

    bool GetEnabled() const { return fEnabled; }
    void SetEnabled(bool value) { fEnabled = value; }
    // The note the rule reads; not owned.
    TvlxXMLDataSet* GetDataSet() const { return fDataSet; }
    void SetDataSet(TvlxXMLDataSet* value) { fDataSet = value; }
    const std::string& GetName() const { return fName; }
    const std::string& GetFieldName() const { return fFieldName; }

    virtual void execute() = 0;

private:
    bool fEnabled = false;
    TvlxXMLDataSet* fDataSet = nullptr;
    std::string fName;
    std::string fFieldName;
};

}  // namespace trevolan
