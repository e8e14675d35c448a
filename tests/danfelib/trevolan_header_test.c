/* The library's header as a C program sees it: it compiles as C, and its types serve to look the
   entry points up and call them. The host test calls this with the loaded library. */
#include <dlfcn.h>
#include <stddef.h>

#include "danfelib/trevolan.h"

int TrevolanExportFromC(void* library, const char16_t* parametros, const char16_t* xml,
                        const char16_t** mensagem) {
    TrevolanAcao exportar = (TrevolanAcao)dlsym(library, "Exportar");
    TrevolanUltimaMensagemErro ultimaMensagem =
        (TrevolanUltimaMensagemErro)dlsym(library, "UltimaMensagemErro");
    if (exportar == NULL || ultimaMensagem == NULL) return -1;
    const int result = exportar(parametros, xml);
    *mensagem = ultimaMensagem();
    return result;
}
