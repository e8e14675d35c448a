#include "report/output/pdf_device.h"

#include "platform/exception.h"
#include "platform/file_io.h"
#include "report/output/pdf_writer.h"
#include "report/text/report_error.h"

namespace trevolan::report {

void PdfDevice::WriteFile(const Document& document, const std::string& path) {
    const auto failure = [&path](const std::string& reason) {
        return ReportError("Não foi possível gravar o arquivo PDF " + path + ": " + reason);
    };
    std::string bytes;
    try {
        bytes = PdfWriter::Write(document);
    } catch (const ReportError& error) {
        throw failure(error.Message());
    }
    try {
        // An exported PDF can be made again: it is not flushed to disk, which would cost more
        // than the whole export.
        WriteFileAtomically(path, bytes, FileMode::Default, FileFlush::None);
    } catch (const Exception& error) {
        throw failure(error.Message());
    }
}

std::string PdfDevice::WriteToBytes(const Document& document) { return PdfWriter::Write(document); }

}  // namespace trevolan::report
