#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/string_list.h"

namespace trevolan {

// Called with the whole text each time it is set.
using TOnSetTextEvent = std::function<void(const std::string& aText)>;

// A string list that tells its owner when its whole text is set.
class TvlxCertString : public StringList {
public:
    // Splits the text into lines as any string list does, then calls DoSetText with it; also when
    // the text is set through a StringList reference or by LoadFromFile.
    void SetText(std::string_view text) override;

    void SetOnSetText(TOnSetTextEvent value) { FOnSetText = std::move(value); }
    const TOnSetTextEvent& GetOnSetText() const { return FOnSetText; }

protected:
    // Calls OnSetText with the text when it is assigned.
    virtual void DoSetText(const std::string& aText);

private:
    TOnSetTextEvent FOnSetText;
};

}  // namespace trevolan
