#pragma once

#include <zint.h>

#include <memory>
#include <string>

#include "report/text/report_error.h"

namespace trevolan::report {

struct ZintSymbolDeleter {
    void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};
using ZintSymbolPtr = std::unique_ptr<zint_symbol, ZintSymbolDeleter>;

// Zint returns warnings below ZINT_ERROR; those still produce a symbol. Errors become ReportError
// with zint's own text.
inline void CheckZint(int result, const zint_symbol& symbol, const std::string& what) {
    if (result >= ZINT_ERROR) {
        throw ReportError(what + ": " + symbol.errtxt);
    }
}

}  // namespace trevolan::report
