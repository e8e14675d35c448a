/*
 * Plain accessors over the driver name and a shared parameter list.
 */
#include "nfe/settings/print_settings.h"

namespace trevolan {

TvlxPrintSettings::TvlxPrintSettings() : FParams(std::make_shared<StringList>()) {}

std::string TvlxPrintSettings::GetDriverDLL() const { return FDriverDLL; }

// Hands out the shared pointer itself, so lines written through it land in the component's own
// list.
std::shared_ptr<StringList> TvlxPrintSettings::GetParams() const { return FParams; }

void TvlxPrintSettings::SetDriverDLL(std::string value) { FDriverDLL = std::move(value); }

void TvlxPrintSettings::SetParams(std::shared_ptr<StringList> value) {
    FParams = value ? std::move(value) : std::make_shared<StringList>();
}

}  // namespace trevolan
