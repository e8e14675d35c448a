#pragma once

#include <mutex>
#include <string>

namespace trevolan {

// Loads the DANFE library by file name on first use and runs its actions. A load that fails is
// tried again on the next call; once loaded, the module stays for the life of the process (a
// library that used Qt or fontconfig can crash when it is unloaded), and later names are
// ignored.
//
// A name is looked up as given (an absolute path, else under the program folder), then as
// "lib" + its lower-case stem + ".so" under the program folder (so "DudivevaDivivuv.dll" finds
// "libdudivevadivivuv.so"), then through the loader's own search.
class DanfeLibraryHost {
public:
    DanfeLibraryHost() = default;
    DanfeLibraryHost(const DanfeLibraryHost&) = delete;
    DanfeLibraryHost& operator=(const DanfeLibraryHost&) = delete;

    // Runs the entry point named by the action ("Visualizar", "Imprimir", "Editar" or
    // "Exportar", any letter case) with both texts. Failures (a library that cannot be loaded,
    // a missing entry point, an unknown action, a non-zero result with the library's
    // UltimaMensagemErro) raise EvlxException.
    void Executar(const std::string& driverDLL, const std::string& acao,
                  const std::u16string& parametros, const std::u16string& xml);

private:
    void* Load(const std::string& driverDLL);

    std::mutex mutex_;
    void* module_ = nullptr;
};

}  // namespace trevolan
