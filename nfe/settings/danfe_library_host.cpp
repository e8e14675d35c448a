/*
 * Loads the DANFE library once per host and calls one of its four action entry points with two
 * UTF-16 texts. Executar holds the mutex only while it loads the module and resolves the symbols,
 * then calls the library outside the lock. A zero result is success; any other result raises the
 * library's own last message, or a generic one when there is none.
 */
#include "nfe/settings/danfe_library_host.h"

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <filesystem>

#include "foundation/exceptions/exceptions.h"
#include "platform/file_io.h"
#include "platform/format.h"
#include "platform/program_folder.h"
#include "platform/text.h"

namespace trevolan {

namespace {

using Acao = int (*)(const char16_t* parametros, const char16_t* xml);
using UltimaMensagemErro = const char16_t* (*)();

// The matched entry of this array, not the caller's text, is the symbol looked up, so "imprimir"
// resolves the symbol "Imprimir".
constexpr std::array<const char*, 4> kAcoes = {"Visualizar", "Imprimir", "Editar", "Exportar"};

void* Open(const std::string& path) { return ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL); }

std::string LastLoaderError() {
    const char* message = ::dlerror();
    return message != nullptr ? message : "";
}

}  // namespace

void* DanfeLibraryHost::Load(const std::string& driverDLL) {
    const std::filesystem::path name(driverDLL);
    const std::string programFolder = ProgramFolder();
    const std::string libraryName = "lib" + LowerCase(name.stem().string()) + ".so";
    std::string candidates[] = {
        name.is_absolute() ? driverDLL : programFolder + driverDLL,
        programFolder + libraryName,
    };
    for (const std::string& candidate : candidates)
        if (FileExists(candidate))
            if (void* module = Open(candidate)) return module;
    if (void* module = Open(driverDLL)) return module;
    // Read before the last attempt, because that attempt would overwrite the loader's message;
    // this is the message thrown when every attempt fails.
    const std::string error = LastLoaderError();
    if (void* module = Open(libraryName)) return module;
    throw EvlxException(error);
}

void DanfeLibraryHost::Executar(const std::string& driverDLL, const std::string& acao,
                                const std::u16string& parametros, const std::u16string& xml) {
    Acao entry = nullptr;
    UltimaMensagemErro lastError = nullptr;
    {
        const std::lock_guard lock(mutex_);
        // Only a null module triggers a load, so a failed load is retried on the next call, and
        // once loaded, the driverDLL of later calls is ignored.
        if (module_ == nullptr) module_ = Load(driverDLL);
        const auto known = std::find_if(kAcoes.begin(), kAcoes.end(),
                                        [&](const char* name) { return SameText(acao, name); });
        if (known == kAcoes.end())
            throw EvlxException::CreateFmt("Ação de impressão inválida: %s", {acao});
        ::dlerror();
        entry = reinterpret_cast<Acao>(::dlsym(module_, *known));
        if (entry == nullptr) throw EvlxException(LastLoaderError());
        // Optional: a library without this symbol still runs, and its failures get the generic
        // message.
        lastError = reinterpret_cast<UltimaMensagemErro>(::dlsym(module_, "UltimaMensagemErro"));
    }
    if (entry(parametros.c_str(), xml.c_str()) == 0) return;
    const char16_t* message = lastError != nullptr ? lastError() : nullptr;
    throw EvlxException(message != nullptr && *message != 0
                            ? Utf16ToUtf8(message)
                            : Format("A ação %s da biblioteca de DANFE falhou.", {acao}));
}

}  // namespace trevolan
