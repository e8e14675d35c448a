/*
 * The lines are stored before DoSetText runs, so the handler already sees the filled list.
 */
#include "foundation/files/notifying_string_list.h"

namespace trevolan {

void TvlxCertString::SetText(std::string_view text) {
    StringList::SetText(text);
    DoSetText(std::string(text));
}

void TvlxCertString::DoSetText(const std::string& aText) {
    if (FOnSetText) FOnSetText(aText);
}

}  // namespace trevolan
