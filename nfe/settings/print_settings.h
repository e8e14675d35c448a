#pragma once

#include <memory>
#include <string>

#include "platform/string_list.h"

namespace trevolan {

// The print driver library a component hands its DANFE actions to, and the name=value parameter
// lines it passes along. Params is shared: a caller that assigns a list keeps seeing what the
// component writes into it, and the list lives as long as anyone holds it.
class TvlxPrintSettings {
public:
    TvlxPrintSettings();
    virtual ~TvlxPrintSettings() = default;

    virtual std::string GetDriverDLL() const;
    virtual std::shared_ptr<StringList> GetParams() const;
    virtual void SetDriverDLL(std::string value);
    // A null list is replaced by an empty one, so Params is never null.
    virtual void SetParams(std::shared_ptr<StringList> value);

private:
    std::string FDriverDLL;
    std::shared_ptr<StringList> FParams;
};

}  // namespace trevolan
