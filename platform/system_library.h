#pragma once

#include <dlfcn.h>

#include <string>

namespace trevolan {

// A C library opened on the first call a program makes into it, so that programs which never make
// one neither link nor map it. Never closed: the calls found in it stay valid until the process
// ends. Error is the exception raised, with the message "A biblioteca <purpose> <fileName> não
// pôde ser carregada: <the loader's reason>", when the library or one of its calls is missing.
template <typename Error>
class SystemLibrary {
public:
    SystemLibrary(const char* fileName, const char* purpose)
        : fileName_(fileName), purpose_(purpose), handle_(dlopen(fileName, RTLD_NOW | RTLD_LOCAL)) {
        if (handle_ == nullptr) FailToLoad();
    }

    // Points function at the call of that name.
    template <typename Function>
    void Resolve(const char* name, Function& function) const {
        void* found = dlsym(handle_, name);
        if (found == nullptr) FailToLoad();
        function = reinterpret_cast<Function>(found);
    }

private:
    [[noreturn]] void FailToLoad() const {
        const char* reason = dlerror();
        throw Error(std::string("A biblioteca ") + purpose_ + " " + fileName_ +
                    " não pôde ser carregada: " + (reason != nullptr ? reason : "erro desconhecido"));
    }

    const char* fileName_;
    const char* purpose_;
    void* handle_;
};

}  // namespace trevolan
