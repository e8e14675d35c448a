/*
 * Opens a shared library with dlopen and looks up its calls by name, turning every loader failure
 * into EvlxDependencyException with the loader's own reason.
 */
#include "nfe/system_library.h"

#include <dlfcn.h>

#include <string>

#include "foundation/exceptions.h"

namespace trevolan {

SystemLibrary::SystemLibrary(const char* fileName, const char* purpose)
    : fileName_(fileName), purpose_(purpose), handle_(dlopen(fileName, RTLD_NOW | RTLD_LOCAL)) {
    if (handle_ == nullptr) FailToLoad();
}

void* SystemLibrary::Find(const char* name) const {
    void* function = dlsym(handle_, name);
    if (function == nullptr) FailToLoad();
    return function;
}

void SystemLibrary::FailToLoad() const {
    // dlerror gives the text of the latest dlopen or dlsym failure; when there is none, the
    // message ends with erro desconhecido.
    const char* reason = dlerror();
    throw EvlxDependencyException(std::string("A biblioteca ") + purpose_ + " " + fileName_ +
                                  " não pôde ser carregada: " +
                                  (reason != nullptr ? reason : "erro desconhecido"));
}

}  // namespace trevolan
