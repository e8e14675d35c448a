/*
 * Owning pointers for libcurl handles, each freeing its handle through the table of libcurl calls
 * loaded at run time, so a handle is cleaned up when its pointer goes out of scope.
 */
#pragma once

#include "nfe/transport/curl_library.h"

#include <memory>

namespace trevolan {

struct CurlEasyDeleter {
    // unique_ptr never calls its deleter on null, so an empty pointer does not load libcurl.
    void operator()(CURL* handle) const { Curl().easyCleanup(handle); }
};
using CurlEasyPtr = std::unique_ptr<CURL, CurlEasyDeleter>;

struct CurlMultiDeleter {
    void operator()(CURLM* multi) const { Curl().multiCleanup(multi); }
};
using CurlMultiPtr = std::unique_ptr<CURLM, CurlMultiDeleter>;

struct CurlSlistDeleter {
    // Frees every node of the list, not just the head.
    void operator()(curl_slist* list) const { Curl().slistFreeAll(list); }
};
using CurlSlistPtr = std::unique_ptr<curl_slist, CurlSlistDeleter>;

struct CurlMimeDeleter {
    void operator()(curl_mime* mime) const { Curl().mimeFree(mime); }
};
using CurlMimePtr = std::unique_ptr<curl_mime, CurlMimeDeleter>;

struct CurlUrlDeleter {
    void operator()(CURLU* url) const { Curl().urlCleanup(url); }
};
using CurlUrlPtr = std::unique_ptr<CURLU, CurlUrlDeleter>;

// Appends text to the list, keeping the list when curl cannot (out of memory).
void AppendToList(CurlSlistPtr& list, const char* text);

}  // namespace trevolan
