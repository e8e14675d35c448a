/*
 * Loads libcurl at run time with dlopen and resolves its entry points into a CurlLibrary table of
 * function pointers. Curl() builds the table on its first call and every later call shares it. A
 * missing library or any missing symbol throws EvlxDependencyException carrying the dynamic
 * loader's error text.
 */
#include "nfe/curl_library.h"

#include <dlfcn.h>

#include <string>

#include "foundation/exceptions.h"

namespace trevolan {

namespace {

// The soname of libcurl's ABI 4, as the system loader looks it up.
constexpr const char* kCurlLibraryName = "libcurl.so.4";

[[noreturn]] void FailToLoad() {
    // dlerror returns the last loader error and clears it, so it is read once here; a null result
    // falls back to a generic text.
    const char* reason = dlerror();
    throw EvlxDependencyException(std::string("A biblioteca de comunicação ") + kCurlLibraryName +
                                  " não pôde ser carregada: " +
                                  (reason != nullptr ? reason : "erro desconhecido"));
}

template <typename Function>
void Resolve(void* library, const char* name, Function& function) {
    // The pointer from dlsym is cast to the exact type of the member passed, e.g. curl.easyInit
    // receives curl_easy_init.
    function = reinterpret_cast<Function>(dlsym(library, name));
    if (function == nullptr) FailToLoad();
}

CurlLibrary Load() {
    // Never closed: the calls stay valid for the rest of the process.
    void* library = dlopen(kCurlLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) FailToLoad();
    CurlLibrary curl{};
    Resolve(library, "curl_global_init", curl.globalInit);
    Resolve(library, "curl_version_info", curl.versionInfo);
    Resolve(library, "curl_easy_init", curl.easyInit);
    Resolve(library, "curl_easy_setopt", curl.easySetopt);
    Resolve(library, "curl_easy_getinfo", curl.easyGetinfo);
    Resolve(library, "curl_easy_perform", curl.easyPerform);
    Resolve(library, "curl_easy_strerror", curl.easyStrerror);
    Resolve(library, "curl_easy_cleanup", curl.easyCleanup);
    Resolve(library, "curl_slist_append", curl.slistAppend);
    Resolve(library, "curl_slist_free_all", curl.slistFreeAll);
    Resolve(library, "curl_mime_init", curl.mimeInit);
    Resolve(library, "curl_mime_free", curl.mimeFree);
    Resolve(library, "curl_mime_addpart", curl.mimeAddpart);
    Resolve(library, "curl_mime_data", curl.mimeData);
    Resolve(library, "curl_mime_filedata", curl.mimeFiledata);
    Resolve(library, "curl_mime_filename", curl.mimeFilename);
    Resolve(library, "curl_mime_type", curl.mimeType);
    Resolve(library, "curl_mime_encoder", curl.mimeEncoder);
    Resolve(library, "curl_url", curl.url);
    Resolve(library, "curl_url_cleanup", curl.urlCleanup);
    Resolve(library, "curl_url_set", curl.urlSet);
    Resolve(library, "curl_url_get", curl.urlGet);
    Resolve(library, "curl_free", curl.free);
    return curl;
}

}  // namespace

const CurlLibrary& Curl() {
    // A function-local static is initialized once even with concurrent callers; if Load throws,
    // the next call tries again.
    static const CurlLibrary curl = Load();
    return curl;
}

}  // namespace trevolan
