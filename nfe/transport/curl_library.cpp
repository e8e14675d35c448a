/*
 * Loads libcurl at run time and fills a table with the address of each call the transport code
 * makes. Every call is resolved in one pass, so a library that lacks any one of them fails on
 * first use rather than midway through a transfer. Curl keeps the table in a function-local static
 * that is built on the first call and only read afterwards.
 */
#include "nfe/transport/curl_library.h"

#include "foundation/exceptions/exceptions.h"
#include "platform/system_library.h"

namespace trevolan {

namespace {

CurlLibrary Load() {
    const SystemLibrary<EvlxDependencyException> library("libcurl.so.4", "de comunicação");
    // Value-initialized, so every pointer starts null before Resolve fills it.
    CurlLibrary curl{};
    library.Resolve("curl_global_init", curl.globalInit);
    library.Resolve("curl_version_info", curl.versionInfo);
    library.Resolve("curl_easy_init", curl.easyInit);
    library.Resolve("curl_easy_setopt", curl.easySetopt);
    library.Resolve("curl_easy_getinfo", curl.easyGetinfo);
    library.Resolve("curl_easy_strerror", curl.easyStrerror);
    library.Resolve("curl_easy_escape", curl.easyEscape);
    library.Resolve("curl_easy_cleanup", curl.easyCleanup);
    library.Resolve("curl_multi_init", curl.multiInit);
    library.Resolve("curl_multi_add_handle", curl.multiAddHandle);
    library.Resolve("curl_multi_remove_handle", curl.multiRemoveHandle);
    library.Resolve("curl_multi_perform", curl.multiPerform);
    library.Resolve("curl_multi_poll", curl.multiPoll);
    library.Resolve("curl_multi_info_read", curl.multiInfoRead);
    library.Resolve("curl_multi_cleanup", curl.multiCleanup);
    library.Resolve("curl_slist_append", curl.slistAppend);
    library.Resolve("curl_slist_free_all", curl.slistFreeAll);
    library.Resolve("curl_mime_init", curl.mimeInit);
    library.Resolve("curl_mime_free", curl.mimeFree);
    library.Resolve("curl_mime_addpart", curl.mimeAddpart);
    library.Resolve("curl_mime_data", curl.mimeData);
    library.Resolve("curl_mime_filename", curl.mimeFilename);
    library.Resolve("curl_mime_type", curl.mimeType);
    library.Resolve("curl_mime_encoder", curl.mimeEncoder);
    library.Resolve("curl_mime_headers", curl.mimeHeaders);
    library.Resolve("curl_url", curl.url);
    library.Resolve("curl_url_cleanup", curl.urlCleanup);
    library.Resolve("curl_url_set", curl.urlSet);
    library.Resolve("curl_url_get", curl.urlGet);
    library.Resolve("curl_free", curl.free);
    return curl;
}

}  // namespace

const CurlLibrary& Curl() {
    // A local static is initialized once, even with concurrent callers; if Load throws, the static
    // stays uninitialized and the next call to Curl tries the load again.
    static const CurlLibrary curl = Load();
    return curl;
}

}  // namespace trevolan
