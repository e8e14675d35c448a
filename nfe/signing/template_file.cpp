/*
 * Reads a whole template file after checking that it exists, and returns it with accents removed.
 */
#include "nfe/signing/template_file.h"

#include "foundation/text/accents.h"
#include "foundation/exceptions/exceptions.h"
#include "foundation/text/string_stream.h"
#include "platform/file_io.h"

namespace trevolan {

std::string LoadTemplateFile(const std::string& path) {
    // Checked first, so a missing file raises its own exception type naming the path.
    if (!FileExists(path))
        throw EvlxTemplateNotFoundException::CreateFmt("Arquivo de template não encontrado: %s",
                                                       {path});
    TvlxStringStream stream;
    stream.LoadFromFile(path);
    return RemoveAcentos(stream.DataString());
}

}  // namespace trevolan
