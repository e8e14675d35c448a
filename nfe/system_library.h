#pragma once

namespace trevolan {

// A C library opened on the first call a program makes into it, so that programs which never make
// one neither link nor map it. Never closed: the calls found in it stay valid until the process
// ends.
class SystemLibrary {
public:
    // purpose completes "A biblioteca <purpose> <fileName> não pôde ser carregada"; raises
    // EvlxDependencyException with that message and the loader's reason.
    SystemLibrary(const char* fileName, const char* purpose);

    // Points function at the call of that name; raises as above when the library lacks it.
    template <typename Function>
    void Resolve(const char* name, Function& function) const {
        function = reinterpret_cast<Function>(Find(name));
    }

private:
    void* Find(const char* name) const;
    [[noreturn]] void FailToLoad() const;

    const char* fileName_;
    const char* purpose_;
    void* handle_;
};

}  // namespace trevolan
