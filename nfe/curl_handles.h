#pragma once

#include <curl/curl.h>

#include <memory>

namespace trevolan {

struct CurlEasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using CurlEasyPtr = std::unique_ptr<CURL, CurlEasyDeleter>;

struct CurlSlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlSlistPtr = std::unique_ptr<curl_slist, CurlSlistDeleter>;

struct CurlMimeDeleter {
    void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};
using CurlMimePtr = std::unique_ptr<curl_mime, CurlMimeDeleter>;

// Appends text to the list, keeping the list when curl cannot (out of memory).
void AppendToList(CurlSlistPtr& list, const char* text);

}  // namespace trevolan
